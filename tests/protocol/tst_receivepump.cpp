// The receive path end to end: simulated unit -> pseudo-terminal -> serial link with
// its 300 ms pump -> dispatcher -> frame hand-over.

#include "link/linkstate.h"
#include "protocol/dispatcher.h"
#include "protocol/frames.h"
#include "simlink.h"
#include "reference.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

// A string literal passed as rec ends at its first zero byte. Records with zeros have to be built
// with an explicit size.
QByteArray readReply(std::uint8_t sub, std::uint8_t index, const QByteArray &rec) {
    return SimUnit::recordReply(0x0A, sub, index, rec);
}

} // namespace

class TestReceivePump : public QObject {
    Q_OBJECT

    struct Rig {
        SimLink sim;
        LinkState state;
        // Keeps a pointer to state, so state has to be declared before it.
        Dispatcher dispatcher{&state};
        QList<QByteArray> frames;
        int packets = 0;
        Rig() {
            QObject::connect(&sim.link, &SerialLink::packetReceived, &dispatcher,
                             [this](const QByteArray &p) {
                                 // Counts what the pump delivers, with or without a valid frame in
                                 // it, so tests can tell a dropped frame from a missing packet.
                                 ++packets;
                                 dispatcher.DispatchReceived(p);
                             });
            // Only the first len bytes belong to the frame; left() takes them as a copy that
            // outlives the call.
            dispatcher.hooks().frame = [this](const QByteArray &f, int len) {
                frames << f.left(len);
            };
        }
        // Waits until `n` packets were dispatched and then one more quiet period.
        bool settle(int n) {
            // n is the total since the rig was made, not the number of new packets. The quiet
            // period after it runs even if the wait failed, so one packet too many still shows up
            // in the count.
            const bool got = sim.unit.waitFor([this, n] { return packets >= n; }, kLoadCeilingMs);
            return passTime(SerialLink::kPacketQuietMs + 100) && got;
        }
    };

private slots:
    void framesLessThanQuietApartShareOnePacket() {
        Rig rig;
        QVERIFY(rig.sim.open());
        const QByteArray a = readReply(2, 0, "\x01\x02");
        const QByteArray b = readReply(2, 1, "\x03");
        rig.sim.unit.send(a);
        // 200 ms is less than the quiet time of 300 ms, so the pump joins both frames and the
        // dispatcher has to separate them again.
        rig.sim.unit.sendAfter(b, 200);
        QVERIFY(rig.settle(1));
        QCOMPARE(rig.packets, 1);
        QCOMPARE(rig.frames, (QList<QByteArray>{a, b}));
    }

    // A packet ends 300 ms after the last byte, not sooner; a pause well short of that
    // keeps one packet, one well beyond it (but short of half a second) makes two. Only
    // lower bounds on the time: a loaded machine makes packets late, never early.
    void packetEndsAfterTheQuietTime_data() {
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<int>("packets");
        QTest::newRow("200 ms pause: one packet") << 200 << 1;
        QTest::newRow("420 ms pause: two packets") << 420 << 2;
    }
    void packetEndsAfterTheQuietTime() {
        QFETCH(int, pauseMs);
        QFETCH(int, packets);
        // Written out here and not taken from SerialLink, so a shorter quiet time in the link does
        // not lower the bounds along with it.
        constexpr int kQuietMs = 300;
        constexpr int kEarlyMs = 10; // timer and clock rounding
        Rig rig;
        QVERIFY(rig.sim.open());
        QElapsedTimer clock;
        QList<qint64> at;
        QObject::connect(&rig.sim.link, &SerialLink::packetReceived, &rig.sim.unit,
                         [&] { at << clock.elapsed(); });
        const QByteArray a = readReply(2, 0, QByteArray(20, '\x07'));
        clock.start();
        rig.sim.unit.sendSplit(a, 9, pauseMs); // the second part leaves pauseMs or later
        const bool settled = rig.settle(packets);
        // Compared before settled, so a failure reports the actual count, and before at is
        // indexed, since the list has one entry per packet.
        QCOMPARE(rig.packets, packets);
        QVERIFY(settled);
        // With one packet the last byte leaves after the pause, so the bound is 200 + 300 - 10 =
        // 490 ms. With two, the first packet ends at 290 ms or later and the second at 420 + 300 -
        // 10 = 710 ms or later.
        const qint64 lastByte = packets == 1 ? pauseMs : 0;
        QVERIFY2(at[0] >= lastByte + kQuietMs - kEarlyMs, qPrintable(QString::number(at[0])));
        if (packets == 2)
            QVERIFY2(at[1] >= pauseMs + kQuietMs - kEarlyMs, qPrintable(QString::number(at[1])));
        // The longer pause cuts the frame in two, and neither part is a frame by itself.
        QCOMPARE(rig.frames.size(), packets == 1 ? 1 : 0);
    }

