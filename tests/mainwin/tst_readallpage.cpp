/*
 * Drives the device page of the whole tool against a simulated unit and checks both ends: the
 * frames the unit received and what the grid, buttons, notice and progress then show. Most tests
 * open the link, store records in the unit or rows in the grid, click a page button and wait for
 * its caption to change back before comparing. Faults are armed from the unit's request signal, so
 * that a chosen request in the middle of a transfer is refused or left unanswered. The
 * connect-time read is started by hand, with the read-all mode set and the pages disabled
 * beforehand. Grid row 0 is the header, so the device of slot n stands in row n + 1.
 */
#include "link/linkstate.h"
#include "link/seriallink.h"
#include "mainwin/calibpage.h"
#include "mainwin/devicepage.h"
#include "mainwin/gridview.h"
#include "mainwin/iotestpage.h"
#include "mainwin/mainwindow.h"
#include "mainwin/statusnotice.h"
#include "protocol/devicelist.h"
#include "protocol/readall.h"
#include "mainwin/tabstrip.h"
#include "app/tool.h"
#include "msgrecorder.h"
#include "reference.h"
#include "protocol/acqsettings.h"
#include "protocol/devrecord.h"
#include "protocol/readall.h"
#include "protocol/replyhandler.h"
#include "protocol/requests.h"
#include "simlink.h"
#include "simunit.h"
#include "toolonunit.h"
#include "protocol/devicelist.h"

#include <QElapsedTimer>
#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

// A ceiling, not a delay: the waits end as soon as their condition holds.
constexpr int kWaitMs = kLoadCeilingMs;
// A shortened device time-out that is still well beyond a reply's time (300 ms of quiet
// after it), so that a loaded machine does not turn a late reply into a time-out.
constexpr int kShortTimeoutMs = 1500;
// A device time-out beyond every wait of a test: what ends a transfer then is the unit.
constexpr int kNoTimeoutMs = 10 * kWaitMs;
// Record kinds. The value is the fifth byte of a read or write frame and also the key under which
// the simulated unit keeps the record.
constexpr std::uint8_t kExDev = 6;
constexpr std::uint8_t kAcqSet = 7;

// Takes hex digits as text, two per byte, so expected frames can be written out as they travel.
QByteArray hex(const char *h) {
    return QByteArray::fromHex(h);
}

// A device record that is zero but for two bytes. Records made with different channel counts
// differ in that byte alone, which shows in a comparison when a record lands in the wrong slot or
// row.
QByteArray device(int channels) {
    QByteArray r(DevRecord::kSize, '\0');
    r[DevRecord::devChNum] = char(channels);
    r[DevRecord::valStart] = 3;
    return r;
}

// Builds the frame the tool is expected to send to read one record. The checksum covers the six
// bytes before it and goes out low byte first, so slot 1 of the devices gives 68 8A 00 02 06 01
// and then the two checksum bytes.
QByteArray readRequest(std::uint8_t sub, int index) {
    QByteArray f = hex("688A0002");
    f.append(char(sub));
    f.append(char(index));
    const std::uint16_t crc = SimUnit::crc16(f);
    f.append(char(crc & 0xFF));
    f.append(char(crc >> 8));
    return f;
}

// The whole tool on a simulated unit that holds nothing until a test stores it.
struct Rig : ToolOnUnit {
    // Both references point into the window that the base class holds; the base is constructed
    // first, so they are valid from the start.
    DevicePage &page = *w.devicePage();
    GridModel &grid = *w.tables().device;

