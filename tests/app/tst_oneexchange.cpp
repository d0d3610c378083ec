#include "link/linkstate.h"
#include "mainwin/channelpage.h"
#include "mainwin/devicepage.h"
#include "mainwin/mainwindow.h"
#include "mainwin/phonepage.h"
#include "protocol/channeltransfer.h"
#include "protocol/devicelist.h"
#include "protocol/exchange.h"
#include "protocol/requests.h"
#include "reference.h"
#include "toolonunit.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kSequenceMs = kLoadCeilingMs;
// Well beyond a reply's time (300 ms of quiet after it), also on a loaded machine.
constexpr int kShortTimeoutMs = 1500;
constexpr std::uint8_t kRead = 0x8A;
constexpr std::uint8_t kWrite = 0x8B;
constexpr std::uint8_t kSubDi = 2, kSubAi = 3, kSubDo = 1, kSubAo = 4;
constexpr int kLenDi = 126, kLenAi = 140, kLenDo = 105, kLenAo = 76;

std::function<bool(const QByteArray &)> frameOf(std::uint8_t code, std::uint8_t sub, int index) {
    return [=](const QByteArray &r) {
        return r.size() > 5 && std::uint8_t(r[0]) == 0x68 && std::uint8_t(r[1]) == code &&
               std::uint8_t(r[4]) == sub && std::uint8_t(r[5]) == index;
    };
}

// The indexes of the requests with this code and sub-code, in the order sent.
QList<int> indexes(const QList<QByteArray> &requests) {
    QList<int> out;
    for (const QByteArray &r : requests)
        out << std::uint8_t(r[5]);
    return out;
}

QList<int> upTo(int n) {
    QList<int> out;
    for (int i = 0; i <= n; ++i)
        out << i;
    return out;
}

// A unit with channels of every kind: DI 4, AI 2, DO 2, AO 3.
void storeEveryKind(ToolOnUnit &r, int di = 4, int ai = 2, int dout = 2, int ao = 3) {
    r.unit.setChannelCounts(std::int16_t(di), std::int16_t(ai), std::int16_t(dout),
                            std::int16_t(ao));
    r.storeChannels(kSubDi, kLenDi, di);
    r.storeChannels(kSubAi, kLenAi, ai);
    r.storeChannels(kSubDo, kLenDo, dout);
    r.storeChannels(kSubAo, kLenAo, ao);
}

// Position of the first request of the unit that `pick` picks, or -1.
qsizetype firstOf(const ToolOnUnit &r, const std::function<bool(const QByteArray &)> &pick) {
    const QList<QByteArray> all = r.unit.requests();
    for (qsizetype i = 0; i < all.size(); ++i)
        if (pick(all[i]))
            return i;
    return -1;
}

bool isText(const QByteArray &r, const char *text) {
    return r == QByteArray(text);
}

// The read-all ran whole and once: every kind read in its chain order, one request a
// channel, then "QZ+LIST", then the phone table.
void readAllRanOnce(const ToolOnUnit &r, int di, int ai, int dout, int ao) {
    QCOMPARE(indexes(r.requestsWith(kRead, kSubDi)), upTo(di));
    QCOMPARE(indexes(r.requestsWith(kRead, kSubDo)), upTo(dout));
    QCOMPARE(indexes(r.requestsWith(kRead, kSubAi)), upTo(ai));
    QCOMPARE(indexes(r.requestsWith(kRead, kSubAo)), upTo(ao));
    const qsizetype list = firstOf(r, [](const QByteArray &q) { return isText(q, "QZ+LIST"); });
    QVERIFY(list > firstOf(r, frameOf(kRead, kSubAo, ao)));
    QCOMPARE(r.unit.requests().count("QZ+LIST"), 1);
    QCOMPARE(r.requestsWith(kRead, ToolOnUnit::kPhoneTab).size(), 1);
    QVERIFY(firstOf(r, frameOf(kRead, ToolOnUnit::kPhoneTab, 0)) > list);
    QCOMPARE(r.rows(KindDI), di + 1);
    QCOMPARE(r.rows(KindAI), ai + 1);
    QCOMPARE(r.rows(KindDO), dout + 1);
    QCOMPARE(r.rows(KindAO), ao + 1);
}

} // namespace

