/*
 * Builds binary frames for sending and finds good ones in received packets. The sub-code overload
 * only assembles a payload and passes it to the general builder. On the way in, scanFrames yields
 * offsets that frameBuffer turns into a padded copy, so a span must be used with the packet it
 * came from.
 */
#include "protocol/frames.h"

#include "common/bytes.h"

#include <algorithm>

QByteArray buildFrame(std::uint8_t frameCode, const QByteArray &payload) {
    if (payload.size() > kFrameMaxPayloadBytes)
        return {};
    const int len = static_cast<int>(payload.size());
    QByteArray f;
    f.reserve(len + kFrameOverheadBytes);
    f.append(char(kFrameStart));
    f.append(char(frameCode));
    f.append(char((len >> 8) & 0xFF)); // length high byte first
    f.append(char(len & 0xFF));
    f.append(payload);
    const std::uint16_t crc = crc16Modbus(f.constData(), static_cast<int>(f.size()));
    f.append(char(crc & 0xFF)); // check value low byte first
    f.append(char(crc >> 8));
    return f;
}

QByteArray buildFrame(FrameCode code, SubCode sub, const QByteArray &body) {
    QByteArray payload;
    payload.reserve(body.size() + 1);
    payload.append(char(subCodeByte(sub)));
    payload.append(body);
    return buildFrame(requestCode(code), payload);
}

QList<FrameSpan> scanFrames(const QByteArray &packet) {
    QList<FrameSpan> found;
    const int n = static_cast<int>(packet.size());
    const auto byteAt = [&packet](int i) { return static_cast<std::uint8_t>(packet[i]); };
    int a = 0;
    while (a < n - kFrameOverheadBytes) {
        if (byteAt(a) != kFrameStart) {
            ++a;
            continue;
        }
        // Length bytes 01 02 give 258, so the frame spans 264 bytes.
        const int len = byteAt(a + 2) * 256 + byteAt(a + 3);
        if (a + len + kFrameOverheadBytes > n)
            break; // runs past the packet end: the rest of the packet is dropped
        // Over its data and its own two check bytes a good frame gives 0.
        if (crc16Modbus(packet.constData() + a, len + kFrameOverheadBytes) != 0) {
            // Only one byte is skipped because this 0x68 may be plain data, with a real frame
            // starting inside the supposed one.
            ++a;
            continue;
        }
        found.append({a, len + kFrameOverheadBytes});
        a += len + kFrameOverheadBytes;
    }
    return found;
}

QByteArray frameBuffer(const QByteArray &packet, const FrameSpan &span) {
    QByteArray buf = packet.mid(span.start);
    // Never below the present size, so the append count cannot be negative: 20 bytes left and a
    // 12-byte frame give 1024, hence 1004 zeros.
    const qsizetype want = std::max<qsizetype>(
        {buf.size(), kFrameBufferMinBytes, span.length + kFrameBufferSlackBytes});
    buf.append(want - buf.size(), '\0');
    return buf;
}
