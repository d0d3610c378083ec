/*
 * Drives the I/O test through Rig, which joins IoTest, the label store and the reply handler to a
 * fake port that keeps the sent frames. A click sends a request and turns the labels concerned
 * pale; a frame given to the reply handler, or a time-out method called directly, settles them in
 * full colour. IoTest and the handler share one DigitalLabels object, so the label looks show the
 * work of both. Timers are only checked for running and for their interval, so no test waits for
 * real time.
 */
#include "common/tables.h"
#include "protocol/digitallabels.h"
#include "protocol/iotest.h"
#include "protocol/replyhandler.h"

#include "fakeframeport.h"

#include <QTest>
#include <QTimer>

namespace {

using Bank = DigitalLabels::Bank;

QByteArray hex(const char *h) {
    return QByteArray::fromHex(h);
}

// Full colours stand for a known state, green on and red off. The light pair below marks a state
// that is still awaited from the unit.
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kLightGreen(224, 255, 224);
const QColor kLightRed(255, 224, 224);

// The I/O test on a fake port, with the reply handler and the test's own timers. Ticks
// are run by hand.
struct Rig {
    // Members are initialised in the order they are declared, and the order matters: io needs port
    // and labels, the timer references need io, and handler needs tables, labels and two of the
    // timers.
    FakeFramePort port;
    Tables tables;
    DigitalLabels labels;
    IoTest io{port.transport(), &labels};
    QTimer &t3 = *io.autoReadTimer();
    QTimer &t5 = *io.inputReadTimeout();
    QTimer &t6 = *io.outputReadTimeout();
    QTimer &t7 = *io.switchTimeout();
    QTimer &t13 = *io.pulseCountdown();
    ReplyHandler handler{&tables, &labels, &t7, &t13};

    // Connects the reply handler back to io. The tests rely on this link when a state reply ends a
    // running read.
    Rig() { io.installReplyHooks(handler.hooks); }
    void reply(const QByteArray &frame) {
        handler.ReadBack_data_proc(handOver(frame), frame.size());
    }
    // StatusReply: sub, reserved, n, state bytes.
    void states(std::uint8_t sub, int n, const QByteArray &data) {
        // The states are packed eight to a byte, lowest bit first. states(0x02, 3, hex("05"))
        // builds the payload 02 00 03 05, and 05 is binary 101: points 0 and 2 on, point 1 off.
        QByteArray p;
        p.append(char(sub));
        p.append('\0');
        p.append(char(n));
        p.append(data);
        reply(testFrame(0x02, p));
    }
    // Without a pulse the payload ends after the state byte. With one, four more bytes follow:
    // echo(1, true, 3) builds 0F 01 01 00 00 00 03.
    void echo(int ch, bool on, int pulse = -1) {
        QByteArray p = QByteArray(1, char(0x0F)) + char(ch) + char(on ? 1 : 0);
        if (pulse >= 0)
            p += hex("000000") + char(pulse);
        reply(testFrame(0x06, p));
    }
    DigitalLabel di(int i) const { return labels.label(Bank::DI, i); }
    DigitalLabel dout(int i) const { return labels.label(Bank::DO, i); }
};

// A label with a state must have left the plain button face, so a matching caption and colour
// alone are not enough.
bool shows(const DigitalLabel &l, const QString &caption, const QColor &color) {
    return l.caption == caption && !l.buttonFace && l.color == color;
}

// The look of a label whose state is not known: no caption, on the plain button face. Its colour
// is not compared.
bool blank(const DigitalLabel &l) {
    return l.caption.isEmpty() && l.buttonFace;
}

} // namespace

