// The simulated unit itself: later tests rely on its rules and failure modes.

#include "reference.h"
#include "simlink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QSignalSpy>
#include <QTest>

namespace {

QByteArray subIndex(std::uint8_t sub, std::uint8_t index) {
    QByteArray b;
    b.append(char(sub));
    b.append(char(index));
    return b;
}

QByteArray readRequest(std::uint8_t sub, std::uint8_t index) {
    return SimUnit::frame(0x8A, subIndex(sub, index));
}

QByteArray writeRequest(std::uint8_t sub, std::uint8_t index, const QByteArray &rec) {
    return SimUnit::frame(0x8B, subIndex(sub, index) + rec);
}

} // namespace

class TestSimUnit : public QObject {
    Q_OBJECT

private slots:
    void ownCrcMatchesTheVectors() {
        QCOMPARE(SimUnit::crc16("123456789"), std::uint16_t(0x4B37));
        QCOMPARE(SimUnit::crc16({}), std::uint16_t(0xFFFF));
        QCOMPARE(readRequest(2, 0).toHex(' '), QByteArray("68 8a 00 02 02 00 31 8c"));
    }

    void recordsAreReadAndWritten() {
        SimLink sim;
        QVERIFY(sim.open());
        // Absent: n = 0.
        QCOMPARE(sim.ask(readRequest(6, 3)), SimUnit::frame(0x0A, QByteArray::fromHex("06030000")));
        QSignalSpy written(&sim.unit, &SimUnit::recordWritten);
        const QByteArray rec(104, '\x2A');
        QCOMPARE(sim.ask(writeRequest(6, 3, rec)), SimUnit::recordReply(0x0B, 6, 3, rec));
        QCOMPARE(written.count(), 1);
        QCOMPARE(sim.unit.record(6, 3), rec);
        QCOMPARE(sim.ask(readRequest(6, 3)), SimUnit::recordReply(0x0A, 6, 3, rec));
        QCOMPARE(sim.unit.requests().size(), 3);
    }

    void refusalAnswersLengthZero() {
        SimLink sim;
        QVERIFY(sim.open());
        sim.unit.setRecord(2, 0, "abc");
        sim.unit.setFailure(SimUnit::Failure::Refuse, 2);
        QCOMPARE(sim.ask(writeRequest(2, 1, "xyz")), SimUnit::recordReply(0x0B, 2, 1, {}));
        QVERIFY(!sim.unit.hasRecord(2, 1));
        QCOMPARE(sim.ask(readRequest(2, 0)), SimUnit::recordReply(0x0A, 2, 0, {}));
        // The count is used up: back to normal.
        QCOMPARE(sim.ask(readRequest(2, 0)), SimUnit::recordReply(0x0A, 2, 0, "abc"));
    }

    void failureModes() {
        SimLink sim;
        QVERIFY(sim.open());
        sim.unit.setRecord(2, 0, "abc");
        const QByteArray good = SimUnit::recordReply(0x0A, 2, 0, "abc");

        sim.unit.setFailure(SimUnit::Failure::Silence, 1);
        QCOMPARE(sim.ask(readRequest(2, 0), 700), QByteArray());

        sim.unit.setFailure(SimUnit::Failure::BadCheck, 1);
        const QByteArray bad = sim.ask(readRequest(2, 0));
        QCOMPARE(bad.size(), good.size());
        QCOMPARE(bad.left(bad.size() - 1), good.left(good.size() - 1));
        QVERIFY(bad != good);
        QVERIFY(SimUnit::crc16(bad) != 0);

        sim.unit.setFailure(SimUnit::Failure::SplitReply, 1);
        sim.unit.setSplit(5, 600);
        QSignalSpy packets(&sim.link, &SerialLink::packetReceived);
        sim.link.write(readRequest(2, 0));
        QVERIFY(packets.wait(kLoadCeilingMs));
        QVERIFY(packets.wait(kLoadCeilingMs));
        QCOMPARE(packets.at(0).at(0).toByteArray(), good.left(5));
        QCOMPARE(packets.at(1).at(0).toByteArray(), good.mid(5));
    }

