#include "protocol/recordframe.h"

namespace RecordFrame {

namespace {

// Interim CRC-16/MODBUS until the shared check values are on main.
std::uint16_t crcOf(const QByteArray &a) {
    std::uint16_t crc = 0xFFFF;
    for (char c : a) {
        crc ^= std::uint8_t(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

void appendCrc(QByteArray &frame) {
    const std::uint16_t crc = crcOf(frame);
    frame.append(char(crc & 0xFF)); // low byte first
    frame.append(char(crc >> 8));
}

} // namespace

QByteArray readRequest(std::uint8_t subCode, std::uint8_t index) {
    QByteArray f;
    f.reserve(8);
    f.append(char(kStart));
    f.append(char(kReadRequest));
    f.append(char(0x00)); // L = 2, high byte first
    f.append(char(0x02));
    f.append(char(subCode));
    f.append(char(index));
    appendCrc(f);
    return f;
}

QByteArray writeRequest(std::uint8_t subCode, std::uint8_t index, const QByteArray &record) {
    const qsizetype payload = 2 + record.size();
    if (payload > 0xFFFF)
        return {};
    QByteArray f;
    f.reserve(payload + 6);
    f.append(char(kStart));
    f.append(char(kWriteRequest));
    f.append(char((payload >> 8) & 0xFF));
    f.append(char(payload & 0xFF));
    f.append(char(subCode));
    f.append(char(index));
    f.append(record);
    appendCrc(f);
    return f;
}

} // namespace RecordFrame
