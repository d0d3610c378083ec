/*
 * Tests a ChannelTransfer that moves channel tables record by record, separately for each channel
 * kind. One fixture runs it over the receive path against a simulated unit and logs requests and
 * answers in order, which suits questions of sequence, pacing and resends. The other puts it on a
 * fake port and hands in replies directly, so a single reply's effect can be checked as soon as
 * the call returns. On a read, an empty record marks the end of the list; on a write, it is a
 * refusal. Table row 0 is a header, so the channel with index i sits in row i + 1.
 */
#include "receivepathrig.h"
#include "protocol/channeltransfer.h"

#include "link/linkstate.h"
#include "protocol/acqsettings.h"
#include "protocol/digitallabels.h"
#include "protocol/dispatcher.h"
#include "protocol/replyhandler.h"
#include "protocol/requests.h"

#include "fakeframeport.h"
#include "reference.h"
#include "simlink.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Indexed by ChannelKind, so the entries must keep the order of that enum. The literal event
// strings in the tests rely on these numbers: "req 1 0" is the request for the first DO channel.
constexpr std::uint8_t kSub[kChannelKinds] = {2, 3, 1, 4}; // DI, AI, DO, AO on the wire
constexpr int kReplyWaitMs = kLoadCeilingMs;
// A shortened time-out that is still well beyond a reply's time (300 ms of quiet after
// it), so that a loaded machine does not turn a late reply into a resend.
constexpr int kShortTimeoutMs = 1500;
// Taken off lower time bounds only: with a time-out of 5000 ms, a resend measured at 4980 ms still
// passes.
constexpr int kEarlyMs = 20; // clock rounding

// A channel record whose first byte (the filter time or power-on mode) tells it apart.
QByteArray record(ChannelKind k, int tag) {
    // Zero-filled to the length of the kind. DO and AO records stay all zero whatever the tag, so
    // tests that must tell channels apart by content have to use DI or AI.
    QByteArray r(ChannelCodec::kRecordLength[k], '\0');
    if (k == KindDI || k == KindAI)
        r[0] = char(tag);
    return r;
}

// Fills rows 1..n of a DI table with cells that encode.
void fillDiRows(GridModel &g, int n) {
    // One row more than n, because row 0 is the header. The name goes into column 1 and the seven
    // cells into columns 2 to 8; column 2 holds the row number, so no two rows encode alike.
    g.setRows(n + 1);
    for (int r = 1; r <= n; ++r) {
        g.setText(r, 1, QStringLiteral("CH%1").arg(r));
        const QStringList cells{QString::number(r), "1", "60", "高", "0", "60", ""};
        for (int c = 0; c < cells.size(); ++c)
            g.setText(r, c + 2, cells[c]);
    }
}

// The transfer on the tool's receive path against a simulated unit. Events of both sides
// are logged in order: "req <sub> <index>" when the unit gets a request, "rep <index>"
// and "ack <index>" when the tool handles an answer.
struct Rig : ReceivePathRig {
    // The pointers refer to members of the base, which is fully constructed before this member is
    // initialised.
    ChannelTransfer transfer{&req, &tables, &state};
    QStringList events;
    QStringList notices;
    int pagesEnabled = 0;
    int chainEnded = 0;

    // The hooks and the connection capture this, so a Rig has to stay at the address where it was
    // constructed.
    Rig() {
        // Logged before the reply is passed on, because handling it may send the next request. The
        // other order could put that request ahead of the reply that caused it.
        handler.hooks.chParamReply = [this](ChannelKind k, const RecordReply &r) {
            events << QStringLiteral("rep %1 %2").arg(kSub[k]).arg(r.index);
            transfer.chParamReply(k, r);
        };
        handler.hooks.chParamAck = [this](ChannelKind k, const RecordReply &r) {
            events << QStringLiteral("ack %1 %2").arg(kSub[k]).arg(r.index);
            transfer.chParamAck(k, r);
        };
        QObject::connect(&sim.unit, &SimUnit::requestReceived, [this](const QByteArray &f) {
            // The size check protects the reads of bytes 4 and 5, the sub code and the zero-based
            // channel index. Frames that are shorter or start with another byte are left out of
            // the log.
            if (f.size() > 5 && f[0] == char(0x68))
                events << QStringLiteral("req %1 %2").arg(int(f[4])).arg(int(f[5]));
        });
        transfer.notice = [this](const QString &t) { notices << t; };
        transfer.enablePages = [this] { ++pagesEnabled; };
        transfer.readAllChainEnded = [this] { ++chainEnded; };
    }

