#include "common/gridmodel.h"
#include "link/connectdialog.h"
#include "link/linkstate.h"
#include "link/seriallink.h"
#include "mainwin/devicepage.h"
#include "mainwin/mainwindow.h"
#include "mainwin/statusnotice.h"
#include "mainwin/tabstrip.h"
#include "app/tool.h"
#include "msgrecorder.h"
#include "reference.h"
#include "protocol/channeltransfer.h"
#include "protocol/requests.h"
#include "simunit.h"
#include "toolonunit.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

constexpr int kSequenceMs = kLoadCeilingMs;
constexpr int kShortDeviceTimeoutMs = 1500; // longer than a reply takes
// The read-all's last two steps, the information text and the phone table, have 5 s
// each for their reply. A slow unit answers each well inside that, but both together
// take longer.
constexpr int kSlowInfoTextMs = 3500;
constexpr int kSlowPhoneTableMs = 2500;
constexpr std::uint8_t kExDev = ToolOnUnit::kExDev;
constexpr std::uint8_t kPhoneTab = ToolOnUnit::kPhoneTab;
const QString kEnd = ToolOnUnit::kEnd;

// The tool and a simulated unit; "连接" pressed in the connect dialog.
using Rig = ToolOnUnit;

} // namespace

// The whole connect-time sequence against a simulated unit: handshake, polling
// settings, extension devices, every channel kind, the information text and the phone
// table, until the dialog closes.
class TestConnectReadAll : public QObject {
    Q_OBJECT
private slots:
    void connectReadsEverythingTheUnitHolds() {
        Rig r;
        r.unit.setRecord(kExDev, 0, QByteArray(104, '\0'));
        r.unit.setChannelCounts(2, 1, 1, 1);
        r.storeChannels(2, 126, 2);
        r.storeChannels(1, 105, 1);
        r.storeChannels(3, 140, 1);
        r.storeChannels(4, 76, 1);
        QVERIFY(r.connect());
        QVERIFY(!r.w.tabStrip()->isEnabled());

        QTRY_COMPARE_WITH_TIMEOUT(r.w.linkState().progressText(), kEnd, kSequenceMs);
        QCOMPARE(r.w.linkState().readAllMode(), 0);
        QCOMPARE(r.w.tables().device->rows(), 2);
        QCOMPARE(r.rows(KindDI), 3);
        QCOMPARE(r.rows(KindDO), 2);
        QCOMPARE(r.rows(KindAI), 2);
        QCOMPARE(r.rows(KindAO), 2);
        QCOMPARE(r.w.tables().channel[KindDI]->text(2, 1), QString("CH2"));
        QVERIFY(r.w.tabStrip()->isEnabled());
        QVERIFY(r.w.devicePage()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!r.dialog(), kSequenceMs);
        QVERIFY(r.notice().isEmpty());

        // The unit saw the whole sequence in its order, ending with the phone table.
        const QList<QByteArray> seen = r.unit.requests();
        QVERIFY(seen.contains("QZ+LIST"));
        QCOMPARE(seen.last(), QByteArray::fromHex("688A000210003D2C"));
        QCOMPARE(seen.indexOf(QByteArray::fromHex("688A0002070032DC")), 1);
        r.w.link().close();
    }

    // A unit without DI channels: the sequence starts at DO, the first kind with
    // channels in the chain DI, DO, AI, AO, so no table keeps what it showed before.
    // The main window's Timer1 is armed by no channel request.
    void everyTableIsReadWithoutDiChannels() {
        Rig r;
        r.unit.setChannelCounts(0, 8, 4, 2);
        r.storeChannels(1, 105, 4);
        r.storeChannels(3, 140, 8);
        r.storeChannels(4, 76, 2);
        GridModel &doTable = *r.w.tables().channel[KindDO];
        doTable.setRows(7); // another unit's table
        for (int row = 1; row < 7; ++row)
            doTable.setText(row, 1, QStringLiteral("CH%1").arg(row));
        QVERIFY(r.connect());

        QTRY_COMPARE_WITH_TIMEOUT(r.w.linkState().progressText(), kEnd, kSequenceMs);
        QCOMPARE(r.rows(KindDI), 1);
        QCOMPARE(r.rows(KindDO), 5);
        QCOMPARE(r.rows(KindAI), 9);
        QCOMPARE(r.rows(KindAO), 3);
        QTRY_VERIFY_WITH_TIMEOUT(!r.dialog(), kSequenceMs);
        r.w.link().close();
    }

