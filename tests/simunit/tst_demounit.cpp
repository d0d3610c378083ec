// The demo unit answers what the tool asks with well-formed replies.

#include "demounit.h"
#include "simlink.h"

#include <QStringDecoder>
#include <QTest>

// The tests build a unit of their own, so a setting changed in one, such as QZ+BAUD=9, does not
// carry over to the next.
class TestDemoUnit : public QObject {
    Q_OBJECT

    static QByteArray payload(std::uint8_t code, const char *hex) {
        return SimUnit::frame(code, QByteArray::fromHex(hex));
    }

private slots:
    void settingsAreQueriedAndSet() {
        SimLink sim;
        DemoUnit demo(sim.unit);
        QVERIFY(sim.open());
        QCOMPARE(sim.ask("QZ+BAUD=?"), QByteArray("QZ_BAUD=4\r\nOK\r\n"));
        QCOMPARE(sim.ask("QZ+BAUD=9"), QByteArray("QZ_BAUD=9\r\nOK\r\n"));
        QCOMPARE(sim.ask("QZ+BAUD=?"), QByteArray("QZ_BAUD=9\r\nOK\r\n"));
        QCOMPARE(sim.ask("QZ+RTU=?"), QByteArray("QZ_RTU=Modbus RTU 01\r\nOK\r\n"));
        QCOMPARE(sim.ask("QZ+MADR1=?"), QByteArray("QZ_MADR1=01000\r\nOK\r\n"));
        QCOMPARE(sim.ask("QZ+SDEV=?"), QByteArray("QZ_SDEV=002\r\nOK\r\n"));
        QCOMPARE(sim.ask("QZ+RMTE=?"), QByteArray("QZ_RMTE=60,120\r\nOK\r\n"));
    }

    void listTextCarriesEveryLabelInGbk() {
        SimLink sim;
        DemoUnit demo(sim.unit);
        QVERIFY(sim.open());
        const QByteArray reply = sim.ask("QZ+LIST");
        QVERIFY(reply.startsWith("QZ_LIST"));
        QStringDecoder gbk("GBK");
        QVERIFY(gbk.isValid());
        const QString text = gbk.decode(reply);
        QVERIFY(!gbk.hasError());
        const QStringList labels{
            "SIM卡号:",      "远传接口:",       "串口波特率:", "串口数据位:",   "串口效验位:",
            "串口停止位:",   "主服务器:",       "主端口:",     "GPRS接入方式:", "心跳报告时间间隔:",
            "重连时间间隔:", "最后包空闲时间:", "接入点名称:", "用户名:",       "密码:",
            "短信功能:",     "Ovra模式:",       "开入地址  :", "模拟入地址:",   "开出地址  :",
            "模拟出地址:",   "外挂设备数:",     "遥控模式:",   "订阅号:",       "发布号:"};
        // The search restarts behind the previous match, so the labels must come in this order;
        // one that stands only earlier in the text gives -1 and is named in the failure.
        int from = 0;
        for (const QString &label : labels) {
            const int at = static_cast<int>(text.indexOf(label, from));
            QVERIFY2(at >= 0, qPrintable(label));
            from = at + static_cast<int>(label.size());
        }
        QVERIFY(text.contains("串口波特率:9600\r\n    串口数据位:8"));
        QVERIFY(text.contains("遥控模式:ON 60,120 \r\n"));
    }

    void statesOutputsAndValues() {
        SimLink sim;
        DemoUnit demo(sim.unit);
        QVERIFY(sim.open());
        // Inputs: 16 points in two bytes.
        const QByteArray di = sim.ask(payload(0x82, "02"));
        // Length 5 is sub-code, reserved byte, count 0x10 and two state bytes. The comparison
        // stops before the states, so their values are left open.
        QCOMPARE(di.left(7).toHex(' '), QByteArray("68 02 00 05 02 00 10"));
        // A CRC-16/MODBUS run over a frame together with its own CRC, low byte first, leaves zero.
        QCOMPARE(SimUnit::crc16(di), std::uint16_t(0));
        // Output 1 switched off, then read back.
        QCOMPARE(sim.ask(payload(0x86, "0f0000")), payload(0x06, "0f0000"));
        QCOMPARE(sim.ask(payload(0x82, "01")), payload(0x02, "01000800"));
        // Output 2 pulses: the echo carries the seconds left.
        QCOMPARE(sim.ask(payload(0x86, "0f0101")), payload(0x06, "0f010100000005"));
        // Channel 1 is output 2, so bit 1 gives 0x02; output 1 is still off from the step above.
        QCOMPARE(demo.doBits(), std::uint8_t(0x02));
        // Analog values: eight singles.
        const QByteArray ai = sim.ask(payload(0x82, "03"));
        // Four header bytes plus sub-code, reserved byte and count make 7; eight four-byte values
        // make 32 and the CRC 2, so 41 in all.
        QCOMPARE(ai.size(), 7 + 32 + 2);
        QCOMPARE(ai.mid(4, 3).toHex(), QByteArray("030008"));
    }

