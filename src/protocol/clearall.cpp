#include "protocol/clearall.h"

#include "protocol/frames.h"

QByteArray ClearAllFrame() {
    // Sub-code 0x00 ClearAll, index 0.
    return buildFrame(FrameCode::WriteRecord, SubCode::ClearAll, QByteArray(1, '\0'));
}
