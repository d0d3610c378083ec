#include "link/seriallink.h"
#include "mainwin/iotestpage.h"
#include "mainwin/mainwindow.h"
#include "app/tool.h"
#include "protocol/exchange.h"
#include "protocol/channeltransfer.h"
#include "mainwin/statusnotice.h"
#include "mainwin/channelpage.h"
#include "protocol/digitallabels.h"
#include "protocol/iotest.h"

#include "fakeframeport.h"
#include "msgrecorder.h"
#include "reference.h"
#include "simiomodule.h"
#include "simlink.h"
#include "simunit.h"
#include "toolonunit.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using Bank = DigitalLabels::Bank;

constexpr int kWaitMs = kLoadCeilingMs;
constexpr int kEarlyMs = 20; // clock rounding
// A coarse timer may fire 5 % of its interval early or late, and a repeating one goes on
// from there: its early ticks add up.
constexpr int coarseSlack(int ms) {
    return ms / 20;
}
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kLightGreen(224, 255, 224);

QByteArray hex(const char *h) {
    return QByteArray::fromHex(h);
}

// Caption and colour count together: "1" on light green is a switch still waiting for its echo,
// "1" on full green a confirmed one.
bool shows(const DigitalLabelView *v, const QString &caption, const QColor &color) {
    return v->text() == caption && v->backColor() == color;
}

// The whole tool on a simulated unit with an I/O module.
struct Rig : ToolOnUnit {
    SimIoModule module{unit};
    IoTestPage *page = w.ioTestPage();

    Rig() : ToolOnUnit(ToolOnUnitSetup{.unitRecords = false}) { countConnectDialogs(); }
    IoTest &io() { return tool.ioTest(); }
};

} // namespace

class TestIoTestPage : public QObject {
    Q_OBJECT
private slots:
    void pageHasTheControlsOfTheFrame() {
        Rig rig;
        IoTestPage *p = rig.page;
        QCOMPARE(p->objectName(), QStringLiteral("FrameDIOTest"));
        QCOMPARE(p->title(), QStringLiteral("DTU 测试(开关量8入4出模块)"));
        // The lookup by object name and the accessor must give the same widget, which ties index i
        // to the name's suffix.
        for (int i = 0; i < 16; ++i)
            QCOMPARE(p->findChild<DigitalLabelView *>(QStringLiteral("LabelDIval_%1").arg(i)),
                     p->labelDIval(i));
        for (int i = 0; i < 8; ++i)
            QCOMPARE(p->findChild<DigitalLabelView *>(QStringLiteral("LabelDOval_%1").arg(i)),
                     p->labelDOval(i));
        QCOMPARE(p->labelDOval(0)->toolTip(), QStringLiteral("单击设置输出，红色为0，绿色为1"));
        QCOMPARE(p->findChild<QPushButton *>("CmdDIRead")->text(), QStringLiteral("读状态"));
        QCOMPARE(p->findChild<QPushButton *>("CmdDORead")->text(), QStringLiteral("读状态"));
        QCOMPARE(p->findChild<QCheckBox *>("CheckDIAutoRead")->text(), QStringLiteral("自动读取"));
        QVERIFY(!p->checkDIAutoRead()->isChecked());
        QVERIFY(p->labelDIval(0)->text().isEmpty());
        QCOMPARE(p->labelDIval(0)->backColor(), IoTestPage::buttonFaceColor());
        QVERIFY(p->ioTest());
    }

    void labelsShowTheModelsExactColours() {
        Rig rig;
        DigitalLabels &m = rig.tool.labels();
        m.setState(Bank::DI, 3, true);
        // setLook gives caption and colour directly, for looks that are neither plain on nor plain
        // off; setState derives both from the bit.
        m.setLook(Bank::DO, 1, "0", IoTest::pendingOffColor());
        m.setEnabled(Bank::DO, 1, false);
        QVERIFY(shows(rig.page->labelDIval(3), "1", kGreen));
        QVERIFY(shows(rig.page->labelDOval(1), "0", QColor(255, 224, 224)));
        QVERIFY(!rig.page->labelDOval(1)->isEnabled());
        // Blank is a look of its own, with no caption and the button face colour, and differs from
        // a "0" on red.
        m.setBlank(Bank::DI, 3);
        QVERIFY(shows(rig.page->labelDIval(3), "", IoTestPage::buttonFaceColor()));
    }

