/*
 * Checks how protocol frames are built and then found again in received bytes. buildFrame wraps a
 * code and payload in start byte, length and check; scanFrames returns the offset and total length
 * of the valid frames in a packet; frameBuffer copies from such a span into the padded buffer a
 * handler reads. Request bytes are compared with literals, while the scan tests take built frames
 * as input and so depend on buildFrame being right.
 */
#include "protocol/frames.h"

#include <QTest>

namespace {

QByteArray hex(const char *text) {
    return QByteArray::fromHex(text);
}

} // namespace

class TestFrames : public QObject {
    Q_OBJECT
private slots:
    // In 68 8a 00 02 02 00 31 8c the start byte and request code are followed by the length 2,
    // which counts only the sub-code and the index, and then by two check bytes.
    void requestsGoOutAsTheUnitExpects_data() {
        QTest::addColumn<int>("sub");
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("DI channel 1") << int(SubCode::DiParam) << 0 << hex("688a00020200318c");
        QTest::newRow("polling settings") << int(SubCode::AcqSet) << 0 << hex("688a0002070032dc");
        QTest::newRow("phone table") << int(SubCode::PhoneTab) << 0 << hex("688a000210003d2c");
    }
    void requestsGoOutAsTheUnitExpects() {
        QFETCH(int, sub);
        QFETCH(int, index);
        QFETCH(QByteArray, expected);
        const QByteArray f =
            buildFrame(FrameCode::ReadRecord, SubCode(sub), QByteArray(1, char(index)));
        QCOMPARE(f.toHex(' '), expected.toHex(' '));
    }

    void lengthIsBigEndianAndCheckLowByteFirst() {
        const QByteArray payload(0x123, 'x');
        const QByteArray f = buildFrame(0x8B, payload);
        QCOMPARE(f.size(), 0x123 + 6);
        QCOMPARE(quint8(f[2]), quint8(0x01));
        QCOMPARE(quint8(f[3]), quint8(0x23));
        QCOMPARE(scanFrames(f), QList<FrameSpan>({{0, int(f.size())}}));
        // 65536 bytes no longer fit the two-byte length, so an empty array comes back instead of a
        // frame.
        QVERIFY(buildFrame(0x8B, QByteArray(0x10000, 'x')).isEmpty());
    }

    // A request code is the reply code with the top bit set: ReadRecord goes out as 0x8A and comes
    // back as 0x0A.
    void codes() {
        QCOMPARE(replyCode(FrameCode::ReadRecord), quint8(0x0A));
        QCOMPARE(replyCode(FrameCode::ReadStates), quint8(0x02));
        QCOMPARE(requestCode(FrameCode::WriteRecord), quint8(0x8B));
        QCOMPARE(subCodeByte(SubCode::PhoneTabClear), quint8(0x11));
        QCOMPARE(subCodeByte(SubCode::AoFullCal), quint8(0x0D));
    }

    void scan_data() {
        const QByteArray a = buildFrame(0x0A, hex("0200000101"));
        const QByteArray b = buildFrame(0x0A, hex("0201000102"));
        QByteArray bad = a;
        bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 0x01);
        // Without payload a frame is 6 bytes, but the scan needs at least 7 bytes to look at; one
        // byte behind the same frame is enough for it to be found.
        const QByteArray l0 = buildFrame(0x0A, {});
        const QByteArray l1 = buildFrame(0x0A, hex("07"));
        // A start byte whose length runs past the packet end.
        const QByteArray runaway = hex("680a00ff00");

        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QList<FrameSpan>>("spans");
        QTest::newRow("two frames, stray byte between")
            << a + "\x55" + b << QList<FrameSpan>{{0, 11}, {12, 11}};
        QTest::newRow("leading bytes") << QByteArray("QZ") + a << QList<FrameSpan>{{2, 11}};
        QTest::newRow("bad check then good") << bad + b << QList<FrameSpan>{{11, 11}};
        QTest::newRow("6 bytes, L = 0, never scanned") << l0 << QList<FrameSpan>{};
        QTest::newRow("7 bytes, L = 1") << l1 << QList<FrameSpan>{{0, 7}};
        QTest::newRow("L = 0 frame with a byte behind it")
            << l0 + QByteArray(1, char(0)) << QList<FrameSpan>{{0, 6}};
        // A length of 255 asks for 261 bytes. The scan ends there instead of trying the next byte,
        // so the good frame behind is lost.
        QTest::newRow("length past the end stops the scan") << runaway + b << QList<FrameSpan>{};
        QTest::newRow("good frame, then a runaway length")
            << a + runaway + b << QList<FrameSpan>{{0, 11}};
        QTest::newRow("frame cut by the packet end") << a + b.left(8) << QList<FrameSpan>{{0, 11}};
        QTest::newRow("empty") << QByteArray() << QList<FrameSpan>{};
    }
    void scan() {
        QFETCH(QByteArray, packet);
        QFETCH(QList<FrameSpan>, spans);
        QCOMPARE(scanFrames(packet), spans);
    }

    void handOverBufferIsZeroPadded() {
        const QByteArray f = buildFrame(0x0A, hex("0200000101"));
        const QByteArray packet = QByteArray("xy") + f + "tail";
        // The copy runs on to the packet end, so the 11 frame bytes and the 4 of the tail come
        // first and zeros fill the rest up to the minimum size.
        const QByteArray buf = frameBuffer(packet, {2, int(f.size())});
        QCOMPARE(buf.size(), kFrameBufferMinBytes);
        QVERIFY(buf.startsWith(f + "tail"));
        QCOMPARE(buf.mid(f.size() + 4), QByteArray(kFrameBufferMinBytes - f.size() - 4, '\0'));

        // A long frame still gets 16 zero bytes past its end.
        const QByteArray big = buildFrame(0x0A, QByteArray(1100, '\x01'));
        const QByteArray bigBuf = frameBuffer(big, {0, int(big.size())});
        QCOMPARE(bigBuf.size(), big.size() + kFrameBufferSlackBytes);
        QCOMPARE(bigBuf.right(16), QByteArray(16, '\0'));
    }
};

QTEST_GUILESS_MAIN(TestFrames)
#include "tst_frames.moc"