    // Channel i gets tag i + 1, so after a DI read the filter time in row r is r itself. A read
    // asks for one index more than is stored here and ends on the answer to that.
    void store(ChannelKind k, int channels) {
        for (int i = 0; i < channels; ++i)
            sim.unit.setRecord(kSub[k], std::uint8_t(i), record(k, i + 1));
    }
    // Idle is reached by a finished transfer and by one that gave up alike, so callers look at the
    // notices or the events to tell which it was.
    bool waitIdle(ChannelKind k, int ms = kReplyWaitMs) {
        return sim.unit.waitFor([&] { return transfer.op(k) == ChannelTransfer::Op::Idle; }, ms);
    }
    // Requests of one kind the unit received, as "sub index".
    QStringList requestsOf(ChannelKind k) const {
        // A resend is an entry of its own, so counting equal strings gives the number of times a
        // channel was asked for.
        QStringList out;
        for (const QString &e : events)
            if (e.startsWith(QStringLiteral("req %1 ").arg(kSub[k])))
                out << e;
        return out;
    }
};

// The transfer on a fake port: replies are handed in directly.
struct Direct {
    // Declaration order matters from here on: req is built from the port's transport and the
    // addresses of state, tables and acq, and transfer from the address of req. Members are
    // initialised in this order and destroyed in reverse.
    FakeFramePort port;
    LinkState state;
    Tables tables;
    AcqSettingsModel acq;
    RecordRequests req{port.transport(), &state, &tables, &acq};
    ChannelTransfer transfer{&req, &tables, &state};
    QStringList notices;

    Direct() {
        transfer.notice = [this](const QString &t) { notices << t; };
    }

    // Builds a consistent reply: the frame length is the record length plus 10, so 126 bytes of
    // data give 136. Tests that need a mismatch change frameLen afterwards.
    static RecordReply reply(std::uint8_t code, ChannelKind k, int index, int n) {
        RecordReply r;
        r.frameCode = code;
        r.subCode = kSub[k];
        r.index = index;
        r.n = n;
        r.frameLen = n + 10;
        r.data = QByteArray(n, '\0');
        return r;
    }
    // Code 0x0A answers a read and 0x0B, used by ack below, answers a write. Neither call needs
    // the event loop to run, so results can be checked on the next line.
    void answer(ChannelKind k, int index, int n) {
        transfer.chParamReply(k, reply(0x0A, k, index, n));
    }
    void ack(ChannelKind k, int index, int n) { transfer.chParamAck(k, reply(0x0B, k, index, n)); }
    // Channel number of the last frame sent (index + 1), 0 when none.
    int lastChannel() const {
        // The cast to an unsigned byte keeps high indexes positive where char is signed: index 255
        // gives channel 256, not 0. The empty check is needed because last() must not be called on
        // an empty list.
        return port.sent.isEmpty() ? 0 : std::uint8_t(port.sent.last().at(5)) + 1;
    }
};

} // namespace

// QTest runs each private slot as a test; one ending in _data supplies the rows for the slot of
// the same name without the suffix. Tests build their own Rig or Direct, so no transfer state
// passes from one to the next.
class TestChannelTransfer : public QObject {
    Q_OBJECT
private slots:
    void readAsksForEachChannelOnlyAfterTheReplyBefore() {
        Rig rig;
        QVERIFY(rig.sim.open());
        rig.store(KindDI, 3);
        GridModel &di = *rig.tables.channel[KindDI];
        di.setRows(6); // left from before: the read empties the table first

        QVERIFY(rig.transfer.startRead(KindDI));
        QVERIFY(rig.transfer.reading(KindDI));
        // Checked before anything waits for the unit, so the old rows must be dropped by startRead
        // itself and not by the first reply.
        QCOMPARE(di.rows(), 1);
        QVERIFY(rig.waitIdle(KindDI));
        // Strict alternation shows that no request overtakes a reply. Three channels are stored,
        // yet four are asked for: the answer to index 3 ends the list and adds no row.
        const QStringList expected{"req 2 0", "rep 2 0", "req 2 1", "rep 2 1",
                                   "req 2 2", "rep 2 2", "req 2 3", "rep 2 3"};
        QCOMPARE(rig.events, expected);
        QCOMPARE(di.rows(), 4);
        for (int r = 1; r <= 3; ++r) {
            QCOMPARE(di.text(r, 1), QStringLiteral("CH%1").arg(r));
            QCOMPARE(di.text(r, 2), QString::number(r)); // filter time of channel r
        }
        QCOMPARE(di.row(), 3); // the last row read is current
        QVERIFY(rig.notices.isEmpty());
        QCOMPARE(rig.pagesEnabled, 1);
        QVERIFY(!rig.transfer.replyTimeout(KindDI)->isActive());
    }