// One exchange with the unit at a time, through the real window and the simulated unit:
// a press never starts a second exchange beside a running one, and a reply acts only
// when it is the one its request waits for.
class TestOneExchange : public QObject {
    Q_OBJECT
private slots:
    // "读取参数" and "下置参数" of another page while the read-all runs are refused with a
    // notice naming what runs; the read-all goes on alone to its end.
    void channelPressesDuringTheReadAllAreRefused_data() {
        QTest::addColumn<bool>("write");
        QTest::newRow("读取参数") << false;
        QTest::newRow("下置参数") << true;
    }
    void channelPressesDuringTheReadAllAreRefused() {
        QFETCH(bool, write);
        ToolOnUnit r;
        storeEveryKind(r);
        QVERIFY(r.connect());
        QTRY_COMPARE_WITH_TIMEOUT(r.w.linkState().progressText(), QStringLiteral("开关量输入"),
                                  kSequenceMs);
        ChannelPage *ao = r.w.channelPage(KindAO);
        if (write)
            ao->addRowButton()->click(); // editing stays free: a row "下置参数" could send
        (write ? ao->writeButton() : ao->readButton())->click();
        QVERIFY(!r.tool.channels().reading(KindAO));
        QVERIFY(!r.tool.channels().writing(KindAO));
        QCOMPARE(r.notice(), refusedNotice(QStringLiteral("连接读取")));

        QTRY_COMPARE_WITH_TIMEOUT(r.w.linkState().progressText(), ToolOnUnit::kEnd, kSequenceMs);
        readAllRanOnce(r, 4, 2, 2, 3);
        QVERIFY(r.requestsWith(kWrite, kSubAo).isEmpty());
        QVERIFY(!r.w.linkState().halted());
        QVERIFY(!r.tool.exchange().busy());
        QTRY_VERIFY_WITH_TIMEOUT(!r.dialog(), kSequenceMs);
    }

    // A late acknowledgement after "更新设置" was told stopped writes nothing more, not
    // even into the write the user starts again meanwhile.
    void lateAcknowledgementCarriesNothingOn() {
        ToolOnUnit r;
        r.storeDevices(3);
        QVERIFY(r.open());
        r.w.devicePage()->cmdReadDev()->click(); // "读取设置": three rows
        QTRY_VERIFY_WITH_TIMEOUT(!r.tool.deviceList().readRunning(), kSequenceMs);
        QCOMPARE(r.w.tables().device->rows(), 4);

        r.tool.requests().setDeviceTimeoutMs(kShortTimeoutMs);
        constexpr int kLateMs = 6 * kShortTimeoutMs;
        r.unit.delayReplyOnce(frameOf(kWrite, ToolOnUnit::kExDev, 1), kLateMs);
        QSignalSpy packets(&r.w.link(), &SerialLink::packetReceived);
        r.w.devicePage()->cmdGengXin()->click(); // "更新设置"
        QVERIFY(r.tool.deviceList().writeRunning());
        QVERIFY(!r.w.devicePage()->cmdGengXin()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(
            r.notice(), QStringLiteral("更新设置：扩展设备 DEV1 无应答，已停止"), kSequenceMs);
        QCOMPARE(indexes(r.requestsWith(kWrite, ToolOnUnit::kExDev)), (QList<int>{0, 1}));

        // Pressed again before the late acknowledgement comes: one chain, to its end.
        r.w.devicePage()->cmdGengXin()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!r.tool.deviceList().writeRunning(), kSequenceMs);
        // The late acknowledgement arrives and acts on nothing.
        const qsizetype seen = packets.size();
        QTRY_VERIFY_WITH_TIMEOUT(packets.size() > seen, kSequenceMs);
        QCOMPARE(indexes(r.requestsWith(kWrite, ToolOnUnit::kExDev)), (QList<int>{0, 1, 0, 1, 2}));
        QCOMPARE(r.requestsWith(kWrite, ToolOnUnit::kAcqSet).size(), 2);
        QVERIFY(!r.tool.exchange().busy());
    }