    void stateReadsThroughTheUnit() {
        Rig rig;
        QVERIFY(rig.open());
        rig.module.inputs = 0x0081; // inputs 1 and 8 on
        rig.module.inputCount = 8;
        // Bit 1 alone is set, so label 0 reads "0" and label 1 "1". With a count of 4, label 4
        // stays blank.
        rig.module.outputs = 0x02;
        rig.module.outputCount = 4;
        QPushButton *di = rig.page->cmdDIRead();
        di->click();
        // The caption doubles as the read's state: it stays on "停止" while the read runs, so
        // waiting for "读状态" is waiting for its end.
        QCOMPARE(di->text(), QStringLiteral("停止"));
        QTRY_COMPARE_WITH_TIMEOUT(di->text(), QStringLiteral("读状态"), kWaitMs);
        QCOMPARE(rig.unit.requests().value(0), hex("6882000102EDE0"));
        QVERIFY(shows(rig.page->labelDIval(0), "1", kGreen));
        QVERIFY(shows(rig.page->labelDIval(1), "0", kRed));
        QVERIFY(shows(rig.page->labelDIval(7), "1", kGreen));
        for (int i = 8; i < 16; ++i) // a unit with 8 inputs leaves 9 to 16 blank
            QVERIFY(shows(rig.page->labelDIval(i), "", IoTestPage::buttonFaceColor()));

        QPushButton *dout = rig.page->cmdDORead();
        dout->click();
        QTRY_COMPARE_WITH_TIMEOUT(dout->text(), QStringLiteral("读状态"), kWaitMs);
        // Differs from the input read in the fifth byte, 01 instead of 02, and therefore in the
        // two CRC bytes that follow.
        QCOMPARE(rig.unit.requests().value(1), hex("6882000101ADE1"));
        QVERIFY(shows(rig.page->labelDOval(0), "0", kRed));
        QVERIFY(shows(rig.page->labelDOval(1), "1", kGreen));
        QVERIFY(shows(rig.page->labelDOval(4), "", IoTestPage::buttonFaceColor()));
        QCOMPARE(rig.dialogs, 0);
    }

    // The first read at the tick, then one at each tick of a half-second timer; a tick
    // while a read waits for its reply is skipped.
    void autoReadAsksEveryHalfSecond() {
        constexpr int kPeriodMs = 500;
        const QByteArray inputRead = hex("6882000102EDE0");
        Rig rig;
        QVERIFY(rig.open());
        rig.module.inputs = 0x0004;
        QElapsedTimer clock;
        int replies = 0;
        connect(&rig.tool.window().link(), &SerialLink::packetReceived, &rig.unit,
                [&] { ++replies; });
        // After each tick (seen after the tool's own handler) a read waits for its reply:
        // one sent at the tick, or one still unanswered.
        QList<qint64> tickTimes;
        QList<bool> readWaitsAfterTick;
        connect(rig.io().autoReadTimer(), &QTimer::timeout, &rig.unit, [&] {
            tickTimes << clock.elapsed();
            readWaitsAfterTick << (rig.writtenNow().count(inputRead) > replies);
        });
        QCheckBox *box = rig.page->checkDIAutoRead();
        clock.start();
        box->click();
        // References at the pace of the ticks, each later than its tick may be: by
        // reference k the timer has ticked k + 1 times.
        constexpr int kTicks = 3;
        constexpr int kTickMs = kPeriodMs + 2 * coarseSlack(kPeriodMs) + 10;
        QList<int> ticksByReference;
        ReferenceTicks ticks;
        ticks.start(kTickMs, kTickMs, kTicks,
                    [&](int) { ticksByReference << int(tickTimes.size()); });
        QVERIFY(box->isChecked());
        QCOMPARE(rig.page->cmdDIRead()->text(), QStringLiteral("停止"));
        QCOMPARE(rig.writtenNow().count(inputRead), 1); // the first read at once
        QTRY_VERIFY_WITH_TIMEOUT(ticks.done() && rig.module.inputReadTimes.size() > 1, kWaitMs);
        box->click();
        QCOMPARE(rig.page->cmdDIRead()->text(), QStringLiteral("读状态"));
        QStringList seen;
        for (qint64 at : tickTimes)
            seen << QString::number(at);
        // Never early: tick k not before k + 1 half seconds after the tick of the box.
        for (int k = 0; k < tickTimes.size(); ++k)
            QVERIFY2(tickTimes[k] >= (k + 1) * (kPeriodMs - coarseSlack(kPeriodMs)) - kEarlyMs,
                     qPrintable(seen.join(' ')));
        // Never late.
        for (int k = 0; k < kTicks; ++k)
            QVERIFY2(ticksByReference[k] >= k + 1,
                     qPrintable(QString("%1 ticks by reference %2; %3")
                                    .arg(ticksByReference[k])
                                    .arg(k)
                                    .arg(seen.join(' '))));
        // No tick left the unit unasked.
        QCOMPARE(readWaitsAfterTick, QList<bool>(tickTimes.size(), true));
        QVERIFY(shows(rig.page->labelDIval(2), "1", kGreen));
        const qsizetype reads = rig.writtenNow().count(inputRead);
        QVERIFY(passTime(kPeriodMs + 200));
        QCOMPARE(rig.writtenNow().count(inputRead), reads); // unticked: no more reads
        QVERIFY(!rig.io().autoReadTimer()->isActive());
    }

