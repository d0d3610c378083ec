#pragma once

#include <QByteArray>

#include <cstdint>

// Record messages: every numbered record of the unit (channel parameters, extension
// devices, polling settings, phone table) is read and written with these frames.
namespace RecordFrame {

constexpr std::uint8_t kStart = 0x68;
constexpr std::uint8_t kReadRequest = 0x8A;
constexpr std::uint8_t kWriteRequest = 0x8B;
constexpr std::uint8_t kReadReply = 0x0A;
constexpr std::uint8_t kWriteAck = 0x0B;

// Record sub-codes.
constexpr std::uint8_t kDoParam = 0x01;
constexpr std::uint8_t kDiParam = 0x02;
constexpr std::uint8_t kAiParam = 0x03;
constexpr std::uint8_t kAoParam = 0x04;
constexpr std::uint8_t kExDev = 0x06;
constexpr std::uint8_t kAcqSet = 0x07;
constexpr std::uint8_t kPhoneTab = 0x10;
constexpr std::uint8_t kPhoneTabClear = 0x11;

// 68 8A 00 02 sub index, CRC low byte first: 8 bytes.
QByteArray readRequest(std::uint8_t subCode, std::uint8_t index);
// 68 8B L(16-bit, high first) sub index record CRC, L = 2 + record length. Empty when
// the record does not fit the 16-bit length.
QByteArray writeRequest(std::uint8_t subCode, std::uint8_t index, const QByteArray &record);

} // namespace RecordFrame