    // The unit falls silent in the device list: the dialog and the status bar say which
    // step did not complete and how to carry on; "读取设置" then takes the sequence on
    // to its end.
    void haltedReadAllIsToldAndReadSettingsCarriesItOn() {
        Rig r;
        r.tool.requests().setDeviceTimeoutMs(kShortDeviceTimeoutMs);
        r.unit.setRecord(kExDev, 0, QByteArray(104, '\0'));
        r.unit.setRecord(kExDev, 1, QByteArray(104, '\0'));
        r.unit.setChannelCounts(1, 0, 0, 0);
        r.storeChannels(2, 126, 1);
        bool silenced = false;
        QObject::connect(
            &r.unit, &SimUnit::requestReceived, &r.unit, [&](const QByteArray &request) {
                // The first request for device slot 1 goes unanswered.
                if (!silenced && request.startsWith(QByteArray::fromHex("688A00020601"))) {
                    silenced = true;
                    r.unit.setFailure(SimUnit::Failure::Silence, 1);
                }
            });
        QVERIFY(r.connect());

        QTRY_VERIFY_WITH_TIMEOUT(!r.notice().isEmpty(), kSequenceMs);
        QVERIFY2(r.notice().contains(QStringLiteral("扩展设备 DEV1")), qPrintable(r.notice()));
        QVERIFY2(r.notice().contains(QStringLiteral("读取设置")), qPrintable(r.notice()));
        QVERIFY(r.dialog());
        QTRY_VERIFY_WITH_TIMEOUT(
            r.dialog()->label4()->text().contains(QStringLiteral("扩展设备 DEV1")), kSequenceMs);
        QVERIFY(r.dialog()->label3()->text().contains(QStringLiteral("读取设置")));
        QVERIFY(r.dialog()->command1(0)->isEnabled()); // connecting again carries on too
        QVERIFY(r.w.devicePage()->isEnabled());
        QCOMPARE(r.w.linkState().readAllMode(), 1);
        QVERIFY(passTime(2 * kShortDeviceTimeoutMs));
        QVERIFY(r.dialog());
        QVERIFY(!r.notice().isEmpty()); // it stays while nothing else starts

        r.w.devicePage()->cmdReadDev()->click();
        QVERIFY(r.notice().isEmpty()); // the next operation started
        QTRY_COMPARE_WITH_TIMEOUT(r.w.linkState().progressText(), kEnd, kSequenceMs);
        QCOMPARE(r.w.tables().device->rows(), 3);
        QCOMPARE(r.rows(KindDI), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!r.dialog(), kSequenceMs);
        QVERIFY(r.notice().isEmpty());
        r.w.link().close();
    }

    // A halt after the devices: a channel read without answer, or a lost information
    // text or phone table (which have no time-out of their own). Each is told with the
    // step and the operation that carries the sequence on, which then reaches "结束".
    void haltAfterTheDevicesIsToldAndCarriedOn_data() {
        QTest::addColumn<QByteArray>("lost"); // start of the request left unanswered
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("carryOn");
        QTest::newRow("DI channel") << QByteArray::fromHex("688A000202") << "开关量输入 CH1 无应答"
                                    << "读取设置";
        QTest::newRow("information text") << QByteArray("QZ+LIST") << "获取通讯参数 无应答"
                                          << "读取信息";
        QTest::newRow("phone table") << QByteArray::fromHex("688A000210") << "号码表 无应答"
                                     << "读取信息";
    }
    void haltAfterTheDevicesIsToldAndCarriedOn() {
        QFETCH(QByteArray, lost);
        QFETCH(QString, what);
        QFETCH(QString, carryOn);
        Rig r;
        r.tool.channels().setTimeoutMs(1500); // longer than a reply takes
        r.unit.setChannelCounts(1, 0, 0, 0);
        r.storeChannels(2, 126, 1);
        bool quiet = true;
        QObject::connect(&r.unit, &SimUnit::requestReceived, &r.unit,
                         [&](const QByteArray &request) {
                             if (quiet && request.startsWith(lost))
                                 r.unit.setFailure(SimUnit::Failure::Silence, 1);
                         });
        QVERIFY(r.connect());
        QTRY_VERIFY_WITH_TIMEOUT(r.w.linkState().halted(), kSequenceMs);
        QCOMPARE(r.notice(), QStringLiteral("读取未完成：") + what + QStringLiteral("。点") +
                                 (carryOn == "读取信息" ? "菜单" : "") + "“" + carryOn +
                                 "”或重新连接继续读取");
        QTRY_COMPARE_WITH_TIMEOUT(r.dialog()->label4()->text(), what, kSequenceMs);
        QVERIFY(r.dialog()->label3()->text().contains(carryOn));

        quiet = false;
        if (carryOn == QStringLiteral("读取设置"))
            r.w.devicePage()->cmdReadDev()->click();
        else
            r.w.menus().mnuQZ_LIST->trigger();
        QVERIFY(r.notice().isEmpty());
        QVERIFY(!r.w.linkState().halted());
        QTRY_COMPARE_WITH_TIMEOUT(r.w.linkState().progressText(), kEnd, kSequenceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!r.dialog(), kSequenceMs);
        QCOMPARE(r.rows(KindDI), 2);
        r.w.link().close();
    }