    void silentUnitIsAskedFourTimesFiveSecondsApartThenTheReadStops() {
        constexpr int kTimeoutMs = 5000;
        // The start of the request for DI index 0: the last two bytes are sub code 2 and index 0,
        // the same bytes 4 and 5 that the event log shows.
        const QByteArray firstChannel = QByteArray::fromHex("688A00020200");
        Rig rig;
        QVERIFY(rig.sim.open());
        rig.sim.unit.setFailure(SimUnit::Failure::Silence);
        QList<qint64> sentAt;
        QElapsedTimer clock;
        QObject::connect(&rig.sim.unit, &SimUnit::requestReceived,
                         [&](const QByteArray &) { sentAt << clock.elapsed(); });
        QSignalSpy stopped(&rig.transfer, &ChannelTransfer::stopped);
        qint64 stoppedAt = -1;
        QObject::connect(&rig.transfer, &ChannelTransfer::stopped,
                         [&] { stoppedAt = clock.elapsed(); });
        // Started directly before the read, so the first request lies near 0 and the later times
        // can be compared with multiples of the time-out.
        clock.start();
        QVERIFY(rig.transfer.startRead(KindDI));
        // References at the pace of the time-out, started with the first request: by
        // reference k the request has gone k + 2 times; by the fourth the read has stopped.
        QByteArray written;
        // Running totals, as the bytes are gathered in one buffer and counted afresh at each tick.
        // The request goes out at 0 s and again at about 5, 10 and 15 s, which gives 2, 3 and 4;
        // at 20 s the read stops instead of sending, so the count stays 4.
        QList<int> sentAtTick;
        bool readingAtEnd = true;
        ReferenceTicks ticks;
        ticks.start(kTimeoutMs, kTimeoutMs, 4, [&](int k) {
            written += rig.sim.link.takeWritten();
            sentAtTick << int(written.count(firstChannel));
            if (k == 3)
                readingAtEnd = rig.transfer.reading(KindDI);
        });
        QTRY_VERIFY_WITH_TIMEOUT(ticks.done(), 4 * kTimeoutMs + kLoadCeilingMs);

        const QStringList expected(4, QStringLiteral("req 2 0"));
        QCOMPARE(rig.events, expected);
        QCOMPARE(sentAt.size(), 4);
        // Never late.
        QCOMPARE(sentAtTick, (QList<int>{2, 3, 4, 4}));
        QVERIFY(!readingAtEnd);
        // Never early: request k not before k time-outs, the stop not before four.
        for (int k = 0; k < 4; ++k)
            QVERIFY2(sentAt[k] >= kTimeoutMs * k - kEarlyMs,
                     qPrintable(QString::number(sentAt[k])));
        // The bound works out at 19980 ms. If the signal never came, stoppedAt is still -1 and the
        // check fails as well.
        QVERIFY2(stoppedAt >= 4 * kTimeoutMs - kEarlyMs, qPrintable(QString::number(stoppedAt)));
        QCOMPARE(stopped.count(), 1);
        QVERIFY(!rig.transfer.reading(KindDI));
        QCOMPARE(rig.notices.size(), 1);
        QVERIFY(rig.notices[0].contains(QStringLiteral("开关量输入 CH1")));
        QCOMPARE(rig.pagesEnabled, 0); // a time-out is no end of the list
    }

