/*
 * Feeds hand-built reply frames to the reply handler and checks what each one changes: label
 * captions and colours, the analog calibration grid, two timers, or a call to a record hook.
 * Fixture owns the state the handler works on and installs hooks that log their calls, so a test
 * sets flags or labels, feeds a frame and reads the fixture back. The closing test sends random
 * frames to a handler, partly through a real dispatcher, and then checks that a request and a
 * state reply still work.
 */
#include "protocol/replyhandler.h"

#include "link/linkstate.h"
#include "protocol/acqsettings.h"
#include "protocol/channelcodec.h"
#include "protocol/digitallabels.h"
#include "protocol/dispatcher.h"
#include "protocol/requests.h"

#include "fakeframeport.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <cstring>

using Bank = DigitalLabels::Bank;

namespace {

QByteArray hex(const char *h) {
    return QByteArray::fromHex(h);
}

// Gives the four bytes of a float, lowest first. The bits are copied with memcpy because reading a
// float through an integer pointer is undefined behaviour, and the shifts make the order
// independent of the host: 0.5 is 0x3F000000 and becomes 00 00 00 3F.
QByteArray singleLE(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((bits >> (8 * i)) & 0xFF);
    return b;
}

// The handler is given the addresses of the tables, labels and timers, so they are declared before
// it and destroyed after it. The hooks capture this, which ties them to the place where the
// Fixture was built.
struct Fixture {
    Tables tables;
    DigitalLabels labels;
    QTimer timer7;
    QTimer timer13;
    ReplyHandler handler{&tables, &labels, &timer7, &timer13};

    // Answers for the running and auto-read hooks. A test sets them before it feeds a frame; the
    // counters below then tell how often the handler asked for a read to stop.
    bool doRunning = false, diRunning = false, diAuto = false;
    int doStops = 0, diStops = 0;
    QStringList calls; // "chReply 0 5" ... for the record branches
    QList<RecordReply> replies;

    Fixture() {
        ReplyHooks &h = handler.hooks;
        h.doReadRunning = [this] { return doRunning; };
        h.stopDoRead = [this] { ++doStops; };
        h.diReadRunning = [this] { return diRunning; };
        h.diAutoRead = [this] { return diAuto; };
        h.stopDiRead = [this] { ++diStops; };
        // Builds one logging hook per branch name. The name is captured by value because the inner
        // lambda is called long after this one has returned.
        const auto record = [this](const QString &name) {
            return [this, name](const RecordReply &r) {
                calls << name;
                replies << r;
            };
        };
        h.chParamReply = [this](ChannelKind k, const RecordReply &r) {
            calls << QString("chReply %1").arg(int(k));
            replies << r;
        };
        h.chParamAck = [this](ChannelKind k, const RecordReply &r) {
            calls << QString("chAck %1").arg(int(k));
            replies << r;
        };
        h.acqReply = record("acqReply");
        h.acqAck = record("acqAck");
        h.exDevReply = record("exDevReply");
        h.exDevAck = record("exDevAck");
        h.phoneTabReply = record("phoneTabReply");
        h.phoneTabAck = record("phoneTabAck");
        h.phoneTabClearAck = record("phoneTabClearAck");
    }

    // Hands a frame over as the dispatcher does.
    void feed(const QByteArray &frame) {
        handler.ReadBack_data_proc(handOver(frame), int(frame.size()));
    }
    QString di(int i) const { return labels.label(Bank::DI, i).caption; }
    QString dout(int i) const { return labels.label(Bank::DO, i).caption; }
};

// n is written high byte first and is not tied to data.size(), so a test can announce more or
// fewer bytes than it sends. With n = 162 the length bytes are 00 A2. The whole frame is ten bytes
// longer than the data.
QByteArray recordFrame(std::uint8_t code, std::uint8_t sub, std::uint8_t index, int n,
                       const QByteArray &data) {
    QByteArray p;
    p.append(char(sub));
    p.append(char(index));
    p.append(char(n >> 8));
    p.append(char(n & 0xFF));
    p.append(data);
    return testFrame(code, p);
}

} // namespace

