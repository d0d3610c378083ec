/*
 * Drives the settings page through its real widgets and compares the text commands it sends and
 * the replies it shows. Most tests build a bare page whose sender only records, so a click can be
 * checked at once and without a link. Tests that need tab focus, the scroll bar, the menus or a
 * running display timer start the whole main window on a simulated unit, and wait for requests to
 * arrive there. Fixtures are local to their test, so no widget state passes from one to the next.
 */
#include "common/gbk.h"
#include "common/tables.h"
#include "mainwin/devicepage.h"
#include "mainwin/mainwindow.h"
#include "mainwin/settingspage.h"
#include "mainwin/tabstrip.h"
#include "app/tool.h"
#include "common/twips.h"
#include "msgrecorder.h"
#include "reference.h"
#include "protocol/settingdesign.h"
#include "protocol/textcommands.h"
#include "simlink.h"
#include "toolonunit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

// An upper bound, not a delay: a wait that uses it ends as soon as its condition holds.
constexpr int kWaitMs = kLoadCeilingMs;

// A settings page on its own, with the start-up's list entries, recording what it sends.
struct Page {
    // Must stay declared before the page, which is constructed from it and has to be destroyed
    // first.
    Tables tables;
    SettingsPage page{tables};
    QStringList sent;
    Page() {
        // Done before the recorder is attached, so sent starts empty and holds just what a test
        // triggers.
        page.applyStartSelections();
        // The lambda keeps this, so a Page must stay where it was built. Decoding from GBK lets
        // tests compare readable text, and the true result reports the bytes as sent.
        page.commands()->setSender([this](const QByteArray &b) {
            sent << Gbk::decode(b);
            return true;
        });
    }
    // Searches by object name and by type, and gives null when either does not match.
    template <typename T> T *find(const QString &name) const { return page.findChild<T *>(name); }
};

// The tool's main window started without a connect dialog.
struct Window : ToolOnUnit {
    Window() : ToolOnUnit(ToolOnUnitSetup{.unitRecords = false, .boxesAnsweredOk = false}) {
        // Has to be replaced before load(), or the start-up could open the dialog and disturb
        // focus and input.
        w.hooks().showConnectDialog = [](QWidget *) {};
        w.load();
    }
};

} // namespace