    // Five requests go unanswered in this read, more than one channel could survive, since four
    // unanswered requests stop a read. It completes only because each answer resets the count:
    // channel 1 is asked 2 + 1 times and channel 2, at the very limit, 3 + 1 times.
    void answerAfterResendsStartsTheCountAgain() {
        Rig rig;
        QVERIFY(rig.sim.open());
        rig.transfer.setTimeoutMs(kShortTimeoutMs);
        rig.store(KindDI, 2);
        // The unit misses channel 1 twice and channel 2 three times.
        QMap<int, int> silentLeft{{0, 2}, {1, 3}};
        rig.sim.unit.setFrameRule(0x8A, [&](const QByteArray &f) -> QByteArray {
            const int index = f[5];
            // value() yields 0 for an index not in the map, so the request for index 2 is answered
            // at once and ends the list.
            if (silentLeft.value(index) > 0) {
                --silentLeft[index];
                return {};
            }
            return SimUnit::recordReply(0x0A, 2, std::uint8_t(index),
                                        rig.sim.unit.record(2, std::uint8_t(index)));
        });
        QVERIFY(rig.transfer.startRead(KindDI));
        // Allows for the five time-outs spent on missed requests, 7500 ms, on top of the usual
        // wait.
        QVERIFY(rig.waitIdle(KindDI, 5 * kShortTimeoutMs + kReplyWaitMs));
        QCOMPARE(rig.requestsOf(KindDI).count(QStringLiteral("req 2 0")), 3);
        QCOMPARE(rig.requestsOf(KindDI).count(QStringLiteral("req 2 1")), 4);
        QCOMPARE(rig.requestsOf(KindDI).count(QStringLiteral("req 2 2")), 1);
        QCOMPARE(rig.tables.channel[KindDI]->rows(), 3);
        QVERIFY(rig.notices.isEmpty());
    }

    // Two reads overlap, so time-outs, resend counts and the end of a read have to be kept for
    // each kind. With shared ones, the DI replies could keep the AO read alive or the AO time-out
    // could resend a DI request.
    void kindsTimeOutOnTheirOwn() {
        Rig rig;
        QVERIFY(rig.sim.open());
        rig.transfer.setTimeoutMs(kShortTimeoutMs);
        rig.store(KindDI, 2);
        // AO requests go unanswered; DI is served from the store.
        rig.sim.unit.setFrameRule(0x8A, [&](const QByteArray &f) -> QByteArray {
            // An empty result from the rule means that the unit sends no answer.
            if (f[4] != 2)
                return {};
            return SimUnit::recordReply(0x0A, 2, std::uint8_t(f[5]),
                                        rig.sim.unit.record(2, std::uint8_t(f[5])));
        });
        QVERIFY(rig.transfer.startRead(KindAO));
        QVERIFY(rig.transfer.startRead(KindDI));
        QVERIFY(rig.waitIdle(KindDI));
        QVERIFY(rig.transfer.reading(KindAO)); // the DI end leaves AO running
        QVERIFY(rig.waitIdle(KindAO, 4 * kShortTimeoutMs + kReplyWaitMs));
        QCOMPARE(rig.requestsOf(KindAO), QStringList(4, QStringLiteral("req 4 0")));
        QCOMPARE(rig.requestsOf(KindDI),
                 (QStringList{"req 2 0", "req 2 1", "req 2 2"})); // never resent as AO or DI
        QCOMPARE(rig.tables.channel[KindDI]->rows(), 3);
        QCOMPARE(rig.notices.size(), 1);
        QVERIFY(rig.notices[0].contains(QStringLiteral("模拟量输出 CH1")));
    }

    // The sequence runs DI, DO, AI, AO, which is neither the order of the enum nor that of the sub
    // codes. Kinds without channels still cost one request, because only its answer shows that the
    // list is empty.
    void readAllGoesOnKindAfterKindAndHandsOver() {
        Rig rig;
        QVERIFY(rig.sim.open());
        rig.state.setReadAllMode(1);
        rig.store(KindDI, 1);
        rig.store(KindAO, 1);
        QVERIFY(rig.transfer.startReadAllFrom(KindDI));
        // Waiting for a single kind to go idle would not do here: DI is already idle while the
        // later kinds are still being read.
        QVERIFY(rig.sim.unit.waitFor([&] { return rig.chainEnded > 0; }, kReplyWaitMs));
        QStringList requests;
        for (const QString &e : rig.events)
            if (e.startsWith(QLatin1String("req")))
                requests << e;
        // DI 1, end; DO end; AI end; AO 1, end.
        const QStringList expected{"req 2 0", "req 2 1", "req 1 0",
                                   "req 3 0", "req 4 0", "req 4 1"};
        QCOMPARE(requests, expected);
        QCOMPARE(rig.chainEnded, 1);
        QCOMPARE(rig.state.progressPos(), 0);
        QCOMPARE(rig.state.progressTotal(), 1);
        QCOMPARE(rig.state.progressText(), QStringLiteral("获取通讯参数"));
        // Unlike the end of a single read, the end of the chain does not enable the pages; it
        // reports through readAllChainEnded instead.
        QCOMPARE(rig.pagesEnabled, 0);
        for (int k = 0; k < kChannelKinds; ++k)
            QVERIFY(!rig.transfer.reading(ChannelKind(k)));
        QCOMPARE(rig.tables.channel[KindAO]->rows(), 2);
    }