class TestReplyHandler : public QObject {
    Q_OBJECT
private slots:
    // The frame is really ten bytes long, so the two calls differ in the length they pass: with 7
    // the label stays an empty button face, with the full length point 0 shows 1.
    void framesBelowEightBytesAreIgnored() {
        Fixture f;
        const QByteArray states = testFrame(0x02, hex("020001FF"));
        f.handler.ReadBack_data_proc(handOver(states), 7);
        QCOMPARE(f.di(0), QString());
        QVERIFY(f.labels.label(Bank::DI, 0).buttonFace);
        f.feed(states);
        QCOMPARE(f.di(0), QString("1"));
    }

    // Both codes must have the same effect on the labels, so one test body runs for each of them.
    void inputStatesDriveTheLabels_data() {
        QTest::addColumn<int>("code");
        QTest::newRow("0x02") << 0x02;
        QTest::newRow("0x01") << 0x01;
    }
    void inputStatesDriveTheLabels() {
        QFETCH(int, code);
        Fixture f;
        f.diRunning = true;
        f.labels.setEnabled(Bank::DI, 4, false);
        // Label 9 starts with a state so that the loop below proves that labels past the announced
        // count are put back to an empty button face, not merely left alone.
        f.labels.setState(Bank::DI, 9, true);
        // Sub-code 02, count 0003, state byte 05 = binary 101: points 0 and 2 are on, point 1 is
        // off.
        f.feed(testFrame(std::uint8_t(code), hex("02000305")));
        QCOMPARE(f.di(0), QString("1"));
        QCOMPARE(f.labels.label(Bank::DI, 0).color, QColor(0, 255, 0));
        QVERIFY(!f.labels.label(Bank::DI, 0).buttonFace);
        QCOMPARE(f.di(1), QString("0"));
        QCOMPARE(f.labels.label(Bank::DI, 1).color, QColor(255, 0, 0));
        QCOMPARE(f.di(2), QString("1"));
        for (int i = 3; i < 16; ++i) {
            QCOMPARE(f.di(i), QString());
            QVERIFY(f.labels.label(Bank::DI, i).buttonFace);
        }
        QVERIFY(!f.labels.label(Bank::DI, 4).enabled); // input replies leave enabling alone
        QCOMPARE(f.diStops, 1);
        QCOMPARE(f.doStops, 0);
    }

    void inputStatesBitOrderAcrossBytes() {
        Fixture f;
        // 0010 announces 16 points in two bytes. The lowest bit comes first in each byte, so 01
        // switches on point 0 and the top bit of 80 switches on point 15.
        f.feed(testFrame(0x02, hex("020010"
                                   "01"
                                   "80")));
        for (int i = 0; i < 16; ++i)
            QCOMPARE(f.di(i), QString(i == 0 || i == 15 ? "1" : "0"));
    }

