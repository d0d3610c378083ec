/*
 * Drives DeviceList against a fake port and an in-memory grid, and checks what the user sees
 * (captions, enabled flags, progress, rows) along with the frames sent and the reply timer. Each
 * test builds its own Fixture, so nothing carries over from one test to the next. Clicks go in
 * through the list; results are read from the list, the port, the shared LinkState and the grid.
 * Row 0 of the grid is the header, so n devices make n + 1 rows.
 */
#include "protocol/devicelist.h"

#include "link/linkstate.h"
#include "protocol/acqsettings.h"
#include "protocol/devrecord.h"
#include "protocol/requests.h"

#include "fakeframeport.h"
#include "msgrecorder.h"

#include <QTest>
#include <QTimer>

namespace {

// Members are initialised in the order they are declared: req takes the addresses of state, tables
// and acq, and list those of grid, state and req, so list has to stay after them. timer4 and grid
// are references into req and tables, not copies, so a test sees changes made by the list at once.
struct Fixture {
    FakeFramePort port;
    LinkState state;
    Tables tables;
    AcqSettingsModel acq;
    RecordRequests req{port.transport(), &state, &tables, &acq};
    QTimer &timer4 = *req.deviceReplyTimeout();
    GridModel &grid = *tables.device;
    DeviceList list{&grid, &state, &req};
    QList<QPair<int, bool>> wizards;

    // n device rows; cell (r, c) of a row holds "r.c" from column 2 on, column 0 "m<r>".
    void addRows(int n) {
        // Starts at the current row count, so only missing rows are added: from 1 row (header
        // alone) with n = 3 it adds rows 1, 2 and 3, and a grid that already has n devices is left
        // as it is.
        for (int r = grid.rows(); r <= n; ++r) {
            grid.addRow();
            grid.setText(r, 0, QString("m%1").arg(r));
            grid.setText(r, DeviceTable::ColDevNo, DeviceTable::devNoLabel(r));
            for (int c = 2; c < grid.cols(); ++c)
                grid.setText(r, c, QString("%1.%2").arg(r).arg(c));
        }
    }
    void watchWizard() {
        list.openWizard = [this](int row, bool isNew) { wizards.append({row, isNew}); };
    }
};

} // namespace

class TestDeviceList : public QObject {
    Q_OBJECT
private slots:
    void readToggleStartsAndStops() {
        Fixture f;
        f.addRows(3);
        f.list.readDevClick();
        QVERIFY(f.list.readRunning());
        QCOMPARE(f.list.readCaption(), QStringLiteral("停止"));
        QVERIFY(!f.list.writeEnabled());
        QCOMPARE(f.grid.rows(), 1);
        QCOMPARE(f.grid.selectionMode(), GridModel::SelectionMode::Free);
        QVERIFY(!f.grid.highlight());
        QVERIFY(!f.grid.focusRect());
        QCOMPARE(f.port.sent, QList<QByteArray>{QByteArray::fromHex("688A0002070032DC")});
        QCOMPARE(f.state.progressPos(), 1);
        QCOMPARE(f.state.progressText(), QStringLiteral("读取参数"));
        QVERIFY(f.timer4.isActive());
        QCOMPARE(f.timer4.interval(), 5000);

        f.list.readDevClick(); // second press: stop waiting
        QVERIFY(!f.list.readRunning());
        QCOMPARE(f.list.readCaption(), QStringLiteral("读取设置"));
        QVERIFY(f.list.writeEnabled());
        QVERIFY(f.list.gridEnabled());
        QVERIFY(!f.timer4.isActive());
        // Still one frame: stopping ends the wait and sends nothing.
        QCOMPARE(f.port.sent.size(), 1);
    }