    // In the read-all sequence the end of a list starts the next kind with the progress
    // at its first channel and the kind's table limit as the total.
    void handOverStartsTheNextKindAtItsFirstChannel_data() {
        QTest::addColumn<int>("ended");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("total");
        QTest::newRow("DI to DO") << int(KindDI) << int(KindDO) << 256;
        QTest::newRow("DO to AI") << int(KindDO) << int(KindAI) << 64;
        QTest::newRow("AI to AO") << int(KindAI) << int(KindAO) << 64;
    }
    void handOverStartsTheNextKindAtItsFirstChannel() {
        QFETCH(int, ended);
        QFETCH(int, next);
        QFETCH(int, total);
        Direct d;
        d.state.setReadAllMode(1);
        // Differs from every total in the data rows, so the check below cannot pass on a value
        // left over from before.
        d.state.setProgressTotal(3);
        QVERIFY(d.transfer.startRead(ChannelKind(ended)));
        // An empty record at index 0 ends the list before it has any channel. The hand-over
        // happens within this call, so the next kind is already being read on the following line.
        d.answer(ChannelKind(ended), 0, 0);
        QVERIFY(d.transfer.reading(ChannelKind(next)));
        QCOMPARE(d.lastChannel(), 1);
        QCOMPARE(d.state.progressPos(), 1);
        QCOMPARE(d.state.progressTotal(), total);
        QCOMPARE(d.state.progressText(), ChannelCodec::kindName(ChannelKind(next)));
    }

    // Replies can still arrive after the user has stopped. They may fill rows but must not restart
    // the sequence, or a stopped read-all would carry on by itself with the next kind.
    void endOfListHandsOverOnlyWhileReading() {
        Direct d;
        QStringList halts;
        d.transfer.readAllHalted = [&](const QString &what) { halts << what; };
        d.state.setReadAllMode(1);
        QVERIFY(d.transfer.startRead(KindDI));
        d.answer(KindDI, 0, 126);
        d.transfer.readToggle(KindDI); // the user stops: the sequence halts there
        // Channel 1 has been answered and channel 2 asked for, so the halt names channel 2, the
        // one outstanding.
        QCOMPARE(halts, QStringList{"开关量输入 CH2 已停止"});
        // Drops the requests sent before the stop, so that whatever is found below was caused by
        // the late replies.
        d.port.sent.clear();
        d.answer(KindDI, 1, 126); // late: fills its row, asks for nothing
        d.answer(KindDI, 2, 0);   // late end of the list: no hand-over to DO
        QCOMPARE(d.tables.channel[KindDI]->rows(), 3);
        QVERIFY(d.port.sent.isEmpty());
        QVERIFY(!d.transfer.reading(KindDO));
    }

    // The total for DO comes from chCount, and the end of the list moves the position up to it
    // although only one of the 7 channels arrived. AO has a count of 0 and an empty list; it ends
    // at position 0 of 1, not with a total of 0. Both ends enable the pages.
    void progressAtTheEndOfAListOutsideReadAll() {
        Direct d;
        int enabled = 0;
        d.transfer.enablePages = [&] { ++enabled; };
        d.transfer.chCount = [](ChannelKind k) { return k == KindDO ? 7 : 0; };
        QVERIFY(d.transfer.startRead(KindDO));
        d.answer(KindDO, 0, 105);
        QCOMPARE(d.state.progressTotal(), 7);
        d.answer(KindDO, 1, 0);
        QCOMPARE(d.state.progressPos(), 7); // ProgressPos = ProgressTotal
        QVERIFY(d.transfer.startRead(KindAO));
        d.answer(KindAO, 0, 0);
        QCOMPARE(d.state.progressPos(), 0);
        QCOMPARE(d.state.progressTotal(), 1);
        QCOMPARE(enabled, 2);
    }