    // A stop needs both conditions: the read is running and auto-read is off. The caption is
    // updated in all three cases, so the flags decide about the stop and not about the display.
    void inputReadStopsOnlyWhenRunningAndNotAutoReading_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("autoRead");
        QTest::addColumn<int>("stops");
        QTest::newRow("running") << true << false << 1;
        QTest::newRow("auto-read") << true << true << 0;
        QTest::newRow("idle") << false << false << 0;
    }
    void inputReadStopsOnlyWhenRunningAndNotAutoReading() {
        QFETCH(bool, running);
        QFETCH(bool, autoRead);
        QFETCH(int, stops);
        Fixture f;
        f.diRunning = running;
        f.diAuto = autoRead;
        f.feed(testFrame(0x02, hex("02000101")));
        QCOMPARE(f.diStops, stops);
        QCOMPARE(f.di(0), QString("1"));
    }

    // Unlike an input reply, an output reply enables all eight labels, even those past its count
    // of 4. State byte 0A = binary 1010 switches on points 1 and 3; labels 4 to 7 become button
    // faces.
    void outputStatesEnableEveryLabel() {
        Fixture f;
        f.doRunning = true;
        for (int i = 0; i < 8; ++i)
            f.labels.setEnabled(Bank::DO, i, false);
        f.feed(testFrame(0x02, hex("0100040A")));
        QCOMPARE(f.dout(0), QString("0"));
        QCOMPARE(f.dout(1), QString("1"));
        QCOMPARE(f.dout(2), QString("0"));
        QCOMPARE(f.dout(3), QString("1"));
        for (int i = 4; i < 8; ++i)
            QVERIFY(f.labels.label(Bank::DO, i).buttonFace);
        for (int i = 0; i < 8; ++i)
            QVERIFY(f.labels.label(Bank::DO, i).enabled);
        QCOMPARE(f.doStops, 1);
        QCOMPARE(f.diStops, 0);
        QCOMPARE(f.di(0), QString()); // the input labels are not touched
    }

    // A count of zero does not mean "clear the labels": output 0 keeps its 1, and the reads marked
    // as running are not stopped.
    void zeroPointsChangeNothing() {
        Fixture f;
        f.doRunning = f.diRunning = true;
        f.labels.setState(Bank::DO, 0, true);
        f.feed(testFrame(0x02, hex("010000")));
        f.feed(testFrame(0x02, hex("020000")));
        QCOMPARE(f.dout(0), QString("1"));
        QCOMPARE(f.doStops + f.diStops, 0);
    }

    // Each frame would switch on input 0 if it were accepted. The first has a foreign sub-code
    // under a valid code; the other two have the input sub-code under the codes 03 and 82.
    void otherStateSubCodesAndCodesAreIgnored() {
        Fixture f;
        f.diRunning = true;
        f.feed(testFrame(0x02, hex("040001FF")));
        f.feed(testFrame(0x03, hex("020001FF")));
        f.feed(testFrame(0x82, hex("020001FF")));
        QCOMPARE(f.di(0), QString());
        QCOMPARE(f.diStops, 0);
    }

    void pointsWhoseByteIsNotInTheFrameKeepTheirLabel() {
        // 16 points announced, one data byte sent: points 8..15 are not read from the CRC.
        Fixture f;
        f.labels.setState(Bank::DI, 12, true);
        // Label 12 keeps its earlier 1, and label 8, which never had a state, stays empty. This
        // differs from a label past the announced count, which is cleared.
        f.feed(testFrame(0x02, hex("020010FF")));
        QCOMPARE(f.di(7), QString("1"));
        QCOMPARE(f.di(12), QString("1"));
        QCOMPARE(f.di(8), QString());
    }

    // The first value goes to row 1, the second to row 2, both in column 2 and with three
    // decimals. Row 3 stays empty because 0002 announced two values.
    void analogValuesFillTheCalibrationGrid() {
        Fixture f;
        f.feed(testFrame(0x02, hex("030002") + singleLE(0.5f) + singleLE(-1.25f)));
        QCOMPARE(f.tables.aiCalib->text(1, 2), QString("0.500"));
        QCOMPARE(f.tables.aiCalib->text(2, 2), QString("-1.250"));
        QCOMPARE(f.tables.aiCalib->text(3, 2), QString());
    }

    void analogValuesBeyondTheGridOrTooManyAreSkipped() {
        Fixture f;
        QByteArray ten;
        for (int i = 1; i <= 10; ++i)
            ten += singleLE(float(i));
        // 0A announces ten values. The grid keeps its row count, so a value past the last row is
        // dropped and no row is added for it.
        f.feed(testFrame(0x02, hex("03000A") + ten));
        QCOMPARE(f.tables.aiCalib->rows(), kAiCalibRows);
        QCOMPARE(f.tables.aiCalib->text(8, 2), QString("8.000"));

        Fixture g;
        QByteArray many(65 * 4, '\0');
        // 0x41 is 65, and all 65 values are in the frame, so it is the count alone that makes the
        // handler skip the reply. Had it been accepted, row 1 would read 0.000.
        g.feed(testFrame(0x01, hex("030041") + many));
        QCOMPARE(g.tables.aiCalib->text(1, 2), QString());
        // A value that is not a number shows nothing.
        g.tables.aiCalib->setText(1, 2, "1.000");
        // 00 00 C0 7F is 0x7FC00000 with the low byte first, a quiet NaN. It empties the cell, so
        // the old 1.000 cannot pass for a current reading.
        g.feed(testFrame(0x02, hex("030001") + hex("0000C07F")));
        QCOMPARE(g.tables.aiCalib->text(1, 2), QString());
        // Values announced but not in the frame are not read.
        g.tables.aiCalib->setText(2, 2, "2.000");
        // Two values announced, one sent: row 1 takes the 3, row 2 keeps its 2.000.
        g.feed(testFrame(0x02, hex("030002") + singleLE(3.0f)));
        QCOMPARE(g.tables.aiCalib->text(1, 2), QString("3.000"));
        QCOMPARE(g.tables.aiCalib->text(2, 2), QString("2.000"));
    }

    // Sub-code 0F, output 2, state 01. Without a pulse field the count held for that output stays
    // at 4 and timer13 is not started. The echo does stop timer7 and enables the label again.
    void outputEchoWithoutPulse() {
        Fixture f;
        f.timer7.start(5000);
        f.labels.setEnabled(Bank::DO, 2, false);
        f.labels.setPulseLeft(2, 4);
        f.feed(testFrame(0x06, hex("0F0201")));
        QCOMPARE(f.dout(2), QString("1"));
        QCOMPARE(f.labels.label(Bank::DO, 2).color, QColor(0, 255, 0));
        QVERIFY(f.labels.label(Bank::DO, 2).enabled);
        QCOMPARE(f.labels.pulseLeft(2), 4);
        QVERIFY(!f.timer13.isActive());
        QVERIFY(!f.timer7.isActive());
    }

    void outputEchoWithPulseRestartsTheCountdown_data() {
        QTest::addColumn<int>("code");
        QTest::newRow("0x06") << 0x06;
        QTest::newRow("0x05") << 0x05;
    }
    void outputEchoWithPulseRestartsTheCountdown() {
        QFETCH(int, code);
        Fixture f;
        // Runs at another interval beforehand, so the check for 1000 proves that the echo sets the
        // interval anew and does not just leave a running timer alone.
        f.timer13.start(300);
        // The four bytes after the state are the pulse, high byte first: 0000000A is 10.
        f.feed(testFrame(std::uint8_t(code), hex("0F0201"
                                                 "0000000A")));
        QCOMPARE(f.labels.pulseLeft(2), 10);
        QVERIFY(f.timer13.isActive());
        QCOMPARE(f.timer13.interval(), 1000);
        QCOMPARE(f.dout(2), QString("1"));
    }

    // One timer13 serves the countdown of all outputs, so an off echo for output 5 halts output 2
    // as well. The count itself is reset for the echoed output alone: 5 goes from 3 to 0, while 2
    // keeps its 10.
    void offEchoStopsTheCountdownOfEveryOutput() {
        Fixture f;
        f.feed(testFrame(0x06, hex("0F0201"
                                   "0000000A")));
        f.labels.setPulseLeft(5, 3);
        f.feed(testFrame(0x06, hex("0F0500")));
        QCOMPARE(f.dout(5), QString("0"));
        QCOMPARE(f.labels.label(Bank::DO, 5).color, QColor(255, 0, 0));
        QCOMPARE(f.labels.pulseLeft(5), 0);
        QCOMPARE(f.labels.pulseLeft(2), 10);
        QVERIFY(!f.timer13.isActive());
    }

    void echoEdgeCases() {
        Fixture f;
        // An index without a label only answers the pending set.
        f.timer7.start(5000);
        f.feed(testFrame(0x06, hex("0F0901")));
        QVERIFY(!f.timer7.isActive());
        for (int i = 0; i < 8; ++i)
            QCOMPARE(f.dout(i), QString());
        // An analog-output echo changes nothing, not even Timer7.
        f.timer7.start(5000);
        f.feed(testFrame(0x06, hex("100001")));
        QVERIFY(f.timer7.isActive());
        QCOMPARE(f.dout(0), QString());
        // A pulse above the signed 32-bit range is not stored; the countdown restarts.
        f.labels.setPulseLeft(1, 6);
        // 0x80000000 is 2147483648, one more than a signed 32-bit integer can hold, so the count
        // stays at the 6 set above.
        f.feed(testFrame(0x06, hex("0F0101"
                                   "80000000")));
        QCOMPARE(f.labels.pulseLeft(1), 6);
        QVERIFY(f.timer13.isActive());
        // L other than 7 carries no pulse field even when bytes follow.
        f.timer13.stop();
        // The payload is 0F 01 01 plus three bytes, so L is 6. A fourth byte would complete a
        // pulse field and start timer13.
        f.feed(testFrame(0x06, hex("0F0101"
                                   "000000")));
        QVERIFY(!f.timer13.isActive());
        // An echo without its state byte still enables the label and answers the set.
        f.labels.setEnabled(Bank::DO, 3, false);
        f.timer7.start(5000);
        f.labels.setState(Bank::DO, 3, false);
        // With a two-byte payload this frame is exactly eight bytes, the shortest length that is
        // handled. The state set beforehand lets the caption check show that a missing state byte
        // is not read as on.
        f.feed(testFrame(0x06, hex("0F03")));
        QVERIFY(!f.timer7.isActive());
        QVERIFY(f.labels.label(Bank::DO, 3).enabled);
        QCOMPARE(f.dout(3), QString("0"));
    }

    // The number after chReply or chAck is the ChannelKind value, which does not follow the
    // sub-code: DO is sub-code 1 but kind 2, DI is sub-code 2 but kind 0. An empty branch means
    // that no hook may be called, as for 0x11, which is known as an acknowledgement but not as a
    // reply.
    void recordMessagesGoToTheirBranch_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("sub");
        QTest::addColumn<QString>("branch");
        QTest::newRow("DO reply") << 0x0A << 1 << "chReply 2";
        QTest::newRow("DI reply") << 0x0A << 2 << "chReply 0";
        QTest::newRow("AI reply") << 0x0A << 3 << "chReply 1";
        QTest::newRow("AO reply") << 0x0A << 4 << "chReply 3";
        QTest::newRow("DI ack") << 0x0B << 2 << "chAck 0";
        QTest::newRow("AO ack") << 0x0B << 4 << "chAck 3";
        QTest::newRow("settings reply") << 0x0A << 7 << "acqReply";
        QTest::newRow("settings ack") << 0x0B << 7 << "acqAck";
        QTest::newRow("device reply") << 0x0A << 6 << "exDevReply";
        QTest::newRow("device ack") << 0x0B << 6 << "exDevAck";
        QTest::newRow("phone reply") << 0x0A << 0x10 << "phoneTabReply";
        QTest::newRow("phone ack") << 0x0B << 0x10 << "phoneTabAck";
        QTest::newRow("phone clear ack") << 0x0B << 0x11 << "phoneTabClearAck";
        QTest::newRow("clear as a reply") << 0x0A << 0x11 << "";
        QTest::newRow("sub-code 5") << 0x0A << 5 << "";
        QTest::newRow("sub-code 0") << 0x0B << 0 << "";
        QTest::newRow("request code") << 0x8A << 2 << "";
    }
    void recordMessagesGoToTheirBranch() {
        QFETCH(int, code);
        QFETCH(int, sub);
        QFETCH(QString, branch);
        Fixture f;
        f.feed(recordFrame(std::uint8_t(code), std::uint8_t(sub), 4, 3, hex("A1B2C3")));
        // Comparing the whole list also catches a message that reaches a second branch.
        QCOMPARE(f.calls, branch.isEmpty() ? QStringList() : QStringList{branch});
        if (!branch.isEmpty()) {
            const RecordReply &r = f.replies[0];
            QCOMPARE(int(r.frameCode), code);
            QCOMPARE(int(r.subCode), sub);
            QCOMPARE(r.index, 4);
            QCOMPARE(r.n, 3);
            // frameLen covers the whole frame: three data bytes plus the ten around them.
            QCOMPARE(r.frameLen, 13);
            QCOMPARE(r.data, hex("A1B2C3"));
            QVERIFY(!r.tooLong());
        }
    }

    void recordLengthRules() {
        Fixture f;
        // A read reply shorter than its record is never passed on.
        f.feed(recordFrame(0x0A, 2, 0, 126, QByteArray(20, '\x11')));
        f.feed(recordFrame(0x0A, 7, 0, 12, QByteArray(11, '\x11')));
        QVERIFY(f.calls.isEmpty());
        // An empty record is passed on for the branch to give it its meaning.
        f.feed(recordFrame(0x0A, 2, 5, 0, {}));
        QCOMPARE(f.calls, QStringList{"chReply 0"});
        QCOMPARE(f.replies.last().n, 0);
        QVERIFY(f.replies.last().data.isEmpty());
        // A frame longer than n + 10 goes on, marked, for the branch's own rule.
        f.feed(recordFrame(0x0A, 7, 0, 8, QByteArray(12, '\x22')));
        QCOMPARE(f.calls.last(), QString("acqReply"));
        QVERIFY(f.replies.last().tooLong());
        QCOMPARE(f.replies.last().data, QByteArray(8, '\x22'));
        // An acknowledgement shorter than its n is passed on with the bytes it has.
        f.feed(recordFrame(0x0B, 0x10, 0, 162, hex("0102")));
        QCOMPARE(f.calls.last(), QString("phoneTabAck"));
        QCOMPARE(f.replies.last().n, 162);
        QCOMPARE(f.replies.last().data, hex("0102"));
        // Without the n bytes the frame carries no record message.
        const int before = int(f.calls.size());
        // The payload ends after sub-code and index, so there is no n to read and no hook is
        // called.
        f.feed(testFrame(0x0B, hex("0200")));
        QCOMPARE(f.calls.size(), before);
    }

    // Index 255 would come out as -1 if its byte were taken as a signed char. The marked first and
    // last bytes show that the record is neither shifted nor cut.
    void fullChannelRecordReachesTheBranchWhole() {
        Fixture f;
        QByteArray rec(126, '\0');
        rec[0] = 9;
        rec[125] = 0x7E;
        f.feed(recordFrame(0x0A, 2, 255, 126, rec));
        QCOMPARE(f.calls, QStringList{"chReply 0"});
        QCOMPARE(f.replies[0].index, 255);
        QCOMPARE(f.replies[0].data, rec);
    }

    void randomFramesNeverBreakTheHandler() {
        // The fixed seed gives the same frames on each run, so a failure can be repeated.
        QRandomGenerator rng(20240611);
        Tables tables;
        DigitalLabels labels;
        QTimer timer7, timer13;
        ReplyHandler handler(&tables, &labels, &timer7, &timer13);
        handler.setModFlags(2);
        // Branches that read every byte they are given, and decode channel records
        // into their tables the way the channel chain does.
        quint64 sum = 0;
        int branchCalls = 0, channelRecords = 0;
        // Captures by reference so that the hooks share one set of counters; they are called only
        // while this function runs.
        const auto touch = [&](const RecordReply &r) {
            ++branchCalls;
            for (char c : r.data)
                sum += std::uint8_t(c);
        };
        handler.hooks.chParamReply = [&](ChannelKind k, const RecordReply &r) {
            touch(r);
            // The length is counted here but does not guard the updates below, so the grid
            // functions are also given empty records and records of other lengths.
            if (r.n == ChannelCodec::kRecordLength[k])
                ++channelRecords;
            if (k == KindAI)
                GridAI_UpdateRange(*tables.aiCalib, handler.moduleType(), r.index + 1, r.data);
            if (k == KindAO)
                GridAO_UpdateRange(*tables.aoCalib, handler.moduleType(), r.index + 1, r.data);
            Grid1x_Update(*tables.channel[k], k, r.index + 1, r.data);
        };
        handler.hooks.chParamAck = [&](ChannelKind, const RecordReply &r) { touch(r); };
        for (auto *h : {&handler.hooks.acqReply, &handler.hooks.acqAck, &handler.hooks.exDevReply,
                        &handler.hooks.exDevAck, &handler.hooks.phoneTabReply,
                        &handler.hooks.phoneTabAck, &handler.hooks.phoneTabClearAck})
            *h = touch;

        static const std::uint8_t codes[] = {0x01, 0x02, 0x05, 0x06, 0x0A, 0x0B, 0x03, 0x8A};
        static const int recordLengths[] = {0, 8, 12, 76, 104, 105, 112, 126, 140, 162};
        LinkState linkState;
        Dispatcher dispatcher(&linkState);
        int framesDispatched = 0;
        // Counts the frames that come through the dispatcher apart from those handed to the
        // handler directly, so the end of the test can tell that this path was used.
        dispatcher.hooks().frame = [&](const QByteArray &frame, int len) {
            ++framesDispatched;
            handler.ReadBack_data_proc(frame, len);
        };
        static const int recordSubs[] = {1, 2, 3, 4, 6, 7, 0x10, 0x11};
        for (int round = 0; round < 10000; ++round) {
            std::uint8_t code;
            QByteArray payload;
            // About half of the rounds build a plausible record message, since purely random bytes
            // would seldom have a known sub-code and a fitting length at once.
            if (rng.bounded(2) == 0) {
                // A record message of a branch's sub-code whose length fits its n.
                code = rng.bounded(2) ? 0x0A : 0x0B;
                const int n =
                    rng.bounded(2) ? recordLengths[rng.bounded(10)] : int(rng.bounded(200));
                // Four header bytes, n data bytes and up to two surplus bytes, so that records
                // marked as too long occur as well.
                payload = QByteArray(4 + n + int(rng.bounded(3)), '\0');
                for (auto &b : payload)
                    b = char(rng.bounded(256));
                // The header is written after the random fill, which would otherwise overwrite it.
                payload[0] = char(recordSubs[rng.bounded(8)]);
                payload[1] = char(rng.bounded(3) == 0 ? rng.bounded(256) : rng.bounded(70));
                payload[2] = char(n >> 8);
                payload[3] = char(n & 0xFF);
            } else {
                // Anything: random code, sub-code, length, index and record length.
                code = rng.bounded(4) == 0 ? std::uint8_t(rng.bounded(256)) : codes[rng.bounded(8)];
                // About one round in five gets a payload of 0 to 7 bytes, to reach the short-frame
                // limits. The tests on L below keep the header writes inside such a payload.
                const int L = rng.bounded(5) == 0 ? int(rng.bounded(8)) : int(rng.bounded(300));
                payload = QByteArray(L, '\0');
                for (auto &b : payload)
                    b = char(rng.bounded(256));
                if (L > 0)
                    payload[0] = char(rng.bounded(3) == 0 ? rng.bounded(256) : rng.bounded(0x12));
                if (L > 1)
                    payload[1] = char(rng.bounded(3) == 0 ? rng.bounded(256) : rng.bounded(70));
                if (L > 2)
                    payload[2] = char(rng.bounded(3) == 0 ? rng.bounded(256) : rng.bounded(70));
                // n may go up to 65535 here although the payload has at most 299 bytes, so
                // announced and present lengths disagree widely.
                if (L > 3 && rng.bounded(2) == 0) {
                    const int n =
                        rng.bounded(2) ? recordLengths[rng.bounded(10)] : int(rng.bounded(65536));
                    payload[2] = char(n >> 8);
                    payload[3] = char(n & 0xFF);
                }
            }
            const QByteArray frame = testFrame(code, payload);
            const int len = int(frame.size());
            switch (rng.bounded(4)) {
            case 0: // exactly the frame, nothing after it
                handler.ReadBack_data_proc(frame, len);
                break;
            case 1: // fewer bytes than the length says
                // Keeps between 0 and len bytes while len still claims the whole frame, so the
                // handler has to respect the size of the buffer as well as the length argument.
                handler.ReadBack_data_proc(frame.left(rng.bounded(len + 1)), len);
                break;
            default: {
                // Through the receive dispatcher, after a stray byte and before the
                // start of a frame cut short.
                QByteArray packet = frame;
                if (rng.bounded(2))
                    packet.prepend(char(rng.bounded(256)));
                if (rng.bounded(2))
                    packet.append(hex("680A00"));
                dispatcher.DispatchReceived(packet);
                break;
            }
            }
        }
        // The run reached the branches, full channel records included.
        QVERIFY(branchCalls > 2000);
        QVERIFY(channelRecords > 10);
        // About 5000 of the 10000 rounds go through the dispatcher. The limit is lower because the
        // split is random and a stray byte can itself be 0x68, the frame start.
        QVERIFY(framesDispatched > 4000);

        // The tool still speaks afterwards.
        FakeFramePort port;
        // The request uses the tables and link state that the random frames went through; the
        // state reply after it goes to a new Fixture.
        AcqSettingsModel acq;
        RecordRequests req(port.transport(), &linkState, &tables, &acq);
        QVERIFY(req.readChParam(1, KindDI));
        QCOMPARE(port.sent.last(), hex("688A00020200318C"));
        Fixture f;
        f.feed(testFrame(0x02, hex("02000305")));
        QCOMPARE(f.di(2), QString("1"));
    }
};

QTEST_GUILESS_MAIN(TestReplyHandler)
#include "tst_replyhandler.moc"