    void dconReplyHasEightSignedFields() {
        SimLink sim;
        DemoUnit demo(sim.unit);
        QVERIFY(sim.open());
        const QByteArray reply = sim.ask("#00\r");
        // The prompt, eight fields of a sign and six characters, and the carriage return make 58
        // bytes, with the signs at 1, 8, 15 and so on up to 50.
        QCOMPARE(reply.size(), 1 + 8 * 7 + 1);
        QCOMPARE(reply.at(0), '>');
        for (int k = 0; k < 8; ++k)
            QVERIFY(reply.at(1 + 7 * k) == '+' || reply.at(1 + 7 * k) == '-');
        QVERIFY(reply.endsWith('\r'));
    }

    // The counts of a fully loaded unit: every record there, and the device replies
    // report the channel counts (DI, AI, DO, AO, low byte first).
    void countsFillEveryRecord() {
        SimLink sim;
        DemoUnit demo(sim.unit);
        demo.setCounts(16, 256, 64, 256, 64);
        QCOMPARE(sim.unit.record(7, 0).at(0), char(16));
        const struct {
            std::uint8_t sub;
            int count;
            int size;
        } kinds[] = {{6, 16, 104}, {2, 256, 126}, {3, 64, 140}, {1, 256, 105}, {4, 64, 76}};
        for (const auto &k : kinds) {
            QCOMPARE(sim.unit.record(k.sub, std::uint8_t(k.count - 1)).size(), k.size);
            // Index 256 would wrap to 0 in a byte, and record 0 exists, so the check that no
            // further record follows is made only for smaller counts.
            if (k.count < 256)
                QVERIFY(!sim.unit.hasRecord(k.sub, std::uint8_t(k.count)));
        }
        QVERIFY(sim.open());
        const QByteArray last = sim.ask(SimUnit::frame(0x8A, QByteArray::fromHex("060f")));
        QCOMPARE(last.mid(6, 2).toHex(), QByteArray("0070")); // n = 112
        // The data starts at byte 8, behind header, sub-code, index and n. The 104-byte record
        // therefore ends at 112, where the eight count bytes follow: 00 01 is 256 and 40 00 is 64.
        QCOMPARE(last.mid(112, 8).toHex(' '), QByteArray("00 01 40 00 00 01 40 00"));
    }

    void recordsHaveTheirSizes() {
        SimUnit unit;
        DemoUnit demo(unit);
        QCOMPARE(unit.record(7, 0).size(), 12);
        QCOMPARE(unit.record(6, 0).size(), 104);
        QCOMPARE(unit.record(6, 1).size(), 104);
        QCOMPARE(unit.record(2, 0).size(), 126);
        QCOMPARE(unit.record(3, 0).size(), 140);
        QCOMPARE(unit.record(1, 0).size(), 105);
        QCOMPARE(unit.record(4, 0).size(), 76);
        QCOMPARE(unit.record(0x10, 0).size(), 162);
        // The packing of one number, check byte included.
        const QByteArray one = DemoUnit::phoneRecord({"12345678901"});
        // The first byte equals the low byte of the sum of those after it: 01+01+23+45+67+89+01 is
        // 0x15B. The eleven digits are packed two to a byte behind a leading 0.
        QCOMPARE(one.left(10).toHex(' '), QByteArray("5b 01 01 23 45 67 89 01 00 00"));
        // A DI text: count then UTF-16 BE.
        const QByteArray rec =
            DemoUnit::diRecord(5, 3, 60, QStringLiteral("门开"), 0, 60, {}, 0x05, 0);
        // The 60 takes four bytes, high byte first. The text count of 4 is in bytes, not
        // characters: two characters of two bytes, 95E8 and 5F00.
        QCOMPARE(rec.mid(0, 12).toHex(' '), QByteArray("05 03 00 00 00 3c 00 04 95 e8 5f 00"));
        QCOMPARE(rec.mid(111, 2).toHex(), QByteArray("0501"));
    }
};

QTEST_GUILESS_MAIN(TestDemoUnit)
#include "tst_demounit.moc"
