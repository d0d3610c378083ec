#include "link/connectdialog.h"
#include "link/handshake.h"
#include "link/seriallink.h"
#include "protocol/readalltail.h"
#include "mainwin/channelpage.h"
#include "mainwin/iotestpage.h"
#include "mainwin/mainwindow.h"
#include "mainwin/statusnotice.h"
#include "app/tool.h"
#include "msgrecorder.h"
#include "reference.h"
#include "protocol/channeltransfer.h"
#include "protocol/iotest.h"
#include "protocol/requests.h"
#include "simlink.h"
#include "simunit.h"
#include "toolonunit.h"

#include <QComboBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {

constexpr int kWaitMs = kLoadCeilingMs;
// Channel, device and settings time-outs: shortened, yet well beyond a reply's time
// (300 ms of quiet after it) on a loaded machine, so that only the loss ends a transfer.
constexpr int kShortTimeoutMs = 1500;
// Past the last channel resend (three of them) and every shortened time-out.
constexpr int kQuietAfterLossMs = 4 * kShortTimeoutMs + 500;
constexpr int kDiChannels = 4;

// Where the unit goes away: the request it receives last, never answered.
enum Phase {
    AtHandshake,
    AtSettings,
    AtDevices,
    AtChannels,
    AtInfoText,
    AtChannelWrite,
    AtStateRead
};

bool isCutPoint(Phase phase, const QByteArray &r) {
    const auto code = [&r](int c, int sub) {
        return r.size() >= 6 && std::uint8_t(r[0]) == 0x68 && std::uint8_t(r[1]) == c &&
               std::uint8_t(r[4]) == sub;
    };
    switch (phase) {
    case AtHandshake:
        return r == "QZ+SETUP";
    case AtSettings:
        return code(0x8A, 7);
    case AtDevices:
        return code(0x8A, 6);
    case AtChannels:
        return code(0x8A, 2) && r[5] == 1; // the second DI channel
    case AtInfoText:
        return r == "QZ+LIST";
    case AtChannelWrite:
        return code(0x8B, 2);
    case AtStateRead:
        return r.size() >= 5 && std::uint8_t(r[1]) == 0x82;
    }
    return false;
}

} // namespace

// The unit goes away (its pseudo-terminal's far end closed, as when an adapter is
// pulled) while a transfer waits for it.
class TestLostPort : public QObject {
    Q_OBJECT
private slots:
    void lostPortIsToldAndNothingBlamesTheUnit_data() {
        QTest::addColumn<int>("phase");
        QTest::newRow("read-all: handshake") << int(AtHandshake);
        QTest::newRow("read-all: polling settings") << int(AtSettings);
        QTest::newRow("read-all: extension devices") << int(AtDevices);
        QTest::newRow("read-all: DI channels") << int(AtChannels);
        QTest::newRow("read-all: information text") << int(AtInfoText);
        QTest::newRow("channel write") << int(AtChannelWrite);
        QTest::newRow("DI state read") << int(AtStateRead);
    }

    void lostPortIsToldAndNothingBlamesTheUnit() {
        QFETCH(int, phase);
        ToolOnUnit r(ToolOnUnitSetup{.unitRecords = false});
        SimUnit &unit = r.unit;
        Tool &tool = r.tool;
        MainWindow &w = r.w;
        QVERIFY2(unit.isValid(), qPrintable(unit.errorString()));
        unit.setRecord(7, 0, QByteArray::fromHex("000001050000000A00000000"));
        unit.setRecord(6, 0, QByteArray(104, '\0'));
        unit.setChannelCounts(kDiChannels, 0, 0, 0);
        for (int i = 0; i < kDiChannels; ++i)
            unit.setRecord(2, i, QByteArray(126, '\0'));

        tool.start();
        tool.channels().setTimeoutMs(kShortTimeoutMs);
        tool.requests().setDeviceTimeoutMs(kShortTimeoutMs);
        r.boxes.shown.clear(); // the start-up's, without a template database
        QStringList notices;
        connect(w.notice(), &StatusNotice::changed, this, [&notices](const QString &m) {
            if (!m.isEmpty())
                notices << m;
        });

        // The cut request goes unanswered and the far end closes right after it.
        bool cut = false;
        connect(&unit, &SimUnit::requestReceived, this, [&](const QByteArray &r) {
            if (cut || !isCutPoint(Phase(phase), r))
                return;
            cut = true;
            unit.setFailure(SimUnit::Failure::Silence, 1);
            QTimer::singleShot(0, &unit, [&unit] { unit.closeMaster(); });
        });

        IoTest *io = w.ioTestPage()->ioTest();
        QVERIFY(io);
        switch (Phase(phase)) {
        case AtChannelWrite:
            QVERIFY(r.open());
            w.channelPage(KindDI)->addRowButton()->click(); // "加": one channel to write
            QVERIFY(w.tables().channel[KindDI]->rows() >= 2);
            w.channelPage(KindDI)->writeButton()->click(); // "下置参数"
            break;
        case AtStateRead:
            QVERIFY(r.open());
            w.ioTestPage()->cmdDIRead()->click(); // "读状态"
            QCOMPARE(io->diReadCaption(), IoTest::stopCaption());
            break;
        default:
            QVERIFY(r.dialog());
            QVERIFY(r.connectTo(unit)); // "连接"
        }

        QTRY_VERIFY_WITH_TIMEOUT(cut, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!w.link().isOpen(), kWaitMs);
        // Told at once, naming the port.
        QCOMPARE(notices, QStringList{lostPortNotice(unit.slavePath())});
        QVERIFY(notices.first().contains(unit.slavePath()));

        // Every transfer has stopped there: nothing waits for the unit any more.
        QVERIFY(!tool.channels().reading(KindDI));
        QVERIFY(!tool.channels().writing(KindDI));
        QCOMPARE(io->diReadCaption(), IoTest::readCaption());
        for (QTimer *t :
             {tool.requests().deviceReplyTimeout(), tool.ioTest().inputReadTimeout(),
              tool.ioTest().outputReadTimeout(), tool.handshake().pacing(),
              tool.readAllTail().infoRequestPause(), tool.readAllTail().tailReplyTimeout()})
            QVERIFY2(!t->isActive(), qPrintable(t->objectName()));
        QVERIFY(!tool.exchange().busy());
        QVERIFY(passTime(kQuietAfterLossMs));
        QCOMPARE(notices, QStringList{lostPortNotice(unit.slavePath())});
        QVERIFY(r.boxes.shown.isEmpty());
        QVERIFY(tool.connectDialogs().dialog()); // stays on its last phase
    }
};

QTEST_MAIN(TestLostPort)
#include "tst_lostport.moc"