    // The test is one exchange: while auto-read runs, a switch waits for the read in
    // flight and goes out in its place, so never two requests wait at once; a press of
    // another exchange meanwhile is refused with a notice.
    void switchesDuringAutoReadWaitTheirTurn() {
        Rig rig;
        QVERIFY(rig.open());
        int requests = 0, packets = 0, worst = 0;
        connect(&rig.tool.window().link(), &SerialLink::packetReceived, &rig.unit,
                [&packets] { ++packets; });
        connect(&rig.unit, &SimUnit::requestReceived, &rig.unit, [&] {
            ++requests;
            worst = std::max(worst, requests - packets);
        });
        rig.page->cmdDORead()->click(); // the outputs' states enable their labels
        QTRY_VERIFY_WITH_TIMEOUT(rig.page->labelDOval(0)->isEnabled(), kWaitMs);
        rig.page->checkDIAutoRead()->click();
        for (int i = 0; i < 3; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(rig.page->labelDOval(i)->isEnabled(), kWaitMs);
            QTest::mouseClick(rig.page->labelDOval(i), Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(rig.module.outputs == 0x07, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(rig.module.inputReadTimes.size() >= 4, kWaitMs);

        rig.tool.window().channelPage(KindDI)->readButton()->click();
        QVERIFY(!rig.tool.channels().reading(KindDI));
        QCOMPARE(rig.tool.window().notice()->text(), refusedNotice(QStringLiteral("开关量测试")));

        rig.page->checkDIAutoRead()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.tool.exchange().busy(), kWaitMs);
        QCOMPARE(worst, 1); // one request in flight at a time
    }

    void outputPulseCountsDownOncePerSecond() {
        constexpr int kTickMs = 1000;
        Rig rig;
        QVERIFY(rig.open());
        rig.module.pulseSeconds[2] = 3;
        DigitalLabelView *label = rig.page->labelDOval(2);
        QElapsedTimer clock;
        QList<QPair<QString, qint64>> seen;
        qint64 echoAt = -1; // when the echo enabled the label again
        // From the echo: each caption once, with the time it came.
        QStringList captions;
        QList<qint64> times;
        auto sinceEcho = [&] {
            captions.clear();
            times.clear();
            for (const auto &s : seen) {
                if (s.second >= echoAt && (captions.isEmpty() || captions.last() != s.first)) {
                    captions << s.first;
                    times << s.second;
                }
            }
        };
        // References at the pace of the countdown, started at the echo, each later than
        // its tick may be: by reference k caption k + 1 is shown; by the fourth the
        // countdown timer has stopped.
        constexpr int kRefMs = kTickMs + 2 * coarseSlack(kTickMs) + 50;
        QList<int> shownAtTick;
        bool tickingAtEnd = true;
        ReferenceTicks ticks;
        auto probe = [&](int k) {
            sinceEcho();
            shownAtTick << int(captions.size());
            if (k == 3)
                tickingAtEnd = rig.io().pulseCountdown()->isActive();
        };
        connect(&rig.tool.labels(), &DigitalLabels::labelChanged, this,
                [&](DigitalLabels::Bank b, int i) {
                    if (b != Bank::DO || i != 2)
                        return;
                    if (echoAt < 0 && rig.tool.labels().label(b, i).enabled && !seen.isEmpty()) {
                        echoAt = clock.elapsed();
                        ticks.start(kRefMs, kRefMs, 4, probe);
                    }
                    seen.append({label->text(), clock.elapsed()});
                });
        clock.start();
        QTest::mouseClick(label, Qt::LeftButton);
        QVERIFY(shows(label, "1", kLightGreen));
        QVERIFY(!label->isEnabled());
        QVERIFY(rig.unit.waitForRequests(1, kWaitMs));
        QCOMPARE(rig.unit.requests().value(0), withCrc(hex("688600030F0201")));
        QTRY_VERIFY_WITH_TIMEOUT(label->isEnabled(), kWaitMs);
        QVERIFY(shows(label, "1", kGreen));
        QTRY_VERIFY_WITH_TIMEOUT(ticks.done(), kWaitMs);
        QVERIFY(shows(label, "0", kRed));
        QVERIFY(!rig.io().switchTimeout()->isActive());
        // From the echo: "1", then "2", "1" and the fallback "0", a second apart.
        sinceEcho();
        QCOMPARE(captions, (QStringList{"1", "2", "1", "0"}));
        QStringList at;
        for (qint64 t : times)
            at << QString::number(t - echoAt);
        // Never early: caption k not before k seconds after the echo.
        for (int k = 1; k < 4; ++k)
            QVERIFY2(times[k] - echoAt >= k * (kTickMs - coarseSlack(kTickMs)) - kEarlyMs,
                     qPrintable(at.join(' ')));
        // Never late.
        for (int k = 0; k < 3; ++k)
            QVERIFY2(shownAtTick[k] >= k + 2, qPrintable(QString("%1 captions by reference %2; %3")
                                                             .arg(shownAtTick[k])
                                                             .arg(k)
                                                             .arg(at.join(' '))));
        QVERIFY(!tickingAtEnd);
        QVERIFY(!rig.io().pulseCountdown()->isActive());
    }

    void unansweredSwitchRevertsAfterFiveSeconds() {
        constexpr int kTimeoutMs = 5000;
        const QByteArray switchOn = hex("688600030F00011CE7");
        Rig rig;
        QVERIFY(rig.open());
        rig.module.echo = false;
        DigitalLabelView *label = rig.page->labelDOval(0);
        QTest::mouseClick(label, Qt::LeftButton);
        // References on either side of the time-out, started with it: the one before
        // finds the label still waiting, the one after finds it reverted.
        bool waitingBefore = false;
        int sentBefore = -1;
        Reference before([&] {
            waitingBefore = shows(label, "1", kLightGreen) && !label->isEnabled();
            sentBefore = int(rig.writtenNow().count(switchOn));
        });
        bool revertedAfter = false;
        Reference after([&] { revertedAfter = shows(label, "0", kRed) && label->isEnabled(); });
        before.start(kTimeoutMs - coarseSlack(kTimeoutMs) - 250);
        after.start(kTimeoutMs + coarseSlack(kTimeoutMs) + 50);
        QVERIFY(rig.unit.waitForRequests(1, kWaitMs));
        QCOMPARE(rig.unit.requests().value(0), switchOn);
        QVERIFY(shows(label, "1", kLightGreen));
        // A disabled label takes no clicks.
        QTest::mouseClick(label, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(after.fired(), kWaitMs);
        QVERIFY(waitingBefore);
        QCOMPARE(sentBefore, 1);
        QCOMPARE(rig.unit.requests().size(), 1);
        QVERIFY(revertedAfter);
        QVERIFY(!rig.io().switchTimeout()->isActive());
    }

    void closedPortShowsTheConnectDialogAndSendsNothing() {
        Rig rig;
        QVERIFY(rig.unit.isValid());
        rig.tool.labels().setState(Bank::DO, 5, false);
        QTest::mouseClick(rig.page->labelDOval(5), Qt::LeftButton);
        QCOMPARE(rig.dialogs, 1);
        QVERIFY(shows(rig.page->labelDOval(5), "0", kRed));
        QVERIFY(rig.page->labelDOval(5)->isEnabled());
        QVERIFY(!rig.io().switchTimeout()->isActive());
        rig.page->cmdDORead()->click();
        QCOMPARE(rig.dialogs, 2);
        QCOMPARE(rig.page->cmdDORead()->text(), QStringLiteral("停止"));
        QVERIFY(rig.io().outputReadTimeout()->isActive());
        QVERIFY(passTime(50));
        QVERIFY(rig.unit.received().isEmpty());
    }
};

QTEST_MAIN(TestIoTestPage)
#include "tst_iotestpage.moc"