    // A device reply that comes after the read-all halted carries nothing on: not the
    // halted chain beside the one "读取设置" carries on, and without the press it does
    // not withdraw the halt.
    void lateDeviceReplyAfterAHalt_data() {
        QTest::addColumn<bool>("carryOn");
        QTest::newRow("读取设置 pressed") << true;
        QTest::newRow("left halted") << false;
    }
    void lateDeviceReplyAfterAHalt() {
        QFETCH(bool, carryOn);
        ToolOnUnit r;
        r.unit.setRecord(ToolOnUnit::kAcqSet, 0, QByteArray::fromHex("030001050000000A00000000"));
        r.storeDevices(3);
        storeEveryKind(r, 2, 1, 1, 1);
        r.tool.requests().setDeviceTimeoutMs(kShortTimeoutMs);
        r.unit.delayReplyOnce(frameOf(kRead, ToolOnUnit::kExDev, 1), 3 * kShortTimeoutMs);
        QSignalSpy packets(&r.w.link(), &SerialLink::packetReceived);
        QVERIFY(r.connect());
        QTRY_VERIFY_WITH_TIMEOUT(r.w.linkState().halted(), kSequenceMs);
        const QString halt =
            QStringLiteral("读取未完成：扩展设备 DEV1 无应答。点“读取设置”或重新连接继续读取");
        QCOMPARE(r.notice(), halt);
        const int before = int(packets.size());
        if (carryOn) {
            r.w.devicePage()->cmdReadDev()->click();
            QTRY_COMPARE_WITH_TIMEOUT(r.w.linkState().progressText(), ToolOnUnit::kEnd,
                                      kSequenceMs);
            QVERIFY(packets.size() > before + 1);
            // Slot 1 asked twice (once before the halt), every other step once.
            QCOMPARE(indexes(r.requestsWith(kRead, ToolOnUnit::kExDev)),
                     (QList<int>{0, 1, 0, 1, 2, 3}));
            readAllRanOnce(r, 2, 1, 1, 1);
            QTRY_VERIFY_WITH_TIMEOUT(!r.dialog(), kSequenceMs);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(packets.size() > before, kSequenceMs); // the late reply
            QCOMPARE(indexes(r.requestsWith(kRead, ToolOnUnit::kExDev)), (QList<int>{0, 1}));
            QCOMPARE(r.notice(), halt);
            QVERIFY(r.w.linkState().halted());
        }
    }

