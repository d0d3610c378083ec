#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>

// The binary frame envelope (BinaryFrame) shared by every binary request and reply:
//   0      start byte 0x68
//   1      FrameCode (bit 7 set in requests, clear in replies)
//   2..3   L, payload length, high byte first
//   4..    payload, its first byte the SubCode
//   4+L    CRC-16/MODBUS of bytes 0..3+L, low byte first
// A frame is L + 6 bytes long. No address byte, no sequence number.

constexpr std::uint8_t kFrameStart = 0x68;
constexpr int kFrameOverheadBytes = 6; // start, code, two length bytes, two check bytes
constexpr int kFrameHeaderBytes = 4;   // start, code, two length bytes
constexpr int kFrameMaxPayloadBytes = 0xFFFF;

// Request frame codes; the reply carries the same code with bit 7 cleared.
enum class FrameCode : std::uint8_t {
    ReadStates = 0x82,  // digital states or analog-input values
    SetOutput = 0x86,   // set one output
    ReadRecord = 0x8A,  // read one record
    WriteRecord = 0x8B, // write one record, or a command
};

constexpr std::uint8_t requestCode(FrameCode code) {
    return static_cast<std::uint8_t>(code);
}
constexpr std::uint8_t replyCode(FrameCode code) {
    return static_cast<std::uint8_t>(code) & 0x7F;
}

// Sub-codes (frame byte 4). Their meaning depends on the frame code, so values repeat.
enum class SubCode : std::uint8_t {
    // 0x82 / 0x02
    DoStates = 0x01,
    DiStates = 0x02,
    AiValues = 0x03,
    // 0x86 / 0x06
    DoSet = 0x0F,
    AoSet = 0x10,
    // 0x8A, 0x8B record messages
    DoParam = 0x01,
    DiParam = 0x02,
    AiParam = 0x03,
    AoParam = 0x04,
    ExDev = 0x06,
    AcqSet = 0x07,
    PhoneTab = 0x10,
    // 0x8B commands
    PhoneTabClear = 0x11,
    ClearAll = 0x00,
    AiRange = 0x08,
    AoRange = 0x09,
    AiZeroCal = 0x0A,
    AiFullCal = 0x0B,
    AoZeroCal = 0x0C,
    AoFullCal = 0x0D,
};

constexpr std::uint8_t subCodeByte(SubCode sub) {
    return static_cast<std::uint8_t>(sub);
}

// Builds a whole frame: start byte, code, L = payload size, payload, CRC low byte first.
// The payload begins with the sub-code. Returns an empty array when the payload is longer
// than a 16-bit length can say.
QByteArray buildFrame(std::uint8_t frameCode, const QByteArray &payload);
// Same, with the sub-code put first and body after it.
QByteArray buildFrame(FrameCode code, SubCode sub, const QByteArray &body = {});

// Where the binary scan found a good frame inside a packet (byte offsets).
struct FrameSpan {
    int start = 0;
    int length = 0; // L + 6
    friend bool operator==(const FrameSpan &, const FrameSpan &) = default;
};

// The binary scan of one packet. From a = 0 while a < n - 6: a byte other than 0x68 is
// skipped; a length that runs past the packet end stops the scan (the rest is dropped);
// a frame whose CRC over its L + 6 bytes is not 0 costs one byte; a good frame is listed
// and the scan goes on after it. So a packet of 6 bytes or fewer is never scanned.
QList<FrameSpan> scanFrames(const QByteArray &packet);

// What the reply handler receives for a frame (the frame hand-over buffer): the packet
// bytes from the frame's start byte to the packet end, followed by zero bytes so that
// the buffer holds at least kFrameBufferMinBytes and at least length + 16 bytes.
constexpr int kFrameBufferMinBytes = 1024;
constexpr int kFrameBufferSlackBytes = 16;
QByteArray frameBuffer(const QByteArray &packet, const FrameSpan &span);
