#include "link/connectdialog.h"
#include "link/linkstate.h"
#include "link/seriallink.h"
#include "mainwin/devicepage.h"
#include "mainwin/mainwindow.h"
#include "mainwin/phonepage.h"
#include "app/tool.h"
#include "mainwin/widgetmessages.h"
#include "common/msgbox.h"
#include "simunit.h"
#include "toolonunit.h"
#include "reference.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

constexpr int kWaitMs = kLoadCeilingMs;
// Long enough for many ticks of the connect dialog's 50 ms progress display.
constexpr int kBoxOpenMs = 600;

// What a real message box saw while it was open, answered by OK after kBoxOpenMs.
struct BoxWatch {
    QString text;
    QWidget *parent = nullptr;
    bool dialogAliveAtAnswer = false;
    bool answered = false;
};

// Answers the first real message box after kBoxOpenMs, noting its text, its owner and
// whether the connect dialog was still there when it was answered.
void watchBox(BoxWatch &watch, ConnectDialogHost &dialogs) {
    auto *poll = new QTimer;
    auto *open = new QElapsedTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, open, &watch, &dialogs] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (!open->isValid()) {
            open->start();
            watch.text = box->text();
            watch.parent = box->parentWidget();
        }
        if (open->elapsed() < kBoxOpenMs)
            return;
        watch.dialogAliveAtAnswer = dialogs.dialog() != nullptr;
        watch.answered = true;
        poll->stop();
        poll->deleteLater();
        delete open;
        box->button(QMessageBox::Ok)->click();
    });
    poll->start(20);
}

} // namespace

// Real message boxes (not the test seam) against the whole tool on a simulated unit.
class TestWidgetMessages : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { setMessageHandler({}); }

    // The connect dialog is active when a box opens, and the phone-table reply that ends
    // the read-all sequence arrives while it is open: the dialog must not take the box
    // with it when it closes; it closes once the box has been answered.
    void boxOutlivesTheConnectDialogThatWasActive() {
        // Boxes shown for real: none recorded in place of the window's own.
        ToolOnUnit r(ToolOnUnitSetup{.unitRecords = false, .boxesAnsweredOk = false});
        SimUnit &unit = r.unit;
        Tool &tool = r.tool;
        QVERIFY2(unit.isValid(), qPrintable(unit.errorString()));
        unit.setRecord(7, 0, QByteArray::fromHex("000001050000000A00000000"));
        unit.setRecord(6, 0, QByteArray(104, '\0'));
        constexpr int kDi = 8; // a channel chain long enough to press a button during it
        unit.setChannelCounts(kDi, 0, 0, 0);
        for (int i = 0; i < kDi; ++i)
            unit.setRecord(2, i, QByteArray(126, '\0'));
        unit.setTextReply("QZ+LIST", "QZ_LIST\r\nOK\r\n");
        // No phone-table record: the unit answers its read with n = 0.

        tool.start(); // without a template database: its box is answered by the seam
        installWidgetMessages(&tool.window());
        MainWindow &w = tool.window();
        QPointer<ConnectDialog> dialog = tool.connectDialogs().dialog();
        QVERIFY(dialog);
        QVERIFY(r.connectTo(unit)); // "连接"
        QTRY_COMPARE_WITH_TIMEOUT(w.linkState().progressText(), QStringLiteral("开关量输入"),
                                  kWaitMs);

        // A click on the still open dialog makes it the active window.
        dialog->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), dialog.data());

        BoxWatch watch;
        watchBox(watch, tool.connectDialogs());
        // A box raised while the read-all runs on to its end (the press of a page
        // button that tells something, an error of the template store).
        QTimer::singleShot(
            0, &w, [] { showMessage(QStringLiteral("号码表空的"), QStringLiteral("提示")); });
        QTRY_VERIFY_WITH_TIMEOUT(watch.answered, kWaitMs);

        QCOMPARE(watch.text, QStringLiteral("号码表空的"));
        QCOMPARE(watch.parent, &w);
        QVERIFY2(watch.dialogAliveAtAnswer, "the dialog closed while the box was open");
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, kWaitMs); // the rest of the sequence
        w.link().close();
    }

    // A box raised by a click on the main window while another window is active (the
    // device limit) belongs to the main window too.
    void boxBelongsToTheMainWindowWhateverIsActive() {
        ToolOnUnit r(ToolOnUnitSetup{.unitRecords = false, .boxesAnsweredOk = false});
        Tool &tool = r.tool;
        tool.start();
        installWidgetMessages(&tool.window());
        MainWindow &w = tool.window();
        ConnectDialog *dialog = tool.connectDialogs().dialog();
        QVERIFY(dialog);
        dialog->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), dialog);

        w.tables().device->setRows(17); // header and 16 devices: the list is full
        BoxWatch watch;
        watchBox(watch, tool.connectDialogs());
        w.devicePage()->cmdXinJian()->click(); // "新建设备"
        QVERIFY(watch.answered);
        QCOMPARE(watch.text, QStringLiteral("扩展设备数，限制为最多8个！"));
        QCOMPARE(watch.parent, &w);
    }
};

QTEST_MAIN(TestWidgetMessages)
#include "tst_widgetmessages.moc"
