#pragma once

#include "protocol/frames.h"

#include <QByteArray>

#include <cstdint>

// Record messages: every numbered record of the unit (channel parameters, extension
// devices, polling settings, phone table) is read and written with these frames.
namespace RecordFrame {

constexpr std::uint8_t kReadRequest = requestCode(FrameCode::ReadRecord);   // 0x8A
constexpr std::uint8_t kWriteRequest = requestCode(FrameCode::WriteRecord); // 0x8B
constexpr std::uint8_t kReadReply = replyCode(FrameCode::ReadRecord);       // 0x0A
constexpr std::uint8_t kWriteAck = replyCode(FrameCode::WriteRecord);       // 0x0B

// Record sub-codes.
constexpr std::uint8_t kDoParam = subCodeByte(SubCode::DoParam);
constexpr std::uint8_t kDiParam = subCodeByte(SubCode::DiParam);
constexpr std::uint8_t kAiParam = subCodeByte(SubCode::AiParam);
constexpr std::uint8_t kAoParam = subCodeByte(SubCode::AoParam);
constexpr std::uint8_t kExDev = subCodeByte(SubCode::ExDev);
constexpr std::uint8_t kAcqSet = subCodeByte(SubCode::AcqSet);
constexpr std::uint8_t kPhoneTab = subCodeByte(SubCode::PhoneTab);
constexpr std::uint8_t kPhoneTabClear = subCodeByte(SubCode::PhoneTabClear);

// 68 8A 00 02 sub index, CRC low byte first: 8 bytes.
QByteArray readRequest(std::uint8_t subCode, std::uint8_t index);
// 68 8B L(16-bit, high first) sub index record CRC, L = 2 + record length. Empty when
// the record does not fit the 16-bit length.
QByteArray writeRequest(std::uint8_t subCode, std::uint8_t index, const QByteArray &record);

} // namespace RecordFrame