    Rig() : ToolOnUnit(ToolOnUnitSetup{.unitRecords = false}) {}
    // Device records of slots 0..n-1, slot i with i + 1 channels.
    void storeDevices(int n) {
        // Slot 0 gets 1 channel, slot 1 gets 2, and so on, so a row's channel count tells which
        // slot it was read from.
        for (int i = 0; i < n; ++i)
            unit.setRecord(kExDev, std::uint8_t(i), device(i + 1));
    }
    // The running state is read from the button's caption: while a transfer runs, its button reads
    // "停止". A change of that caption breaks the waits of nearly all tests here, not just one
    // comparison.
    bool reading() const { return page.cmdReadDev()->text() == QStringLiteral("停止"); }
    bool writing() const { return page.cmdGengXin()->text() == QStringLiteral("停止"); }
};

} // namespace

// Every test builds its own Rig, so no records, rows or failures carry over. Tests that only touch
// the grid, the wizard or the focus leave the link closed.
class TestReadAllPage : public QObject {
    Q_OBJECT
private slots:
    // With devices in slots 0 and 1 the tool still asks for slot 2: the empty slot is what ends
    // the list. That makes four requests for two devices, and three grid rows with the header.
    void readSettingsReadsTheSettingsThenTheDevices() {
        Rig r;
        QVERIFY(r.open());
        // Byte 2 is the period, 05, shown as "5"; the bytes 00 FA are the upload time, 250.
        r.unit.setRecord(kAcqSet, 0, hex("0200050A030000FA03000000"));
        r.storeDevices(2);
        r.unit.setChannelCounts(4, 0, 2, 0);
        r.page.cmdReadDev()->click();
        QVERIFY(r.reading());
        QVERIFY(!r.page.cmdGengXin()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!r.reading(), kWaitMs);
        QVERIFY(r.page.cmdGengXin()->isEnabled());
        QCOMPARE(r.unit.requests(),
                 (QList<QByteArray>{readRequest(kAcqSet, 0), readRequest(kExDev, 0),
                                    readRequest(kExDev, 1), readRequest(kExDev, 2)}));
        QCOMPARE(r.grid.rows(), 3);
        QCOMPARE(r.grid.text(2, DeviceTable::ColDevNo), QStringLiteral("DEV1"));
        QCOMPARE(r.grid.text(2, DeviceTable::ColDevChNum), QStringLiteral("2"));
        QCOMPARE(r.tool.acqSettings().text(AcqSettingsModel::TxtPeriod), QStringLiteral("5"));
        QCOMPARE(r.tool.acqSettings().text(AcqSettingsModel::TxtUpLoadTime), QStringLiteral("250"));
        QCOMPARE(r.tool.readAll().chCount(), (ChCounts{4, 0, 2, 0}));
        QVERIFY(r.boxes.shown.isEmpty());
    }