class TestSettingsPage : public QObject {
    Q_OBJECT
private slots:
    // Looks the controls up as the command code does, by name, so a renamed or retyped widget
    // fails here with its name in the message.
    void everyControlHasItsName() {
        Page p;
        // The names the text-command code addresses the controls by.
        using namespace SettingNames;
        QStringList edits{textComLpit()};
        // Numbers 2 and 3 are missing because those two network rows hold combo boxes, looked up
        // further down. Row 7 is included although it is hidden, since findChild finds hidden
        // widgets too.
        for (int i : {0, 1, 4, 5, 6, 7, 8})
            edits << textNet(i);
        for (int i = 0; i <= 10; ++i)
            edits << textDtuSet(i);
        for (const QString &name : edits)
            QVERIFY2(p.find<QLineEdit>(name), qPrintable(name));
        const QStringList lists{comboCom(0), comboCom(1), comboCom(2),    comboCom(3),
                                comboNet(2), comboNet(3), comboDtuSet(1), comboRtuSet()};
        for (const QString &name : lists)
            QVERIFY2(p.find<QComboBox>(name), qPrintable(name));
        const int rows[][2] = {{5, 0}, {9, 0}, {6, 0}};
        const char *kinds[] = {"Com", "Net", "DTU"};
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < rows[k][0]; ++i) {
                for (const char *what : {"Write", "Read"}) {
                    // Built from kind, action and row number: k = 1 and i = 8 give CmdNetWrite_8
                    // and CmdNetRead_8, the last of the nine network rows.
                    const QString name = QString("Cmd%1%2_%3").arg(kinds[k], what).arg(i);
                    auto *b = p.find<QPushButton>(name);
                    QVERIFY2(b, qPrintable(name));
                    // Wrapping the literal in QString makes this a comparison of text; two char
                    // pointers would be compared by address.
                    QCOMPARE(b->text(), QString(what == QString("Write") ? "写入" : "读出"));
                }
            }
        }
        for (const char *frame : {"FrameCom", "FrameNet", "FrameDTUSet"})
            QVERIFY(p.find<QGroupBox>(frame));
        QVERIFY(p.find<QScrollBar>("VSBar1"));
    }

    // Tab walks the page row by row: the row's field, "写入", "读出", then the next row's
    // field, through the three frames.
    void tabRunsRowByRow() {
        // Declared before the window so that it outlives it and also catches a box raised during
        // start-up or closing.
        MsgRecorder boxes;
        Window win;
        win.w.show();
        // The page must be the visible tab, because Tab skips widgets that are not visible.
        win.w.selectTab(2);
        QApplication::setActiveWindow(&win.w);
        // Without an active window focusWidget() is null and no key press would reach a field.
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
        SettingsPage *p = win.w.settingsPage();
        QList<QWidget *> expected;
        for (int i = 0; i < 4; ++i)
            expected << p->comboCom(i) << p->cmdComWrite(i) << p->cmdComRead(i);
        expected << p->textComLpit() << p->cmdComWrite(4) << p->cmdComRead(4);
        for (int i = 0; i < 9; ++i) {
            if (i == 7)
                continue; // the hidden reconnect-time row
            // The cast gives both branches one type; a combo box pointer and a line edit pointer
            // have no common type of their own.
            QWidget *field =
                i == 2 || i == 3 ? static_cast<QWidget *>(p->comboNet(i)) : p->textNet(i);
            expected << field << p->cmdNetWrite(i) << p->cmdNetRead(i);
        }
        expected << p->textDtuSet(0) << p->cmdDtuWrite(0) << p->cmdDtuRead(0);
        expected << p->comboDtuSet1() << p->cmdDtuWrite(1) << p->cmdDtuRead(1);
        // From here field and button numbers part: the RTU row has its picker first, then the one
        // box of its six that shows at the start.
        expected << p->comboRtuSet() << p->textDtuSet(2) << p->cmdDtuWrite(2) << p->cmdDtuRead(2);
        // This row has two boxes, mode (3) and time (1), before its buttons. The rows below
        // therefore pair box 9 with buttons 4 and box 10 with buttons 5.
        expected << p->textDtuSet(3) << p->textDtuSet(1) << p->cmdDtuWrite(3) << p->cmdDtuRead(3);
        expected << p->textDtuSet(9) << p->cmdDtuWrite(4) << p->cmdDtuRead(4);
        expected << p->textDtuSet(10) << p->cmdDtuWrite(5) << p->cmdDtuRead(5);

        expected.first()->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), expected.first());
        for (int i = 1; i < expected.size(); ++i) {
            // The key goes to whatever has the focus now, so the first wrong step is the one
            // reported.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(QApplication::focusWidget() == expected[i],
                     qPrintable(QString("step %1: %2 instead of %3")
                                    .arg(i)
                                    .arg(QApplication::focusWidget()
                                             ? QApplication::focusWidget()->objectName()
                                             : QString("nothing"))
                                    .arg(expected[i]->objectName())));
        }
    }

    void controlStates() {
        Page p;
        QCOMPARE(p.page.textNet(6)->echoMode(), QLineEdit::Password);
        // The reconnect row is hidden, box and buttons alike; the heartbeat row shows.
        QVERIFY(p.page.textNet(7)->isHidden());
        QVERIFY(p.page.cmdNetWrite(7)->isHidden());
        QVERIFY(p.page.cmdNetRead(7)->isHidden());
        // The page is never shown here, so isVisible() would be false for every widget; isHidden()
        // tells just the ones hidden on purpose.
        QVERIFY(!p.page.textNet(8)->isHidden());
        // Both rows lie at the same height, so showing row 7 again would cover the heartbeat row.
        QCOMPARE(p.page.textNet(7)->geometry().top(), p.page.textNet(8)->geometry().top());
        QCOMPARE(p.page.comboNet(3)->count(), 8);
        // Compared character by character: the opening bracket is ASCII, the closing one full
        // width. The tool tip below likewise ends in a space.
        QCOMPARE(p.page.comboNet(3)->itemText(7), QStringLiteral("不联网(RTU模式）"));
        QCOMPARE(p.page.comboCom(1)->toolTip(), QStringLiteral("DTU 串口 数据位 "));
        QCOMPARE(p.page.textDtuSet(1)->toolTip(),
                 QStringLiteral("设定时间内收不到遥控数据，将输出通道默认值，最短60秒，0为不启用"));
        QCOMPARE(p.page.textDtuSet(3)->text(), QStringLiteral("关闭"));
        QCOMPARE(p.page.textNet(1)->text(), QStringLiteral("7707"));
        // Only the device-address box of the RTU row shows at first.
        QVERIFY(!p.page.textDtuSet(2)->isHidden());
        for (int i = 4; i <= 8; ++i)
            QVERIFY(p.page.textDtuSet(i)->isHidden());
    }

    void writeButtonsSendTheirCommands() {
        Page p;
        for (int i = 0; i < 5; ++i)
            p.page.cmdComWrite(i)->click();
        for (int i = 0; i < 9; ++i) {
            if (i != 7) // hidden: a hidden button cannot be clicked by the user
                p.page.cmdNetWrite(i)->click();
        }
        for (int i = 0; i < 6; ++i)
            p.page.cmdDtuWrite(i)->click();
        // One write button serves six boxes. Entry 0 went out in the loop above; entry k from 1 on
        // sends box k + 3, so k = 1 sends box 4 as MADR0 and k = 5 sends box 8 as SDEV.
        for (int k = 1; k < 6; ++k) {
            p.page.comboRtuSet()->setCurrentIndex(k);
            p.page.cmdDtuWrite(2)->click();
        }
        // In click order: 5 serial, 8 network, 6 DTU and 5 more RTU commands, 24 in all. Empty
        // user name and password still go out, with nothing after the equals sign, and the mode
        // row joins its two boxes into one command, "0,60".
        const QStringList expected{"QZ+BAUD=4",       "QZ+DABT=8",
                                   "QZ+STOP=1",       "QZ+CHCK=0",
                                   "QZ+LPIT=50",      "QZ+DNS=" + kDefaultDataCenter,
                                   "QZ+PORT=7707",    "QZ+SRCD=3",
                                   "QZ+WT=0",         "QZ+APN=CMNET",
                                   "QZ+UN=",          "QZ+UP=",
                                   "QZ+OHRT=60",      "QZ+PHO=00000000001",
                                   "QZ+SMSO=0",       "QZ+RTU=01",
                                   "QZ+RMTE=0,60",    "QZ+SUBT=TAQZ1-2",
                                   "QZ+PUBT=TAQZ2-1", "QZ+MADR0=10001",
                                   "QZ+MADR1=30001",  "QZ+MADR2=1",
                                   "QZ+MADR3=20001",  "QZ+SDEV=0"};
        QCOMPARE(p.sent, expected);
    }

    void typedValuesFollowTheRules() {
        MsgRecorder boxes;
        Page p;
        // The box starts with "01", so typing without clearing would add to that text.
        p.page.textDtuSet(2)->clear();
        QTest::keyClicks(p.page.textDtuSet(2), "5");
        p.page.cmdDtuWrite(2)->click();
        QCOMPARE(p.page.textDtuSet(2)->text(), QStringLiteral("05"));
        // One above the upper limit of 1000. The write has to stop at the message, which is why
        // sent below still holds just the RTU command.
        p.page.textComLpit()->setText("1001");
        p.page.cmdComWrite(4)->click();
        QCOMPARE(p.sent, QStringList{"QZ+RTU=05"});
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown.at(0).text, QStringLiteral("设置值超出范围 10～1000"));
    }

    void readButtonClearsOnlyItsRow() {
        Page p;
        // Entry 2 stands for box 5, so box 5 alone is emptied, while its neighbour 4 and the
        // address box 2 keep their values.
        p.page.comboRtuSet()->setCurrentIndex(2);
        p.page.cmdDtuRead(2)->click();
        QCOMPARE(p.page.textDtuSet(5)->text(), QString());
        QCOMPARE(p.page.textDtuSet(4)->text(), QStringLiteral("10001"));
        QCOMPARE(p.page.textDtuSet(2)->text(), QStringLiteral("01"));
        p.page.cmdComRead(3)->click();
        // An index of -1 means no entry is chosen, the cleared state of a combo box.
        QCOMPARE(p.page.comboCom(3)->currentIndex(), -1);
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(p.sent, (QStringList{"QZ+MADR1=?", "QZ+CHCK=?"}));
    }

    void repliesFillTheWidgets() {
        Page p;
        SettingsCommands *c = p.page.commands();
        // Replies are handed straight to the decoder, with no request before them. The number is a
        // code, not the rate: 9 selects the entry 115200.
        QVERIFY(c->decodeSettingReply("QZ_BAUD:9\r\nOK\r\n"));
        QVERIFY(c->decodeSettingReply("QZ_UP:pw\r\nOK\r\n"));
        QVERIFY(c->decodeSettingReply("QZ_MADR3:40001\r\nOK\r\n"));
        QCOMPARE(p.page.comboCom(0)->currentText(), QStringLiteral("115200"));
        QCOMPARE(p.page.textNet(6)->text(), QStringLiteral("pw"));
        // The picker still stands on entry 0, so the reply's own name decides which box is filled,
        // even a hidden one.
        QCOMPARE(p.page.textDtuSet(7)->text(), QStringLiteral("40001"));
    }

    void typingInTheModeBoxForgetsTheRepliedMode() {
        MsgRecorder boxes;
        Page p;
        QLineEdit *mode = p.page.textDtuSet(3);
        // The box shows a text for mode 5, and an untouched box writes that 5 back. Once edited,
        // the same text is refused with a message.
        QVERIFY(p.page.commands()->decodeSettingReply("QZ_RMTE:5,60\r\nOK\r\n"));
        QCOMPARE(mode->text(), QStringLiteral("ON 接收"));
        p.page.cmdDtuWrite(3)->click();
        QCOMPARE(p.sent, QStringList{"QZ+RMTE=5,60"});
        // Typing and taking it back leaves the same text, but it is the user's now.
        QTest::keyClick(mode, Qt::Key_End);
        // Keys are used because they count as user edits; setText() emits no textEdited signal.
        // End was pressed first so that Backspace removes the x and nothing else.
        QTest::keyClicks(mode, "x");
        QTest::keyClick(mode, Qt::Key_Backspace);
        QCOMPARE(mode->text(), QStringLiteral("ON 接收"));
        p.page.cmdDtuWrite(3)->click();
        QCOMPARE(p.sent.size(), 1);
        QCOMPARE(boxes.shown.size(), 1);
    }

    void rtuFieldDisplayShowsTheChosenBox() {
        Window win;
        SettingsPage *page = win.w.settingsPage();
        QVERIFY(page->rtuFieldDisplay()->isActive());
        page->comboRtuSet()->setCurrentIndex(3);
        // The boxes are switched by a running display, not within the index change, so the test
        // has to wait for it.
        QTRY_VERIFY_WITH_TIMEOUT(!page->textDtuSet(6)->isHidden(), kWaitMs);
        for (int i : {2, 4, 5, 7, 8})
            QVERIFY(page->textDtuSet(i)->isHidden());
        // All six share one place after the start-up.
        QCOMPARE(page->textDtuSet(6)->geometry(), page->textDtuSet(2)->geometry());
    }

    void scrollBarMovesTheThreeFrames() {
        Window win;
        SettingsPage *page = win.w.settingsPage();
        // setValue() clamps to the maximum, so with a smaller range the shift checked below would
        // not be reached.
        QVERIFY(page->vsBar1()->maximum() >= 2);
        page->vsBar1()->setValue(2);
        const std::array<int, 3> tops = page->frameTops();
        // Two steps move a frame up by 240 twips, 120 a step, from its resting top. The
        // subtraction comes before the conversion to pixels so that rounding happens once.
        QCOMPARE(page->frameCom()->y(), twipsToPx(tops[0] - 240));
        QCOMPARE(page->frameNet()->y(), twipsToPx(tops[1] - 240));
        QCOMPARE(page->frameDtuSet()->y(), twipsToPx(tops[2] - 240));
        page->vsBar1()->setValue(0);
        // Back at 0 the frame is exactly at its resting top, so positions are not built up from
        // earlier moves.
        QCOMPARE(page->frameDtuSet()->y(), twipsToPx(tops[2]));
    }

    void infoMenuSendsListAndTheTextUnlocksThePages() {
        Window win;
        SimUnit &unit = win.unit;
        QVERIFY(unit.isValid());
        QVERIFY(win.open());
        SettingsPage *page = win.w.settingsPage();
        win.w.menus().mnuQZ_LIST->trigger();
        QVERIFY(unit.waitForRequests(1, kWaitMs));
        QCOMPARE(unit.requests(), QList<QByteArray>{"QZ+LIST"});
        QCOMPARE(page->comboCom(0)->currentIndex(), -1);                // cleared by the request
        QCOMPARE(page->textDtuSet(4)->text(), QStringLiteral("10001")); // kept

        // Both are disabled by hand, so that finding them enabled afterwards can only come from
        // the parsed text.
        win.w.devicePage()->setEnabled(false);
        win.w.tabStrip()->setEnabled(false);
        QVERIFY(page->commands()->parseListReply("QZ_LIST\r\n串口停止位:2\r\n"));
        // The text gives the number of stop bits, the list counts from 0: 2 becomes entry 1.
        QCOMPARE(page->comboCom(2)->currentIndex(), 1);
        QVERIFY(win.w.devicePage()->isEnabled());
        QVERIFY(win.w.tabStrip()->isEnabled());
        win.w.link().close();
    }

    void toolReadsTheInformationTextThenThePhoneTable() {
        ToolOnUnit r(ToolOnUnitSetup{.unitRecords = false});
        MainWindow &w = r.w;
        SimUnit &unit = r.unit;
        QVERIFY(unit.isValid());
        const QString text = QStringLiteral("QZ_LIST\r\n主端口:5001\r\n用户名:card\r\n"
                                            "外挂设备数:2\r\n发布号:PUB-9\r\n");
        // Set before the connection opens, and encoded to GBK because the unit answers with bytes,
        // not with text.
        unit.setTextReply("QZ+LIST", Gbk::encode(text));
        QVERIFY(r.open());
        w.menus().mnuQZ_LIST->trigger();
        // One menu click leads to two requests. The second follows the text's arrival, so once it
        // is there the fields can be checked without another wait.
        QVERIFY(unit.waitForRequests(2, kWaitMs));
        QCOMPARE(unit.requests().at(0), QByteArray("QZ+LIST"));
        QCOMPARE(unit.requests().at(1), QByteArray::fromHex("688A000210003D2C"));
        SettingsPage *page = w.settingsPage();
        QCOMPARE(page->textNet(1)->text(), QStringLiteral("5001"));
        QCOMPARE(page->textNet(5)->text(), QStringLiteral("card"));
        QCOMPARE(page->textDtuSet(8)->text(), QStringLiteral("2"));
        QCOMPARE(page->textDtuSet(10)->text(), QStringLiteral("PUB-9"));
        w.link().close();
    }
};

// Creates a QApplication, which widgets need.
QTEST_MAIN(TestSettingsPage)
#include "tst_settingspage.moc"