    // Unlike the read button, the write button is disabled while it runs, so the run is ended here
    // through stopWrite() and not by a second click. The grid holds no devices, and a frame still
    // goes out.
    void writeToggleLocksItselfAndTheGrid() {
        Fixture f;
        f.req.setDeviceTimeoutMs(1234);
        f.list.gengXinClick();
        QVERIFY(f.list.writeRunning());
        QCOMPARE(f.list.writeCaption(), QStringLiteral("停止"));
        QVERIFY(!f.list.writeEnabled());
        QVERIFY(!f.list.gridEnabled());
        QCOMPARE(f.port.sent.size(), 1);
        QCOMPARE(f.port.sent[0].left(6), QByteArray::fromHex("688B000E0700"));
        QCOMPARE(f.timer4.interval(), 1234);
        // A non-zero position is set by hand so that the 0 checked after stopWrite() proves a
        // reset.
        f.state.setProgressPos(5);

        f.list.stopWrite();
        QCOMPARE(f.list.writeCaption(), QStringLiteral("更新设置"));
        QVERIFY(f.list.writeEnabled());
        QVERIFY(f.list.gridEnabled());
        QCOMPARE(f.state.progressPos(), 0);
        QVERIFY(!f.timer4.isActive());
    }

    void closedPortShowsTheDialogAndChangesNothing() {
        Fixture f;
        f.addRows(2);
        f.port.open = false;
        f.list.readDevClick();
        f.list.gengXinClick();
        QCOMPARE(f.port.dialogs, 2);
        QVERIFY(!f.list.readRunning());
        QVERIFY(!f.list.writeRunning());
        QVERIFY(f.list.writeEnabled());
        QVERIFY(f.list.gridEnabled());
        // Two devices and the header are left, so a read that cannot start must not empty the
        // grid.
        QCOMPARE(f.grid.rows(), 3);
        QVERIFY(!f.timer4.isActive());
        QVERIFY(f.port.sent.isEmpty());
    }

    void newDeviceOnAnEmptyGrid() {
        Fixture f;
        f.watchWizard();
        f.list.xinJianClick();
        QCOMPARE(f.grid.rows(), 2);
        QCOMPARE(f.grid.text(1, 0), QStringLiteral("*"));
        // The label counts from 0 while device rows count from 1: row 1 is DEV0.
        QCOMPARE(f.grid.text(1, 1), QStringLiteral("DEV0"));
        for (int c = 2; c < f.grid.cols(); ++c)
            QVERIFY(f.grid.text(1, c).isEmpty());
        QCOMPARE(f.grid.row(), 1);
        QCOMPARE(f.grid.colSel(), f.grid.cols() - 1);
        QCOMPARE(f.wizards, (QList<QPair<int, bool>>{{1, true}}));
        QVERIFY(!f.list.gridEnabled());
    }

    void newDeviceCopiesTheCurrentRow() {
        Fixture f;
        f.watchWizard();
        f.addRows(3);
        f.grid.setRow(2);
        f.list.xinJianClick();
        QCOMPARE(f.grid.rows(), 5);
        QCOMPARE(f.grid.text(4, 1), QStringLiteral("DEV3"));
        // Only the settings from column 2 on are copied; the mark and the label belong to the new
        // row.
        for (int c = 2; c < f.grid.cols(); ++c)
            QCOMPARE(f.grid.text(4, c), f.grid.text(2, c));
        QCOMPARE(f.grid.text(4, 0), QStringLiteral("*"));
        QCOMPARE(f.grid.text(2, 0), QStringLiteral("m2"));
        QCOMPARE(f.grid.row(), 4);
        QCOMPARE(f.wizards, (QList<QPair<int, bool>>{{4, true}}));
    }

    void newDeviceWithoutWizardLeavesTheGridEnabled() {
        Fixture f;
        f.list.xinJianClick();
        QCOMPARE(f.grid.rows(), 2);
        QVERIFY(f.list.gridEnabled());
    }