    // The limit is on the rows, not on the requests: slot 16 is still asked for and holds a
    // record, but its answer adds no row. The grid ends with the header and DEV0 to DEV15, 17
    // rows.
    void theListStopsAfterSixteenDevices() {
        Rig r;
        QVERIFY(r.open());
        // The first byte, which holds the device count when the tool writes this record, is 0
        // here, yet sixteen devices are read. The list therefore ends at an empty slot or at the
        // limit, not at the stored count.
        r.unit.setRecord(kAcqSet, 0, QByteArray(12, '\0'));
        r.storeDevices(17);
        r.unit.setChannelCounts(1, 0, 0, 0);
        r.page.cmdReadDev()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!r.reading(), kWaitMs);
        QCOMPARE(r.grid.rows(), 17);
        QCOMPARE(r.unit.requests().size(), 18); // settings and slots 0..16
        QCOMPARE(r.unit.requests().last(), readRequest(kExDev, 16));
        QCOMPARE(r.grid.text(16, DeviceTable::ColDevNo), QStringLiteral("DEV15"));
    }

    // Three rows give four requests, the settings first. The device count in the settings comes
    // from the grid's rows, and row n is written to slot n - 1.
    void updateSettingsWritesTheSettingsThenEachRow() {
        Rig r;
        QVERIFY(r.open());
        for (int row = 1; row <= 3; ++row)
            Grid2x_Update(r.grid, row, device(10 + row), {});
        r.tool.acqSettings().setText(AcqSettingsModel::TxtPeriod, QStringLiteral("9"));
        r.page.cmdGengXin()->click();
        QVERIFY(r.writing());
        QVERIFY(!r.page.cmdGengXin()->isEnabled());
        // The grid is locked during the write, so the user cannot change rows that are still to be
        // sent.
        QVERIFY(!r.page.grid()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!r.writing(), kWaitMs);
        QVERIFY(r.page.cmdGengXin()->isEnabled());
        QVERIFY(r.page.grid()->isEnabled());
        QCOMPARE(r.unit.requests().size(), 4);
        const QByteArray settings = r.unit.record(kAcqSet, 0);
        QCOMPARE(settings.size(), 12);
        QCOMPARE(int(settings[0]), 3); // device count
        QCOMPARE(int(settings[2]), 9);
        for (int slot = 0; slot < 3; ++slot)
            QCOMPARE(r.unit.record(kExDev, std::uint8_t(slot)),
                     Grid2xToBytes(r.grid, slot + 1, {}));
        QCOMPARE(r.w.linkState().progressPos(), 0);
    }

    // A refusal ends "更新设置" at once (the time-out cannot) and says which record the
    // unit refused.
    void refusedWriteEndsWithItsNotice_data() {
        // A prefix is enough to pick the request, without knowing the record's content or
        // checksum. The second one goes on to the slot number, 01, so the settings and slot 0 are
        // still acknowledged before the refusal.
        QTest::addColumn<QByteArray>("refused"); // start of the request the unit refuses
        QTest::addColumn<QString>("notice");
        QTest::newRow("settings") << hex("688B000E07") << "更新设置：采集设置被设备拒绝，已停止";
        QTest::newRow("device 1") << hex("688B006A0601")
                                  << "更新设置：扩展设备 DEV1 被设备拒绝，已停止";
    }
    void refusedWriteEndsWithItsNotice() {
        QFETCH(QByteArray, refused);
        QFETCH(QString, notice);
        Rig r;
        QVERIFY(r.open());
        r.tool.requests().setDeviceTimeoutMs(kNoTimeoutMs);
        for (int row = 1; row <= 3; ++row)
            Grid2x_Update(r.grid, row, device(row), {});
        // The failure is armed inside the signal for the matching request, so it meets that
        // request's own answer; armed before the click, it would hit the settings each time.
        connect(&r.unit, &SimUnit::requestReceived, &r.unit, [&](const QByteArray &request) {
            if (request.startsWith(refused))
                r.unit.setFailure(SimUnit::Failure::Refuse, 1);
        });
        r.page.cmdGengXin()->click();
        QVERIFY(r.writing());
        QTRY_VERIFY_WITH_TIMEOUT(!r.writing(), kWaitMs);
        QCOMPARE(r.w.notice()->text(), notice);
        QVERIFY(r.page.grid()->isEnabled());
        r.page.cmdReadDev()->click(); // the next operation takes the notice away
        // Compared without a wait: the notice must be gone by the time the click returns, not when
        // the first answer arrives.
        QCOMPARE(r.w.notice()->text(), QString());
    }

    // Sixteen devices: the sixteenth acknowledgement ends the write (the time-out
    // cannot), and nothing is reported.
    void sixteenDevicesAreWrittenWithoutANotice() {
        Rig r;
        QVERIFY(r.open());
        r.tool.requests().setDeviceTimeoutMs(kNoTimeoutMs);
        for (int row = 1; row <= 16; ++row)
            Grid2x_Update(r.grid, row, device(row), {});
        r.page.cmdGengXin()->click();
        // The device time-out is ten times this wait, so a write that expected one more
        // acknowledgement would still be running when the wait gives up, and the test would fail.
        QTRY_VERIFY_WITH_TIMEOUT(!r.writing(), kWaitMs);
        QCOMPARE(r.unit.record(kExDev, 15), Grid2xToBytes(r.grid, 16, {}));
        QCOMPARE(r.unit.requests().size(), 17);
        QCOMPARE(r.w.notice()->text(), QString());
        QCOMPARE(r.w.linkState().progressPos(), 0);
    }

    // "读取设置" stopped by the time-out says so; the rows read so far stay.
    void readSettingsTimeOutIsTold() {
        Rig r;
        QVERIFY(r.open());
        r.tool.requests().setDeviceTimeoutMs(1500); // longer than a reply takes
        r.unit.setRecord(kAcqSet, 0, QByteArray(12, '\0'));
        r.storeDevices(1);
        r.unit.setChannelCounts(1, 0, 0, 0);
        // Slot 1 is empty, and an answer saying so would end the list normally. Silence on the
        // same request must be told as a time-out instead, naming the slot that was asked for.
        connect(&r.unit, &SimUnit::requestReceived, &r.unit, [&r](const QByteArray &request) {
            if (request == readRequest(kExDev, 1))
                r.unit.setFailure(SimUnit::Failure::Silence, 1);
        });
        r.page.cmdReadDev()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!r.reading(), kWaitMs);
        QCOMPARE(r.w.notice()->text(), QStringLiteral("读取设置：扩展设备 DEV1 无应答，已停止"));
        QCOMPARE(r.grid.rows(), 2);
    }

    void timeOutEnablesThePagesDuringReadAll() {
        Rig r;
        QVERIFY(r.open());
        r.tool.requests().setDeviceTimeoutMs(kShortTimeoutMs);
        r.unit.setRecord(kAcqSet, 0, QByteArray(12, '\0'));
        r.storeDevices(3);
        r.unit.setChannelCounts(1, 0, 0, 0);
        QList<ChannelKind> started;
        // The hook only records the kind, so an empty list at the end proves that the channel read
        // was never started.
        r.tool.readAll().hooks.startChannelRead = [&](ChannelKind k) { started << k; };
        r.w.linkState().setReadAllMode(1);
        r.page.setEnabled(false);
        r.w.tabStrip()->setEnabled(false);
        // The unit answers the settings and device 0, then falls silent.
        connect(&r.unit, &SimUnit::requestReceived, &r.unit, [&r] {
            // The request being signalled is already in the list. The third one is slot 1, after
            // the settings and slot 0.
            if (r.unit.requests().size() == 3)
                r.unit.setFailure(SimUnit::Failure::Silence);
        });
        r.tool.exchange().begin(QStringLiteral("连接读取")); // as "连接" does
        r.tool.requests().readAcqSet();                      // as the handshake answer does
        QTRY_VERIFY_WITH_TIMEOUT(r.page.isEnabled(), kWaitMs);
        QVERIFY(r.w.tabStrip()->isEnabled());
        QCOMPARE(r.grid.rows(), 2); // the row read so far stays
        // Still three after the time-out: the unanswered request is not sent again.
        QCOMPARE(r.unit.requests().size(), 3);
        QVERIFY(started.isEmpty()); // a time-out does not go on with the channels
        QCOMPARE(r.w.linkState().readAllMode(), 1);
    }

    // Silence on the very first request: the button must return to its normal caption by itself,
    // and no device may be asked for after the settings failed.
    void timeOutStopsTheReadToggle() {
        Rig r;
        QVERIFY(r.open());
        r.tool.requests().setDeviceTimeoutMs(kShortTimeoutMs);
        r.unit.setFailure(SimUnit::Failure::Silence);
        r.page.cmdReadDev()->click();
        QVERIFY(r.reading());
        QTRY_VERIFY_WITH_TIMEOUT(!r.reading(), kWaitMs);
        QVERIFY(r.page.cmdGengXin()->isEnabled());
        QCOMPARE(r.unit.requests(), QList<QByteArray>{readRequest(kAcqSet, 0)});
    }

    // The counts are 0, 8, 4 and 2. The title shows the 8 and the 2 as analog inputs and outputs,
    // so the 4 are the digital outputs. The first kind has no channels and is skipped, and the
    // digital outputs come before the analog inputs although those are more.
    void readAllStartsWithTheFirstKindTheUnitHas() {
        Rig r;
        QVERIFY(r.open());
        r.unit.setRecord(kAcqSet, 0, hex("0102050A030000FA03000000"));
        r.storeDevices(1);
        r.unit.setChannelCounts(0, 8, 4, 2);
        QList<ChannelKind> started;
        r.tool.readAll().hooks.startChannelRead = [&](ChannelKind k) { started << k; };
        r.w.setWindowTitle(QStringLiteral("Ovra 参数设置V1.0 [%1,9600bps][正在初始化...]")
                               .arg(r.unit.slavePath()));
        r.w.linkState().setReadAllMode(1);
        r.page.setEnabled(false);
        r.w.tabStrip()->setEnabled(false);
        r.tool.exchange().begin(QStringLiteral("连接读取")); // as "连接" does
        r.tool.requests().readAcqSet();                      // as the handshake answer does
        // The start of the channel read is the last step waited for. The progress, the title and
        // the enabled pages are compared right after it, so they must be set by then.
        QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), kWaitMs);
        QCOMPARE(started, QList<ChannelKind>{KindDO});
        const LinkState &s = r.w.linkState();
        QCOMPARE(s.progressTotal(), 256);
        QCOMPARE(s.progressPos(), 0);
        QCOMPARE(s.progressText(), QStringLiteral("开关量输出"));
        QVERIFY(r.page.isEnabled());
        QVERIFY(r.w.tabStrip()->isEnabled());
        QVERIFY(r.w.windowTitle().endsWith(QStringLiteral("][模拟量8入2出]")));
        QVERIFY(r.w.calibPage()->isEnabled());
        QVERIFY(!r.w.ioTestPage()->isEnabled());
        QCOMPARE(r.tool.replies().moduleType(), 2);
        QCOMPARE(r.grid.rows(), 2);
    }

    // The expected frame is written out whole, checksum included, so this comparison does not lean
    // on the simulator's own checksum routine.
    void clearAllSendsTheFrameAfterItsQuestion() {
        Rig r;
        QVERIFY(r.open());
        r.page.cmdClearAll()->click();
        QVERIFY(r.unit.waitForRequests(1, kWaitMs));
        QCOMPARE(r.boxes.shown.size(), 1);
        QCOMPARE(r.unit.requests(), QList<QByteArray>{hex("688B000200000D2C")});
    }

    // A new row opens the wizard as new and locks the grid until the row is released. The double
    // click then opens the same row 1 as an existing one, and deleting it leaves just the header.
    void rowButtonsAndDoubleClickReachTheList() {
        Rig r;
        QList<QPair<int, bool>> wizards;
        r.tool.deviceList().openWizard = [&](int row, bool isNew) { wizards.append({row, isNew}); };
        r.page.cmdXinJian()->click();
        QCOMPARE(r.grid.rows(), 2);
        QVERIFY(!r.page.grid()->isEnabled());
        r.tool.deviceList().releaseWizardRow();
        emit r.page.grid()->cellDoubleClicked(1, 3);
        QCOMPARE(wizards, (QList<QPair<int, bool>>{{1, true}, {1, false}}));
        r.tool.deviceList().releaseWizardRow();
        r.page.cmdShanChu()->click();
        QCOMPARE(r.grid.rows(), 1);
    }

    // Enter on the device grid edits the current row, as a double click does; without a
    // current row it opens nothing.
    void enterOnTheCurrentRowOpensTheWizard() {
        Rig r;
        QList<QPair<int, bool>> wizards;
        r.tool.deviceList().openWizard = [&](int row, bool isNew) { wizards.append({row, isNew}); };
        r.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r.w));
        GridView *view = r.page.grid();
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(wizards.isEmpty());
        for (int i = 0; i < 3; ++i)
            r.grid.addRow({"", QStringLiteral("DEV%1").arg(i)});
        // The cell's rectangle is in the view's coordinates but the click goes to the viewport, so
        // the point is mapped. The click makes row 1 current; Down then moves to row 2, which
        // Return must open.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->viewport()->mapFrom(view, view->cellRect(1, 2).center()));
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(wizards, (QList<QPair<int, bool>>{{2, false}}));
        // Ends the first edit, so that the grid takes keys again for the second one on row 3.
        r.tool.deviceList().releaseWizardRow();
        QTest::keyClick(view, Qt::Key_Down);
        // The keypad's Enter is a key code of its own, apart from Return, and must work as well.
        QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(wizards, (QList<QPair<int, bool>>{{2, false}, {3, false}}));
    }

    // Tab runs through the device page in its order on screen: the tabs, the grid, the
    // settings fields row by row, then the buttons top to bottom and left to right.
    void tabFollowsTheOrderOnScreen() {
        Rig r;
        // Replaces the connect dialog with nothing; otherwise it could open at the start and take
        // the focus from the main window.
        r.w.hooks().showConnectDialog = [](QWidget *) {};
        r.tool.start();
        r.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&r.w));
        QTabBar *tabs = r.w.tabStrip()->tabBar();
        tabs->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), tabs);
        QStringList order;
        // Stops when the focus is lost or comes round to the tabs again; the limit of 20 keeps a
        // focus loop that never returns there from running forever.
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            if (!now || now == tabs)
                break;
            order << now->objectName();
        }
        const QStringList expected{"MSGrid2",       "TxtPeriod",   "TxtTimeOut", "TextReSend",
                                   "TxtUpLoadTime", "TextSaveRec", "Option9",    "CmdClearAll",
                                   "CmdReadDev",    "CmdGengXin",  "CmdXinJian", "CmdShanChu"};
        // Only the first twelve names are compared, so further widgets may follow them. If the
        // loop ended early, the shorter list fails the comparison.
        QCOMPARE(order.mid(0, expected.size()), expected);
    }

    // The one test on the real 5 s device time-out: the read ends no sooner (a coarse
    // timer may fire 5 % early), and by a reference started with it, as much late and a
    // margin more.
    void deviceTimeOutIsFiveSeconds() {
        constexpr int kTimeoutMs = 5000;
        // 5 % of 5000 is 250 ms, so the read may end no sooner than 4750 ms, and the reference
        // fires at 5300 ms.
        constexpr int kCoarseMs = kTimeoutMs / 20;
        Rig r;
        QVERIFY(r.open());
        r.unit.setFailure(SimUnit::Failure::Silence);
        DeviceList *list = &r.tool.deviceList();
        QElapsedTimer clock;
        qint64 endedAt = -1;
        // Keeps the first moment at which the read is no longer running. If that never comes, the
        // time stays -1 and fails the lower bound below.
        connect(list, &DeviceList::stateChanged, list, [&] {
            if (endedAt < 0 && !list->readRunning())
                endedAt = clock.elapsed();
        });
        clock.start();
        r.page.cmdReadDev()->click();
        QVERIFY(list->readRunning());
        bool readingAfter = true;
        // The state is sampled when the reference fires, not when the test gets round to looking,
        // since kWaitMs is far too loose a bound for the lateness.
        Reference after([&] { readingAfter = r.reading(); });
        after.start(kTimeoutMs + kCoarseMs + 50);
        QTRY_VERIFY_WITH_TIMEOUT(after.fired(), kWaitMs);
        QVERIFY(!readingAfter);
        QVERIFY2(endedAt >= kTimeoutMs - kCoarseMs, qPrintable(QString::number(endedAt)));
        QVERIFY(r.page.cmdGengXin()->isEnabled());
    }
};

QTEST_MAIN(TestReadAllPage)
#include "tst_readallpage.moc"
