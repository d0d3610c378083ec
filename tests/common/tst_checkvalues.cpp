/*
 * Checks the CRC-16 of Modbus and the plain sum and XOR over a run of bytes. Fixed vectors cover
 * the values, and separate tests cover reads outside the array, which must give no value instead
 * of a number.
 */
#include "common/bytes.h"

#include <QTest>

class TestCheckValues : public QObject {
    Q_OBJECT
private slots:
    void crcVectors_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("crc");
        QTest::newRow("123456789") << QByteArray("123456789") << 9 << 0x4B37;
        QTest::newRow("empty") << QByteArray() << 0 << 0xFFFF;
        // With nothing to process the start value FFFF comes back, also for a negative count; this
        // is not a failure.
        QTest::newRow("negative count") << QByteArray("abc") << -1 << 0xFFFF;
        // The DI read request of channel 1 goes out as 68 8A 00 02 02 00 31 8C.
        QTest::newRow("read request") << QByteArray::fromHex("688a00020200") << 6 << 0x8C31;
        QTest::newRow("first bytes only") << QByteArray("123456789xyz") << 9 << 0x4B37;
        // A good frame gives 0 over its data and its own check bytes.
        QTest::newRow("frame with check") << QByteArray::fromHex("688a00020200318c") << 8 << 0;
    }
    void crcVectors() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, n);
        QFETCH(int, crc);
        const auto got = Crc16Modbus(bytes, n);
        QVERIFY(got.has_value());
        QCOMPARE(int(*got), crc);
        // The pointer version must agree with the checked one. It receives no array size, so it is
        // called only with a positive count that the checked call has already accepted.
        if (n > 0)
            QCOMPARE(int(crc16Modbus(bytes.constData(), n)), crc);
    }

    void crcPastTheEndFails() { QVERIFY(!Crc16Modbus(QByteArray("abc"), 4).has_value()); }

    // The run goes from s up to but not including e. For header xor, 8A + 00 + 02 is 8C and 8A ^
    // 00 ^ 02 is 88.
    void sumAndXor_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("s");
        QTest::addColumn<int>("e");
        QTest::addColumn<int>("sum");
        QTest::addColumn<int>("x");
        QTest::newRow("01 02 03") << QByteArray::fromHex("010203") << 0 << 3 << 6 << 0;
        QTest::newRow("empty run") << QByteArray::fromHex("010203") << 3 << 3 << 0 << 0;
        // An empty run reads nothing and gives 0, even when its start lies outside the array.
        QTest::newRow("start past end") << QByteArray::fromHex("010203") << 5 << 2 << 0 << 0;
        QTest::newRow("header xor") << QByteArray::fromHex("688a0002") << 1 << 4 << 0x8C << 0x88;
        // No modulo: the sum keeps its high bits.
        QTest::newRow("no modulo") << QByteArray::fromHex("ffffff") << 0 << 3 << 765 << 0xFF;
    }
    void sumAndXor() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, s);
        QFETCH(int, e);
        QFETCH(int, sum);
        QFETCH(int, x);
        QCOMPARE(SumBytes(bytes, s, e), std::optional<std::int32_t>(sum));
        QCOMPARE(XorBytes(bytes, s, e), std::optional<std::uint8_t>(x));
    }

    void readingOutsideFails() {
        const QByteArray a = QByteArray::fromHex("010203");
        // The run would include index 3 of a three-byte array.
        QVERIFY(!SumBytes(a, 0, 4).has_value());
        QVERIFY(!XorBytes(a, 0, 4).has_value());
        QVERIFY(!SumBytes(a, -1, 2).has_value());
        QVERIFY(!XorBytes(a, -1, 2).has_value());
    }
};

QTEST_GUILESS_MAIN(TestCheckValues)
#include "tst_checkvalues.moc"