    // Paced at 9600 baud, ten bits a byte, an 8-byte request and its 136-byte reply hold
    // the line for 150 ms: the packet comes no sooner than that plus the quiet time.
    void pacedLineTakesEachBytesTime() {
        SimLink sim;
        QVERIFY(sim.open());
        sim.unit.setPacing(9600);
        QCOMPARE(sim.unit.pacingBaud(), 9600);
        const QByteArray rec(126, '\x05');
        sim.unit.setRecord(2, 0, rec);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(sim.ask(readRequest(2, 0)), SimUnit::recordReply(0x0A, 2, 0, rec));
        const qint64 lineMs = (8 + 136) * 10 * 1000 / 9600;
        QVERIFY2(clock.elapsed() >= lineMs + 300 - 10,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(sim.unit.sendQueueEmpty());
    }

    void textRepliesByTableAndRule() {
        SimLink sim;
        QVERIFY(sim.open());
        QCOMPARE(sim.ask("QZ+SETUP"), QByteArray("QZ_SETUP\r\nOK\r\n"));
        sim.unit.setTextReply("QZ+APN=?", "QZ_APN=cmnet\r\nOK\r\n");
        QCOMPARE(sim.ask("QZ+APN=?"), QByteArray("QZ_APN=cmnet\r\nOK\r\n"));
        sim.unit.addTextRule([](const QByteArray &cmd) -> QByteArray {
            if (cmd.startsWith("QZ+ID="))
                return "QZ_ID=" + cmd.mid(6) + "\r\nOK\r\n";
            return {};
        });
        QCOMPARE(sim.ask("QZ+ID=77"), QByteArray("QZ_ID=77\r\nOK\r\n"));
        // Unknown commands get no answer.
        QCOMPARE(sim.ask("QZ+NOPE", 700), QByteArray());
        sim.unit.removeTextReply("QZ+SETUP");
        QCOMPARE(sim.ask("QZ+SETUP", 700), QByteArray());
        QCOMPARE(sim.unit.requests().last(), QByteArray("QZ+SETUP"));
    }

    // Pseudo-terminal numbers are reused at once, and a port closed after its unit frees
    // the number before it drops its lock: a live process can still hold the lock of the
    // number a new unit gets. Each unit is opened through a path of its own, so no two
    // opens share a lock.
    void unitOpensWhileItsPseudoTerminalIsLocked() {
        SimUnit unit;
        QVERIFY2(unit.isValid(), qPrintable(unit.errorString()));
        QVERIFY(unit.slavePath() != unit.ptsPath());
        QCOMPARE(QFileInfo(unit.slavePath()).canonicalFilePath(), unit.ptsPath());
        // A live process, this one, holds the number's lock; or a lock file of another
        // account (held, or left behind) stands there already, whatever the machine's
        // lock folder holds: either way the number's own path is blocked.
        const QString lockPath = SerialLink::lockFilePath(unit.ptsPath());
        QLockFile held(lockPath);
        if (!lockPath.isEmpty() && (held.tryLock(0) || QFileInfo::exists(lockPath))) {
            SerialLink direct;
            direct.setCommPort(unit.ptsPath(), QStringLiteral("9600bps"));
            SerialLink::OpenError error = SerialLink::OpenError::None;
            QVERIFY(!direct.open(&error));
            QVERIFY2(error == SerialLink::OpenError::PortInUse ||
                         error == SerialLink::OpenError::StaleLock,
                     qPrintable(direct.lastOpenErrorText()));
            QVERIFY2(direct.lastOpenErrorText().contains(QLatin1String("lock")),
                     qPrintable(direct.lastOpenErrorText()));
        }

        SerialLink link;
        QVERIFY(openOnUnit(link, unit));
        QVERIFY(link.sendText("QZ+X"));
        QVERIFY(unit.waitForBytes(4, kLoadCeilingMs));
    }

    void aUnitsPathIsItsOwnAndGoesWithIt() {
        const QString first = SimUnit().slavePath();
        SimUnit second;
        QVERIFY(!first.isEmpty());
        QVERIFY(!QFileInfo::exists(first)); // gone with its unit
        QVERIFY(second.slavePath() != first);
    }

    void badFramesFromTheToolAreCounted() {
        SimLink sim;
        QVERIFY(sim.open());
        QByteArray bad = readRequest(2, 0);
        bad[7] = char(bad[7] ^ 1);
        sim.link.write(bad);
        QVERIFY(sim.unit.waitForBytes(8, kLoadCeilingMs));
        QVERIFY(sim.unit.waitFor([&] { return sim.unit.badFrames() == 1; }, kLoadCeilingMs));
        QVERIFY(sim.unit.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSimUnit)
#include "tst_simunit.moc"