    // A record of the wrong length, or in a frame whose length does not fit it, is ignored: no
    // row, no request, and the read keeps waiting. An index beyond the table ends the read without
    // a row, while the last valid index does both: AI index 63 fills row 64 and then ends it.
    void replyLengths_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("frameExtra"); // frame length beyond n + 10
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("ends");
        QTest::newRow("DI 126") << int(KindDI) << 0 << 126 << 0 << true << false;
        QTest::newRow("DI 130") << int(KindDI) << 0 << 130 << 0 << true << false;
        QTest::newRow("DI 125") << int(KindDI) << 0 << 125 << 0 << false << false;
        QTest::newRow("DI frame too long") << int(KindDI) << 0 << 126 << 1 << false << false;
        QTest::newRow("AI 140") << int(KindAI) << 0 << 140 << 0 << true << false;
        QTest::newRow("AI 141") << int(KindAI) << 0 << 141 << 0 << false << false;
        QTest::newRow("DO 104") << int(KindDO) << 0 << 104 << 0 << false << false;
        QTest::newRow("AO 76") << int(KindAO) << 0 << 76 << 0 << true << false;
        QTest::newRow("AI index 64") << int(KindAI) << 64 << 140 << 0 << false << true;
        QTest::newRow("AO index 64") << int(KindAO) << 64 << 76 << 0 << false << true;
        QTest::newRow("AI channel 64") << int(KindAI) << 63 << 140 << 0 << true << true;
        QTest::newRow("DO channel 256") << int(KindDO) << 255 << 105 << 0 << true << true;
        QTest::newRow("DI empty record") << int(KindDI) << 3 << 0 << 0 << false << true;
    }
    void replyLengths() {
        QFETCH(int, kind);
        QFETCH(int, index);
        QFETCH(int, n);
        QFETCH(int, frameExtra);
        QFETCH(bool, taken);
        QFETCH(bool, ends);
        const auto k = ChannelKind(kind);
        Direct d;
        QVERIFY(d.transfer.startRead(k));
        // Removes the request for channel 1 that startRead sent, so the count below covers only
        // what the reply triggers.
        d.port.sent.clear();
        RecordReply r = Direct::reply(0x0A, k, index, n);
        r.frameLen += frameExtra;
        d.transfer.chParamReply(k, r);
        GridModel &g = *d.tables.channel[k];
        // The row count is tested first, so text() is not asked for a row the table lacks. The row
        // follows from the reply's own index: index 255 lands in row 256 although channel 1 is the
        // one outstanding.
        QCOMPARE(g.rows() > index + 1 &&
                     g.text(index + 1, 1) == QStringLiteral("CH%1").arg(index + 1),
                 taken);
        QCOMPARE(d.transfer.reading(k), !ends);
        // A record taken asks for the next channel unless the table is full.
        QCOMPARE(d.port.sent.size(), taken && !ends ? 1 : 0);
        if (taken && !ends) {
            // The reply's index is zero-based and channels count from 1, so index 0 leads to a
            // request for channel 2.
            QCOMPARE(d.lastChannel(), index + 2);
            QCOMPARE(d.transfer.outstandingChannel(k), index + 2);
        }
        QVERIFY(d.notices.isEmpty());
    }

    void writeSendsEachRowOnlyAfterTheAcknowledgementBefore() {
        Rig rig;
        QVERIFY(rig.sim.open());
        GridModel &di = *rig.tables.channel[KindDI];
        fillDiRows(di, 4);
        QList<QByteArray> frames;
        QObject::connect(&rig.sim.unit, &SimUnit::requestReceived,
                         [&](const QByteArray &f) { frames << f; });
        QVERIFY(rig.transfer.startWrite(KindDI));
        QVERIFY(rig.transfer.writing(KindDI));
        QVERIFY(rig.waitIdle(KindDI));
        // Four rows make exactly four requests. A write knows its length from the table and,
        // unlike a read, sends nothing extra to find the end.
        const QStringList expected{"req 2 0", "ack 2 0", "req 2 1", "ack 2 1",
                                   "req 2 2", "ack 2 2", "req 2 3", "ack 2 3"};
        QCOMPARE(rig.events, expected);
        QCOMPARE(frames.size(), 4);
        for (int i = 0; i < 4; ++i) {
            // The 126 bytes of a DI record with 6 bytes before and 2 after it.
            QCOMPARE(frames[i].size(), 134);
            QCOMPARE(rig.sim.unit.record(2, std::uint8_t(i)),
                     *ChannelCodec::encodeRow(KindDI, di, i + 1));
        }
        QVERIFY(rig.notices.isEmpty());
        QVERIFY(!rig.transfer.replyTimeout(KindDI)->isActive());
    }

    // Each row sent restarts the time-out: a table whose write takes longer than one
    // time-out in all is written to the end while every row is acknowledged in time.
    void writeLongerThanOneTimeOutGoesOnWhileRowsAreAcknowledged() {
        Rig rig;
        QVERIFY(rig.sim.open());
        constexpr int kTimeoutMs = kShortTimeoutMs;
        // 8 rows at 300 ms or more come to at least 2400 ms, well past the time-out of 1500 ms.
        // Fewer rows could finish within one time-out and prove nothing.
        constexpr int kRows = 8; // each row takes the 300 ms quiet time at least
        rig.transfer.setTimeoutMs(kTimeoutMs);
        fillDiRows(*rig.tables.channel[KindDI], kRows);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(rig.transfer.startWrite(KindDI));
        QVERIFY(rig.waitIdle(KindDI));
        // Guards the premise of the test: the write really did outlast a single time-out.
        QVERIFY2(clock.elapsed() > kTimeoutMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(rig.requestsOf(KindDI).size(), kRows);
        // One request and one acknowledgement for each row, 16 events in all, so no row was sent
        // twice.
        QCOMPARE(rig.events.count(), 2 * kRows);
        QVERIFY2(rig.notices.isEmpty(), qPrintable(rig.notices.join('\n')));
    }

    void refusalEndsTheWriteAtOnceAndIsShown() {
        Rig rig;
        QVERIFY(rig.sim.open());
        fillDiRows(*rig.tables.channel[KindDI], 4);
        int writes = 0;
        // Accepted rows get their own record echoed back: mid() skips the 6 bytes in front and
        // leaves off the 2 at the end, so a frame of 134 bytes returns 126.
        rig.sim.unit.setFrameRule(0x8B, [&](const QByteArray &f) {
            // The second row is refused: n = 0.
            const QByteArray rec = ++writes == 2 ? QByteArray() : f.mid(6, f.size() - 8);
            return SimUnit::recordReply(0x0B, std::uint8_t(f[4]), std::uint8_t(f[5]), rec);
        });
        QVERIFY(rig.transfer.startWrite(KindDI));
        QVERIFY(rig.waitIdle(KindDI));
        QCOMPARE(rig.requestsOf(KindDI), (QStringList{"req 2 0", "req 2 1"}));
        QCOMPARE(rig.notices.size(), 1);
        QVERIFY(rig.notices[0].contains(QStringLiteral("开关量输入 CH2")));
        QVERIFY(rig.notices[0].contains(QStringLiteral("拒绝")));
        // Longer than the 300 ms of quiet kept after a reply, so a third row that was merely
        // delayed would show up in the count below.
        QVERIFY(passTime(400));
        QCOMPARE(rig.requestsOf(KindDI).size(), 2);
    }

    // The length must be that of the kind being written. A DI write ignores 105, the length of a
    // DO record, and a DO write ignores 126.
    void acknowledgementNeedsTheRecordLength_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("next");
        QTest::newRow("DI 126") << int(KindDI) << 126 << true;
        QTest::newRow("DI 125") << int(KindDI) << 125 << false;
        QTest::newRow("DI 105") << int(KindDI) << 105 << false;
        QTest::newRow("DO 105") << int(KindDO) << 105 << true;
        QTest::newRow("DO 126") << int(KindDO) << 126 << false;
        QTest::newRow("AO 76") << int(KindAO) << 76 << true;
    }
    void acknowledgementNeedsTheRecordLength() {
        QFETCH(int, kind);
        QFETCH(int, n);
        QFETCH(bool, next);
        const auto k = ChannelKind(kind);
        Direct d;
        GridModel &g = *d.tables.channel[k];
        // The header and two rows: a second row has to exist, or an accepted acknowledgement would
        // end the write instead of sending another frame.
        g.setRows(3);
        for (int r = 1; r < 3; ++r)
            g.setText(r, 1, QStringLiteral("CH%1").arg(r));
        QVERIFY(d.transfer.startWrite(k));
        QCOMPARE(d.port.sent.size(), 1);
        d.ack(k, 0, n);
        QCOMPARE(d.port.sent.size(), next ? 2 : 1);
        QVERIFY(d.transfer.writing(k)); // an ignored acknowledgement leaves it running
        QCOMPARE(d.lastChannel(), next ? 2 : 1);
    }

    // All three cases fail on row 2, after row 1 has been acknowledged, so the notice must name
    // the row that failed and not the first or the last.
    void writeEndsEarly_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("says");
        QTest::newRow("time-out") << "timeout" << 2 << "无应答";
        QTest::newRow("refused") << "refused" << 2 << "拒绝";
        QTest::newRow("text too long") << "unencodable" << 2 << "短信内容超过24个字";
    }
    void writeEndsEarly() {
        QFETCH(QString, how);
        QFETCH(int, channel);
        QFETCH(QString, says);
        Direct d;
        d.transfer.setTimeoutMs(50);
        GridModel &di = *d.tables.channel[KindDI];
        fillDiRows(di, 3);
        // Column 5 takes the text, and 25 characters are one over the limit of 24. Row 2 is
        // encoded only when its turn comes, so row 1 has already gone out by then.
        if (how == "unencodable")
            di.setText(2, 5, QString(25, QChar(u'长')));
        QVERIFY(d.transfer.startWrite(KindDI));
        // Sends row 2, or ends the write on the spot if that row cannot be encoded, which is why
        // that case needs no step of its own below.
        d.ack(KindDI, 0, 126);
        if (how == "timeout")
            QTRY_VERIFY_WITH_TIMEOUT(!d.transfer.writing(KindDI), kReplyWaitMs);
        else if (how == "refused")
            d.ack(KindDI, 1, 0);
        QVERIFY(!d.transfer.writing(KindDI));
        // Two frames in the time-out case mean that row 2 went out once: a write gives up after a
        // single time-out, where a read would ask again.
        QCOMPARE(d.port.sent.size(), how == "unencodable" ? 1 : 2);
        QCOMPARE(d.notices.size(), 1);
        QVERIFY2(d.notices[0].contains(QStringLiteral("开关量输入 CH%1").arg(channel)),
                 qPrintable(d.notices[0]));
        QVERIFY2(d.notices[0].contains(says), qPrintable(d.notices[0]));
        QVERIFY(!d.transfer.replyTimeout(KindDI)->isActive());
    }

    void togglesStartAndStop() {
        Direct d;
        QSignalSpy stopped(&d.transfer, &ChannelTransfer::stopped);
        // Write with no channel does nothing, with the port closed too.
        d.port.open = false;
        // The empty table is noticed before the port is looked at, hence no connect dialog.
        d.transfer.writeToggle(KindAI);
        QCOMPARE(d.transfer.op(KindAI), ChannelTransfer::Op::Idle);
        QCOMPARE(d.port.dialogs, 0);
        // Read with the port closed asks for the connect dialog and changes nothing.
        d.tables.channel[KindAI]->setRows(3);
        d.transfer.readToggle(KindAI);
        QCOMPARE(d.port.dialogs, 1);
        QCOMPARE(d.tables.channel[KindAI]->rows(), 3);
        QCOMPARE(d.transfer.op(KindAI), ChannelTransfer::Op::Idle);
        // The table now has rows, so the write gets as far as the closed port and asks for the
        // dialog.
        d.transfer.writeToggle(KindAI);
        QCOMPARE(d.port.dialogs, 2);
        QCOMPARE(d.transfer.op(KindAI), ChannelTransfer::Op::Idle);

        d.port.open = true;
        d.transfer.writeToggle(KindAI);
        QVERIFY(d.transfer.writing(KindAI));
        d.transfer.readToggle(KindAI); // disabled while writing
        QVERIFY(d.transfer.writing(KindAI));
        d.transfer.writeToggle(KindAI);
        QCOMPARE(d.transfer.op(KindAI), ChannelTransfer::Op::Idle);
        // Only the stop of a running write has been signalled; the starts that failed on the
        // closed port emitted nothing.
        QCOMPARE(stopped.count(), 1);

        d.transfer.readToggle(KindAI);
        QVERIFY(d.transfer.reading(KindAI));
        QCOMPARE(d.tables.channel[KindAI]->rows(), 1);
        d.answer(KindAI, 0, 140);
        d.transfer.writeToggle(KindAI); // disabled while reading
        QVERIFY(d.transfer.reading(KindAI));
        d.transfer.readToggle(KindAI);
        QCOMPARE(d.transfer.op(KindAI), ChannelTransfer::Op::Idle);
        QCOMPARE(d.tables.channel[KindAI]->rows(), 2); // rows read so far stay
        QVERIFY(d.notices.isEmpty());                  // the user's stop says nothing
        QCOMPARE(stopped.count(), 2);
    }
};

// Runs the tests under a QCoreApplication, which gives the timers an event loop without needing a
// display. The moc include after it is required because the class with Q_OBJECT is defined in a
// source file.
QTEST_GUILESS_MAIN(TestChannelTransfer)
#include "tst_channeltransfer.moc"