    // A slow unit that answers every step: the information text comes 3.5 s after its
    // request and the phone table 2.5 s after its own, more than the 5 s time-out of the
    // tail in all. Each step has its own time-out, so the sequence ends without a halt.
    void slowInformationTextAndPhoneTableStillEnd() {
        Rig r;
        r.unit.setChannelCounts(1, 0, 0, 0);
        r.storeChannels(2, 126, 1);
        // One number, 13900000001: check byte (the sum of the rest), count, its entry.
        QByteArray phones = QByteArray::fromHex("3C01013900000001");
        phones.append(QByteArray(162 - phones.size(), '\0'));
        r.unit.setRecord(kPhoneTab, 0, phones);
        QElapsedTimer clock;
        qint64 infoAskedAt = -1;
        qint64 phoneAnsweredAt = -1;
        QObject::connect(&r.unit, &SimUnit::requestReceived, &r.unit,
                         [&](const QByteArray &request) {
                             int delayMs = 0;
                             if (request.startsWith("QZ+LIST")) {
                                 delayMs = kSlowInfoTextMs;
                                 infoAskedAt = clock.elapsed();
                             } else if (request.startsWith(QByteArray::fromHex("688A000210"))) {
                                 delayMs = kSlowPhoneTableMs;
                             }
                             r.unit.setReplyDelayMs(delayMs);
                         });
        QObject::connect(&r.w.link(), &SerialLink::packetReceived, &r.unit,
                         [&](const QByteArray &packet) {
                             if (packet.startsWith(QByteArray::fromHex("680A00A61000")))
                                 phoneAnsweredAt = clock.elapsed();
                         });
        QStringList halts;
        LinkState &state = r.w.linkState();
        QObject::connect(&state, &LinkState::progressChanged, &state, [&] {
            if (state.halted() && !halts.contains(state.haltWhat()))
                halts << state.haltWhat();
        });
        clock.start();
        QVERIFY(r.connect());
        QTRY_COMPARE_WITH_TIMEOUT(state.progressText(), kEnd, kSequenceMs);
        QVERIFY2(halts.isEmpty(), qPrintable(halts.join(", ")));
        QVERIFY(r.notice().isEmpty());
        // The unit was as slow as meant: its phone table came past the tail's 5 s.
        QVERIFY(infoAskedAt >= 0);
        QVERIFY2(phoneAnsweredAt - infoAskedAt >= kSlowInfoTextMs + kSlowPhoneTableMs,
                 qPrintable(QString::number(phoneAnsweredAt - infoAskedAt)));
        QTRY_VERIFY_WITH_TIMEOUT(!r.dialog(), kSequenceMs);
        QCOMPARE(r.w.tables().phone->rows(), 2);
        QCOMPARE(r.w.tables().phone->text(1, 2), QStringLiteral("13900000001"));
        r.w.link().close();
    }

    // A phone-table reply shorter than its record still ends the sequence; its bytes
    // are ignored.
    void shortPhoneTableReplyClosesTheDialog() {
        Rig r;
        SimUnit &unit = r.unit;
        unit.setFrameRule(0x8A, [&unit](const QByteArray &f) {
            const auto sub = std::uint8_t(f[4]);
            const auto index = std::uint8_t(f[5]);
            if (sub == kPhoneTab) {
                // Sub-code, index 0, n = 162, but only 100 bytes of the record.
                return SimUnit::frame(0x0A,
                                      QByteArray::fromHex("100000A2") + QByteArray(100, '\x01'));
            }
            if (sub == kExDev) // no device; all channel counts 0
                return SimUnit::recordReply(0x0A, kExDev, index, QByteArray(8, '\0'));
            return SimUnit::recordReply(0x0A, sub, index, unit.record(sub, index));
        });
        r.w.tables().phone->setRows(3);
        QVERIFY(r.connect());
        QTRY_COMPARE_WITH_TIMEOUT(r.w.linkState().progressText(), kEnd, kSequenceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!r.dialog(), kSequenceMs);
        QCOMPARE(r.w.tables().phone->rows(), 1);
        r.w.link().close();
    }
};

QTEST_MAIN(TestConnectReadAll)
#include "tst_connectreadall.moc"