    void sixteenDevicesAreTheLimit() {
        Fixture f;
        f.watchWizard();
        // 16 devices plus the header give 17 rows; the refused click must keep that count, open no
        // wizard and leave the grid enabled.
        f.addRows(16);
        MsgRecorder boxes;
        f.list.xinJianClick();
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text, QStringLiteral("扩展设备数，限制为最多8个！"));
        QCOMPARE(boxes.shown[0].title, QStringLiteral("提示"));
        QCOMPARE(boxes.shown[0].icon, MsgIcon::Information);
        QCOMPARE(f.grid.rows(), 17);
        QVERIFY(f.wizards.isEmpty());
        QVERIFY(f.list.gridEnabled());
    }

    void removingARowMovesTheRowsBelowUp() {
        Fixture f;
        f.addRows(4);
        f.grid.setRow(2);
        f.list.shanChuClick();
        QCOMPARE(f.grid.rows(), 4);
        QCOMPARE(f.grid.text(1, 2), QStringLiteral("1.2"));
        // Old row 3 is now row 2. Its settings move with it ("3.2"), but the label follows the
        // position, so it reads DEV1 and not DEV2.
        QCOMPARE(f.grid.text(2, 1), QStringLiteral("DEV1"));
        QCOMPARE(f.grid.text(2, 2), QStringLiteral("3.2"));
        QCOMPARE(f.grid.text(3, 1), QStringLiteral("DEV2"));
        QCOMPARE(f.grid.text(3, 36), QStringLiteral("4.36"));
        // The fixed column does not move.
        QCOMPARE(f.grid.text(2, 0), QStringLiteral("m2"));
        QCOMPARE(f.grid.text(3, 0), QStringLiteral("m3"));
        QVERIFY(f.port.sent.isEmpty());

        f.grid.setRow(3); // the last row
        f.list.shanChuClick();
        QCOMPARE(f.grid.rows(), 3);
        QCOMPARE(f.grid.text(2, 2), QStringLiteral("3.2"));
    }

    void removeAndEditNeedADevice() {
        Fixture f;
        f.watchWizard();
        f.list.shanChuClick();
        f.list.gridDoubleClick();
        QCOMPARE(f.grid.rows(), 1);
        QVERIFY(f.wizards.isEmpty());

        f.addRows(3);
        f.grid.setRow(3);
        f.list.gridDoubleClick();
        QCOMPARE(f.wizards, (QList<QPair<int, bool>>{{3, false}}));
        QVERIFY(!f.list.gridEnabled());
        QCOMPARE(f.grid.rows(), 4);
        f.list.releaseWizardRow(); // the wizard closes
        QVERIFY(f.list.gridEnabled());
    }

    // Cancel sends nothing and opens no port dialog; OK with a closed port shows both the question
    // and the dialog. An empty sent value stands for no frame at all.
    void clearAllAsksFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("dialogs");
        QTest::newRow("cancel, port open") << int(MsgResult::Cancel) << true << QByteArray() << 0;
        QTest::newRow("ok, port closed") << int(MsgResult::Ok) << false << QByteArray() << 1;
        QTest::newRow("ok, port open")
            << int(MsgResult::Ok) << true << QByteArray::fromHex("688B000200000D2C") << 0;
    }
    void clearAllAsksFirst() {
        QFETCH(int, answer);
        QFETCH(bool, open);
        QFETCH(QByteArray, sent);
        QFETCH(int, dialogs);
        Fixture f;
        f.addRows(2);
        f.port.open = open;
        MsgRecorder boxes{MsgResult(answer)};
        f.list.clearAllClick();
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text,
                 QStringLiteral("此操作将清除所有扩展设备信息和通道设置，要继续吗？"));
        QCOMPARE(boxes.shown[0].buttons, MsgButtons::OkCancel);
        QCOMPARE(boxes.shown[0].icon, MsgIcon::Question);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("提示"));
        QCOMPARE(f.port.sent, sent.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{sent});
        QCOMPARE(f.port.dialogs, dialogs);
        // The click itself keeps the rows and starts no reply timer, even after OK.
        QCOMPARE(f.grid.rows(), 3);
        QVERIFY(!f.timer4.isActive());
    }
};

// The reply timer needs an application object and its event dispatcher, which this macro sets up
// before the tests run.
QTEST_MAIN(TestDeviceList)
#include "tst_devicelist.moc"
