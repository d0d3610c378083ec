#pragma once

#include "common/bytes.h"
#include "protocol/frametransport.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstdint>

// A port for binary request senders: records what is written and how often the connect
// dialog was asked for.
struct FakeFramePort {
    bool open = true;
    QList<QByteArray> sent;
    int dialogs = 0;

    FrameTransport transport() {
        FrameTransport t;
        t.isOpen = [this] { return open; };
        t.write = [this](const QByteArray &f) { sent.append(f); };
        t.showConnectDialog = [this] { ++dialogs; };
        return t;
    }
};

// 68 code L(high first) payload CRC(low first). The CRC is the tool's own
// crc16Modbus, which tst_checkvalues holds against published reference values.
inline QByteArray testFrame(std::uint8_t code, const QByteArray &payload) {
    QByteArray f;
    f.append(char(0x68));
    f.append(char(code));
    f.append(char((payload.size() >> 8) & 0xFF));
    f.append(char(payload.size() & 0xFF));
    f.append(payload);
    const std::uint16_t crc = crc16Modbus(f.constData(), int(f.size()));
    f.append(char(crc & 0xFF));
    f.append(char(crc >> 8));
    return f;
}

// Appends the CRC (low byte first) to the bytes before it.
inline QByteArray withCrc(QByteArray a) {
    const std::uint16_t crc = crc16Modbus(a.constData(), int(a.size()));
    a.append(char(crc & 0xFF));
    a.append(char(crc >> 8));
    return a;
}

// The hand-over buffer the dispatcher gives the reply handler: the frame, then zero
// bytes up to at least 1024 and at least len + 16 bytes.
inline QByteArray handOver(const QByteArray &frame) {
    QByteArray b = frame;
    b.resize(std::max<qsizetype>(1024, frame.size() + 16), '\0');
    return b;
}