    // A channel reply that comes after its resend was answered asks for nothing: each
    // further channel is asked for once.
    void replyAfterItsResendIsDropped() {
        ToolOnUnit r;
        r.storeChannels(kSubDi, kLenDi, 3);
        QVERIFY(r.open());
        r.tool.channels().setTimeoutMs(kShortTimeoutMs);
        r.unit.delayReplyOnce(frameOf(kRead, kSubDi, 0), kShortTimeoutMs + 400);
        QSignalSpy packets(&r.w.link(), &SerialLink::packetReceived);
        r.w.channelPage(KindDI)->readButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!r.tool.channels().reading(KindDI), kSequenceMs);
        // Both answers to channel 1 have come (the late one may share a packet).
        QTRY_VERIFY_WITH_TIMEOUT(r.unit.sendQueueEmpty() && packets.size() >= 4, kSequenceMs);
        QCOMPARE(indexes(r.requestsWith(kRead, kSubDi)), (QList<int>{0, 0, 1, 2, 3}));
        QCOMPARE(r.rows(KindDI), 4);
        QVERIFY(!r.tool.exchange().busy());
    }

    // After a unit with every kind, a read-all of a unit with AI channels only leaves no
    // channel of the first unit on screen.
    void readAllLeavesOnlyThisUnitsChannels() {
        ToolOnUnit r;
        storeEveryKind(r, 2, 1, 1, 1);
        QVERIFY(r.connect());
        QTRY_COMPARE_WITH_TIMEOUT(r.w.linkState().progressText(), ToolOnUnit::kEnd, kSequenceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!r.dialog(), kSequenceMs);
        QCOMPARE(r.rows(KindDI), 3);

        SimUnit other;
        other.setRecord(ToolOnUnit::kAcqSet, 0, QByteArray::fromHex("000001050000000A00000000"));
        other.setRecord(ToolOnUnit::kPhoneTab, 0, QByteArray(162, '\0'));
        other.setTextReply("QZ+LIST", "QZ_LIST\r\nOK\r\n");
        other.setChannelCounts(0, 2, 0, 0);
        for (int i = 0; i < 2; ++i)
            other.setRecord(kSubAi, std::uint8_t(i), QByteArray(kLenAi, '\0'));
        r.tool.connectDialogs().show(&r.w);
        QVERIFY(r.connectTo(other));
        QTRY_VERIFY_WITH_TIMEOUT(other.requests().contains(QByteArray("QZ+LIST")), kSequenceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!r.dialog(), kSequenceMs);
        QCOMPARE(r.rows(KindDI), 1);
        QCOMPARE(r.rows(KindDO), 1);
        QCOMPARE(r.rows(KindAI), 3);
        QCOMPARE(r.rows(KindAO), 1);
    }

    // The Device menu's set-up commands would cut into the read-all: refused while it
    // runs. "关闭串口" ends a running read there, without asking for the connect dialog.
    void deviceMenuDuringAnExchange() {
        ToolOnUnit r;
        storeEveryKind(r, 3, 0, 0, 0);
        QVERIFY(r.connect());
        QTRY_COMPARE_WITH_TIMEOUT(r.w.linkState().progressText(), QStringLiteral("开关量输入"),
                                  kSequenceMs);
        r.w.menus().mnuDevLink->trigger();
        r.w.menus().mnuDisConnect->trigger();
        QCOMPARE(r.notice(), refusedNotice(QStringLiteral("连接读取")));
        QTRY_COMPARE_WITH_TIMEOUT(r.w.linkState().progressText(), ToolOnUnit::kEnd, kSequenceMs);
        QCOMPARE(r.unit.requests().count("QZ+SETUP=0"), 0);
        QCOMPARE(r.w.linkState().readAllMode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!r.dialog(), kSequenceMs);

        int dialogs = 0;
        r.w.hooks().showConnectDialog = [&dialogs](QWidget *) { ++dialogs; };
        r.tool.channels().setTimeoutMs(kShortTimeoutMs);
        r.unit.setFailure(SimUnit::Failure::Silence);
        r.w.channelPage(KindDI)->readButton()->click();
        QVERIFY(r.tool.channels().reading(KindDI));
        r.w.menus().mnuComClose->trigger();
        QVERIFY(!r.w.link().isOpen());
        QVERIFY(!r.tool.channels().reading(KindDI));
        QVERIFY(!r.tool.exchange().busy());
        QVERIFY(!r.tool.channels().replyTimeout(KindDI)->isActive());
        QCOMPARE(dialogs, 0);
    }

    // A request without a time-out of its own ("读取号码表") that gets no answer ends
    // after 5 s with a notice, and the next press starts again.
    void unansweredPhoneReadEndsWithANotice() {
        ToolOnUnit r;
        QVERIFY(r.open());
        r.unit.setFailure(SimUnit::Failure::Silence, 1);
        r.w.phonePage()->cmdReadPhoneTab()->click();
        QVERIFY(r.tool.exchange().busy());
        QTRY_COMPARE_WITH_TIMEOUT(r.notice(), QStringLiteral("读取号码表：设备无应答"),
                                  2 * Exchange::kReplyTimeoutMs);
        QVERIFY(!r.tool.exchange().busy());
        r.w.phonePage()->cmdReadPhoneTab()->click(); // answered now: the empty table
        QTRY_VERIFY_WITH_TIMEOUT(!r.tool.exchange().busy(), kSequenceMs);
        QCOMPARE(r.requestsWith(kRead, ToolOnUnit::kPhoneTab).size(), 2);
    }

    // A port lost during the read-all leaves the connect dialog usable: another port is
    // typed, "连接" pressed, and the unit read there.
    void lostPortLeavesTheConnectDialogUsable() {
        ToolOnUnit r;
        storeEveryKind(r, 3, 0, 0, 0);
        QVERIFY(r.connect());
        QTRY_COMPARE_WITH_TIMEOUT(r.w.linkState().progressText(), QStringLiteral("开关量输入"),
                                  kSequenceMs);
        r.unit.closeMaster(); // the adapter pulled
        QTRY_VERIFY_WITH_TIMEOUT(!r.w.link().isOpen(), kSequenceMs);
        ConnectDialog *d = r.dialog();
        QVERIFY(d);
        QTRY_VERIFY_WITH_TIMEOUT(d->command1(0)->isEnabled(), kSequenceMs);
        QVERIFY(d->combo1()->isEnabled());
        QVERIFY(!d->label4()->text().contains(QStringLiteral("正在初始化")));
        QVERIFY(!r.w.windowTitle().contains(QStringLiteral("正在初始化")));
        QVERIFY(!r.tool.exchange().busy());

        // The unit comes back under another path.
        SimUnit back;
        back.setRecord(ToolOnUnit::kAcqSet, 0, QByteArray::fromHex("000001050000000A00000000"));
        back.setRecord(ToolOnUnit::kPhoneTab, 0, QByteArray(162, '\0'));
        back.setTextReply("QZ+LIST", "QZ_LIST\r\nOK\r\n");
        back.setChannelCounts(1, 0, 0, 0);
        back.setRecord(kSubDi, 0, QByteArray(kLenDi, '\0'));
        QVERIFY(r.connectTo(back));
        QTRY_COMPARE_WITH_TIMEOUT(r.w.linkState().progressText(), ToolOnUnit::kEnd, kSequenceMs);
        QCOMPARE(r.rows(KindDI), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!r.dialog(), kSequenceMs);
    }
};

QTEST_MAIN(TestOneExchange)
#include "tst_oneexchange.moc"