    void framePausedInTheMiddleIsDropped() {
        Rig rig;
        QVERIFY(rig.sim.open());
        const QByteArray a = readReply(3, 4, QByteArray(20, '\x07'));
        // 600 ms is twice the quiet time, so the two parts arrive as separate packets. The
        // dispatcher must not keep the first part and join it to the second.
        rig.sim.unit.sendSplit(a, 9, 600);
        QVERIFY(rig.settle(2));
        QCOMPARE(rig.packets, 2);
        QVERIFY(rig.frames.isEmpty());
        // The next whole frame is taken again: nothing carried over.
        rig.sim.unit.send(a);
        QVERIFY(rig.settle(3));
        QCOMPARE(rig.frames, QList<QByteArray>{a});
    }

    void badCheckThenGoodFrameYieldsTheGoodOne() {
        Rig rig;
        QVERIFY(rig.sim.open());
        QByteArray bad = readReply(2, 0, "\x01");
        // Flips one bit in the check bytes at the end. The length stays right, so only the check
        // can reject this frame, and the search has to go on to the good one behind it.
        bad[bad.size() - 2] = char(bad[bad.size() - 2] ^ 0x40);
        const QByteArray good = readReply(2, 1, "\x02");
        rig.sim.unit.send(bad + good);
        QVERIFY(rig.settle(1));
        QCOMPARE(rig.frames, QList<QByteArray>{good});
    }

    // A frame has 6 bytes around its payload. The empty one still arrives as a packet, so
    // settle(1) succeeds for both rows and only the hand-over differs.
    void shortestFrames_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("6 bytes, L = 0") << QByteArray() << false;
        QTest::newRow("7 bytes, L = 1") << QByteArray("\x07") << true;
    }
    void shortestFrames() {
        QFETCH(QByteArray, payload);
        QFETCH(bool, handedOver);
        Rig rig;
        QVERIFY(rig.sim.open());
        const QByteArray f = SimUnit::frame(0x0A, payload);
        rig.sim.unit.send(f);
        QVERIFY(rig.settle(1));
        QCOMPARE(rig.frames, handedOver ? QList<QByteArray>{f} : QList<QByteArray>{});
    }

    void textWithoutOkLosesTheFrame() {
        Rig rig;
        QVERIFY(rig.sim.open());
        const QByteArray f = readReply(2, 0, "\x01");
        // Text in front of a frame is passed over only when it ends with an OK line. Without one
        // the whole packet gives no frame, and the second send shows that the next packet is not
        // affected.
        rig.sim.unit.send(QByteArray("QZ_DTUID=12345\r\n") + f);
        QVERIFY(rig.settle(1));
        QVERIFY(rig.frames.isEmpty());
        rig.sim.unit.send(QByteArray("QZ_DTUID=12345\r\nOK\r\n") + f);
        QVERIFY(rig.settle(2));
        QCOMPARE(rig.frames, QList<QByteArray>{f});
    }

    // The tool's request goes out, the unit answers from its record store, and the
    // answer reaches the frame seam.
    void recordReadRoundTrip() {
        Rig rig;
        QVERIFY(rig.sim.open());
        rig.sim.unit.setRecord(2, 0, QByteArray(126, '\x05'));
        QVERIFY(rig.sim.link.sendBinary(
            buildFrame(FrameCode::ReadRecord, SubCode::DiParam, QByteArray(1, '\0'))));
        QVERIFY(rig.settle(1));
        QCOMPARE(rig.frames, QList<QByteArray>{readReply(2, 0, QByteArray(126, '\x05'))});
    }

    void handshakeStartsTheReadAll() {
        Rig rig;
        QVERIFY(rig.sim.open());
        int restarts = 0;
        rig.dispatcher.hooks().restartHandshakeTimer = [&] { ++restarts; };
        // Set before both commands, so the first one shows that the mode alone does not start
        // anything.
        rig.state.setReadAllMode(1);
        // This command is answered too, since settle(1) needs a packet, but its answer must
        // neither restart the timer nor move the progress.
        QVERIFY(rig.sim.link.sendText("QZ+SETUP=0"));
        QVERIFY(rig.settle(1));
        QCOMPARE(restarts, 0);
        QCOMPARE(rig.state.progressPos(), 0);
        QVERIFY(rig.sim.link.sendText("QZ+SETUP"));
        QVERIFY(rig.settle(2));
        QCOMPARE(restarts, 1);
        QCOMPARE(rig.state.progressPos(), 1);
    }
};

// A core application without a GUI is enough: the tests need its event loop for timers and serial
// input, but no display.
QTEST_GUILESS_MAIN(TestReceivePump)
#include "tst_receivepump.moc"
