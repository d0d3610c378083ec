/*
 * Binds the three transport functions to one SerialLink by raw pointer, so the link must outlive
 * their use.
 */
#include "protocol/frametransport.h"

#include "link/seriallink.h"

FrameTransport FrameTransport::forLink(SerialLink *link) {
    FrameTransport t;
    t.isOpen = [link] { return link->isOpen(); };
    t.write = [link](const QByteArray &frame) { link->sendBinary(frame); };
    t.showConnectDialog = [link] { emit link->connectDialogRequested(); };
    return t;
}