class TestIoTest : public QObject {
    Q_OBJECT
private slots:
    void requestsAreByteExact_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("input states")
            << IoTest::statusReadFrame(SubCode::DiStates) << hex("6882000102EDE0");
        QTest::newRow("output states")
            << IoTest::statusReadFrame(SubCode::DoStates) << hex("6882000101ADE1");
        // Outputs count from 1 for the user and from 0 in the frame, so output 1 is sent as
        // channel 00 and output 8 as 07.
        QTest::newRow("output 1 on") << IoTest::doWriteFrame(0, true) << hex("688600030F00011CE7");
        QTest::newRow("output 8 off")
            << IoTest::doWriteFrame(7, false) << withCrc(hex("688600030F0700"));
    }
    void requestsAreByteExact() {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    }

    void dioReadSendsTheStateRequestOfItsKind() {
        Rig rig;
        rig.io.DIORead(IoTest::Inputs);
        rig.io.DIORead(IoTest::Outputs);
        // Must send nothing; the list below holds just the two requests before it.
        rig.io.DIORead(2); // no such kind
        QCOMPARE(rig.port.sent, (QList<QByteArray>{hex("6882000102EDE0"), hex("6882000101ADE1")}));
    }

    void inputReadFadesTheLabelsAndTheReplyEndsIt() {
        Rig rig;
        rig.labels.setState(Bank::DI, 0, true);
        rig.labels.setState(Bank::DI, 1, false);
        rig.io.cmdDIReadClick();
        QCOMPARE(rig.io.diReadCaption(), QStringLiteral("停止"));
        QVERIFY(shows(rig.di(0), "1", kLightGreen));
        QVERIFY(shows(rig.di(1), "0", kLightRed));
        // Input 2 never had a state, so there is nothing to fade and it stays blank while the read
        // runs.
        QVERIFY(blank(rig.di(2)));
        QCOMPARE(rig.port.sent, QList<QByteArray>{hex("6882000102EDE0")});
        QVERIFY(rig.t5.isActive());
        QCOMPARE(rig.t5.interval(), 5000);

        // The reply settles points 0 to 2, including input 2, which was blank before. Points
        // beyond the reported count of three end up blank.
        rig.states(0x02, 3, hex("05")); // three inputs: on, off, on
        QCOMPARE(rig.io.diReadCaption(), QStringLiteral("读状态"));
        QVERIFY(shows(rig.di(0), "1", kGreen));
        QVERIFY(shows(rig.di(1), "0", kRed));
        QVERIFY(shows(rig.di(2), "1", kGreen));
        for (int i = 3; i < 16; ++i)
            QVERIFY(blank(rig.di(i)));
    }

    void secondPressShowsTheLastKnownStatesAgain() {
        Rig rig;
        rig.labels.setState(Bank::DI, 4, true);
        rig.labels.setState(Bank::DI, 5, false);
        rig.io.cmdDIReadClick();
        rig.io.cmdDIReadClick();
        QCOMPARE(rig.io.diReadCaption(), QStringLiteral("读状态"));
        QVERIFY(shows(rig.di(4), "1", kGreen));
        QVERIFY(shows(rig.di(5), "0", kRed));
        // The second press only stops the read; it sends no request of its own.
        QCOMPARE(rig.port.sent.size(), 1);
    }

    void inputTimeoutEndsTheReadUnlessAutoReadIsTicked() {
        Rig rig;
        rig.labels.setState(Bank::DI, 0, false);
        rig.io.cmdDIReadClick();
        // Calls the time-out method directly in place of waiting five seconds. The last known
        // state returns in full colour, just as after a second press.
        rig.io.inputReadTimedOut();
        QVERIFY(!rig.t5.isActive());
        QCOMPARE(rig.io.diReadCaption(), QStringLiteral("读状态"));
        QVERIFY(shows(rig.di(0), "0", kRed));

        // Ticking the box starts a read by itself, as if the toggle had been pressed, which is why
        // the time-out timer runs again.
        rig.io.setAutoRead(true);
        QVERIFY(rig.t5.isActive());
        rig.io.inputReadTimedOut(); // auto-read keeps it going and the timer running
        QVERIFY(rig.t5.isActive());
        QCOMPARE(rig.io.diReadCaption(), QStringLiteral("停止"));
    }

    void autoReadRepeatsUntilStoppedOrUnticked() {
        Rig rig;
        rig.io.setAutoRead(true);
        QVERIFY(rig.t3.isActive());
        QCOMPARE(rig.t3.interval(), 500);
        QCOMPARE(rig.io.diReadCaption(), QStringLiteral("停止"));
        QCOMPARE(rig.port.sent.size(), 1);

        // A reply only refreshes the labels while auto-read is ticked.
        rig.states(0x02, 16, hex("0180"));
        // The same kind of reply ends a single read; here the caption stays on "停止" because the
        // next tick will ask again.
        QCOMPARE(rig.io.diReadCaption(), QStringLiteral("停止"));
        // The bytes 01 80 set bit 0 of the first byte and bit 7 of the second, which are inputs 0
        // and 15.
        QVERIFY(shows(rig.di(0), "1", kGreen));
        QVERIFY(shows(rig.di(15), "1", kGreen));

        // A tick reads again without fading the labels or restarting the time-out.
        rig.t5.stop();
        rig.io.autoReadTick();
        QCOMPARE(rig.port.sent.size(), 2);
        QCOMPARE(rig.port.sent.last(), hex("6882000102EDE0"));
        QVERIFY(shows(rig.di(0), "1", kGreen));
        // The timer was stopped by hand before the tick, so if it ran now the tick must have
        // restarted it.
        QVERIFY(!rig.t5.isActive());

        // "停止" pressed by the user ends auto-reading; the box stays ticked.
        rig.io.cmdDIReadClick();
        QCOMPARE(rig.io.diReadCaption(), QStringLiteral("读状态"));
        QVERIFY(!rig.t3.isActive());
        QVERIFY(rig.io.autoRead());

        // Unticking and ticking again restarts it.
        rig.io.setAutoRead(false);
        QCOMPARE(rig.io.diReadCaption(), QStringLiteral("读状态"));
        rig.io.setAutoRead(true);
        QVERIFY(rig.t3.isActive());
        QCOMPARE(rig.io.diReadCaption(), QStringLiteral("停止"));
        // One request from the first ticking, one from the tick and one from ticking again;
        // neither the stop nor the unticking sent any.
        QCOMPARE(rig.port.sent.size(), 3);

        // Unticking while reading presses the toggle.
        rig.io.setAutoRead(false);
        QVERIFY(!rig.t3.isActive());
        QCOMPARE(rig.io.diReadCaption(), QStringLiteral("读状态"));
        QVERIFY(shows(rig.di(0), "1", kGreen));
    }

    void outputReadEndsByReplyOrTimeoutAndLeavesAutoReadAlone() {
        Rig rig;
        rig.labels.setState(Bank::DO, 6, true);
        // Output 5 lies beyond the four points reported later, so this shows that the reply
        // enables labels outside its own count too.
        rig.labels.setEnabled(Bank::DO, 5, false);
        rig.io.setAutoRead(true);
        rig.io.cmdDOReadClick();
        QCOMPARE(rig.io.doReadCaption(), QStringLiteral("停止"));
        QVERIFY(shows(rig.dout(6), "1", kLightGreen));
        QCOMPARE(rig.port.sent.last(), hex("6882000101ADE1"));
        QVERIFY(rig.t6.isActive());
        QCOMPARE(rig.t6.interval(), 5000);

        rig.states(0x01, 0, {}); // no points: ignored, the read goes on
        QCOMPARE(rig.io.doReadCaption(), QStringLiteral("停止"));

        // 09 is binary 1001, so indexes 0 and 3 are on. Output 6 was known to be on, but with only
        // four points reported it goes blank below.
        rig.states(0x01, 4, hex("09")); // outputs 1 and 4 on
        QCOMPARE(rig.io.doReadCaption(), QStringLiteral("读状态"));
        QVERIFY(shows(rig.dout(0), "1", kGreen));
        QVERIFY(shows(rig.dout(1), "0", kRed));
        QVERIFY(shows(rig.dout(3), "1", kGreen));
        for (int i = 4; i < 8; ++i)
            QVERIFY(blank(rig.dout(i)));
        QVERIFY(rig.dout(5).enabled);
        QVERIFY(rig.t3.isActive());

        rig.io.cmdDOReadClick();
        rig.io.outputReadTimedOut();
        QVERIFY(!rig.t6.isActive());
        QCOMPARE(rig.io.doReadCaption(), QStringLiteral("读状态"));
        QVERIFY(shows(rig.dout(0), "1", kGreen));
        // Input auto-reading has its own timer and caption, and neither the reply nor the time-out
        // of the output read may touch them.
        QVERIFY(rig.t3.isActive());
        QCOMPARE(rig.io.diReadCaption(), QStringLiteral("停止"));
    }

    // pulseEnd is the state a label falls back to when a pulse runs out. It is the opposite of the
    // new state, 0 after switching on and 1 after switching off, except that a click cutting a
    // running pulse leaves 0.
    void outputClickDecidesTheNewState_data() {
        QTest::addColumn<QString>("caption"); // "" blank, else the label's caption on red/green
        QTest::addColumn<int>("pulseLeft");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("pulseEnd");

        QTest::newRow("empty caption switches on") << "" << 0 << true << 0;
        QTest::newRow("off switches on") << "0" << 0 << true << 0;
        QTest::newRow("on switches off") << "1" << 0 << false << 1;
        QTest::newRow("running pulse switches off") << "3" << 3 << false << 0;
        // The caption is the same as for a steady "on"; only the remaining pulse count tells them
        // apart, and so pulseEnd is 0 here and not 1.
        QTest::newRow("pulse showing 1 switches off") << "1" << 1 << false << 0;
    }
    void outputClickDecidesTheNewState() {
        QFETCH(QString, caption);
        QFETCH(int, pulseLeft);
        QFETCH(bool, on);
        QFETCH(int, pulseEnd);
        Rig rig;
        if (!caption.isEmpty())
            rig.labels.setLook(Bank::DO, 3, caption, caption == "0" ? kRed : kGreen);
        rig.labels.setPulseLeft(3, pulseLeft);
        rig.io.labelDOvalClick(3);
        QCOMPARE(rig.port.sent, QList<QByteArray>{IoTest::doWriteFrame(3, on)});
        // Byte 6 is the state byte, after start, code, two length bytes, sub and channel. Checking
        // it against a plain number keeps the test from resting on doWriteFrame alone.
        QCOMPARE(rig.port.sent.first().at(6), char(on ? 1 : 0));
        // The label shows the requested state at once, but pale and disabled until the echo or the
        // time-out settles it.
        QVERIFY(shows(rig.dout(3), on ? "1" : "0", on ? kLightGreen : kLightRed));
        QVERIFY(!rig.dout(3).enabled);
        QCOMPARE(rig.io.doPulseEnd(3), pulseEnd);
        QVERIFY(rig.t7.isActive());
        QCOMPARE(rig.t7.interval(), 5000);

        // An awaited label takes no clicks.
        rig.io.labelDOvalClick(3);
        QCOMPARE(rig.port.sent.size(), 1);
    }

    void echoAnswersTheSwitch() {
        Rig rig;
        rig.io.labelDOvalClick(0);
        rig.echo(0, true);
        QVERIFY(shows(rig.dout(0), "1", kGreen));
        QVERIFY(rig.dout(0).enabled);
        QVERIFY(!rig.t7.isActive());
        // Nothing left to revert.
        rig.io.switchTimedOut();
        // The echo has taken the output off the awaited ones; otherwise this late time-out would
        // have shown it as "0" on red.
        QVERIFY(shows(rig.dout(0), "1", kGreen));
    }

    void switchTimeoutShowsAwaitedSwitchesAsNotDone() {
        Rig rig;
        rig.labels.setState(Bank::DO, 1, true);
        rig.labels.setState(Bank::DO, 2, false);
        rig.io.labelDOvalClick(0); // blank -> awaiting on
        rig.io.labelDOvalClick(1); // on -> awaiting off
        rig.io.switchTimedOut();
        QVERIFY(!rig.t7.isActive());
        // An unanswered switch is shown as the opposite of what was asked for, so a label that was
        // blank before the click ends as "0" and does not go back to blank.
        QVERIFY(shows(rig.dout(0), "0", kRed));
        QVERIFY(shows(rig.dout(1), "1", kGreen));
        // Output 2 has a known state but was not clicked, so the time-out must leave it as it is.
        QVERIFY(shows(rig.dout(2), "0", kRed));
        for (int i = 0; i < 8; ++i)
            QVERIFY(rig.dout(i).enabled);
    }

    void pulseCountsDownThenShowsItsFallback() {
        Rig rig;
        rig.io.labelDOvalClick(1);
        rig.echo(1, true, 3);
        // The echo shows the plain state "1" first, not the pulse length; the count appears from
        // the first tick on.
        QVERIFY(shows(rig.dout(1), "1", kGreen));
        QCOMPARE(rig.labels.pulseLeft(1), 3);
        QVERIFY(rig.t13.isActive());
        QCOMPARE(rig.t13.interval(), 1000);

        rig.io.pulseTick();
        QVERIFY(shows(rig.dout(1), "2", kGreen));
        rig.io.pulseTick();
        // This "1" is the remaining count, not the state. The three ticks run 3 to 2, 2 to 1 and 1
        // to 0, and the last one shows the fallback.
        QVERIFY(shows(rig.dout(1), "1", kGreen));
        rig.io.pulseTick();
        QVERIFY(shows(rig.dout(1), "0", kRed)); // DoPulseEnd 0
        QCOMPARE(rig.labels.pulseLeft(1), 0);
        QVERIFY(rig.t13.isActive());
        rig.io.pulseTick(); // nothing counted: the countdown timer stops
        QVERIFY(!rig.t13.isActive());
    }

    void clickDuringAPulseCutsItShort() {
        Rig rig;
        rig.io.labelDOvalClick(4);
        rig.echo(4, true, 10);
        rig.io.pulseTick();
        QVERIFY(shows(rig.dout(4), "9", kGreen));
        rig.io.labelDOvalClick(4);
        // While a pulse runs the click asks for "off", whatever number the caption shows.
        QCOMPARE(rig.port.sent.last(), IoTest::doWriteFrame(4, false));
        rig.echo(4, false);
        QVERIFY(shows(rig.dout(4), "0", kRed));
        // An echo without a pulse clears the count and stops the countdown at once, without the
        // extra idle tick that a pulse running out needs.
        QCOMPARE(rig.labels.pulseLeft(4), 0);
        QVERIFY(!rig.t13.isActive());
    }

    void closedPortShowsTheConnectDialogAndSendsNothing() {
        Rig rig;
        rig.port.open = false;
        rig.labels.setState(Bank::DO, 0, true);
        rig.io.labelDOvalClick(0);
        QCOMPARE(rig.port.dialogs, 1);
        // With the port closed the click leaves the label alone: no pale colour, no disabling and
        // no time-out, since no echo can come.
        QVERIFY(shows(rig.dout(0), "1", kGreen));
        QVERIFY(rig.dout(0).enabled);
        QVERIFY(!rig.t7.isActive());

        // A read toggle still runs and ends by its time-out.
        rig.labels.setState(Bank::DI, 0, false);
        rig.io.cmdDIReadClick();
        QCOMPARE(rig.port.dialogs, 2);
        QCOMPARE(rig.io.diReadCaption(), QStringLiteral("停止"));
        // Unlike an output click, the read fades its labels even though no request went out, so
        // the time-out is what brings them back.
        QVERIFY(shows(rig.di(0), "0", kLightRed));
        rig.io.inputReadTimedOut();
        QCOMPARE(rig.io.diReadCaption(), QStringLiteral("读状态"));
        QVERIFY(shows(rig.di(0), "0", kRed));

        // Each auto-read tick asks again.
        rig.io.setAutoRead(true);
        rig.io.autoReadTick();
        // Two dialogs came from the output click and the input read; ticking the box adds the
        // third and the tick the fourth.
        QCOMPARE(rig.port.dialogs, 4);
        QVERIFY(rig.port.sent.isEmpty());
    }
};

// Runs without a GUI application: QColor needs none, and captions and colours are plain data here,
// not widgets.
QTEST_GUILESS_MAIN(TestIoTest)
#include "tst_iotest.moc"
