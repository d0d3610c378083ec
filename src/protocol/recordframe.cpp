/*
 * Puts sub-code, index and, for a write, the record bytes into one payload and hands it to
 * buildFrame, which makes the finished frame under the matching request code.
 */
#include "protocol/recordframe.h"

namespace RecordFrame {

QByteArray readRequest(std::uint8_t subCode, std::uint8_t index) {
    QByteArray payload;
    payload.append(char(subCode));
    payload.append(char(index));
    return buildFrame(kReadRequest, payload);
}

QByteArray writeRequest(std::uint8_t subCode, std::uint8_t index, const QByteArray &record) {
    QByteArray payload;
    payload.reserve(2 + record.size());
    payload.append(char(subCode));
    payload.append(char(index));
    payload.append(record);
    return buildFrame(kWriteRequest, payload);
}

} // namespace RecordFrame
