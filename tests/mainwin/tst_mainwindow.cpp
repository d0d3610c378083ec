/*
 * Drives the main window through its start-up, page switching, resizing, menus and closing, and
 * checks what a user would see. The recording fixture replaces the start-up hooks before it loads
 * and shows the window, so the order of calls and the state at certain hooks can be compared
 * afterwards. Tests that need no recorded start-up take a bare window and load it themselves, or
 * leave it unloaded. Page tests act through real mouse clicks and then compare the visible page,
 * the tree selection and the tables behind the grids. The tables belong to the window and not to
 * the pages, so their rows have to outlive a page switch.
 */
#include "barewindow.h"
#include "common/gridmodel.h"
#include "link/seriallink.h"
#include "mainwin/calibpage.h"
#include "mainwin/channelpage.h"
#include "mainwin/devicepage.h"
#include "mainwin/gridview.h"
#include "mainwin/layout.h"
#include "mainwin/mainwindow.h"
#include "mainwin/phonepage.h"
#include "mainwin/settingspage.h"
#include "mainwin/statusnotice.h"
#include "mainwin/tabstrip.h"
#include "common/twips.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QScreen>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

// A main window started with hooks that record their calls (and, like the real channel
// pick, append row 1 to the picked table).
struct Started {
    // The hooks must be in place before load(), because load() is what calls them and it does its
    // work once. The window is then shown and waited for, since the visibility and geometry checks
    // and the mouse clicks need it on screen. The lambdas capture this, so a Started has to stay
    // where it was built.
    Started() {
        StartupHooks &h = w.hooks();
        h.resetDevNameList = [this] { calls << "resetDevNames"; };
        h.channelPick = [this](int k) {
            calls << QString("pick%1").arg(k);
            w.tables().channel[k]->addRow({"", "CH1"});
        };
        // Runs once for each list written through and overwrites rowsAtWriteThrough each time, so
        // the value left at the end is the one seen by the last list, ComboAoutType.
        h.writeThrough = [this](QObject *list) {
            calls << "write:" + list->objectName();
            // The rows of the channel picks are there when the lists write through.
            rowsAtWriteThrough = w.tables().channel[KindAO]->rows();
        };
        h.resetRangeBoxes = [this](int k) { calls << QString("reset%1").arg(k); };
        // Keeps the device grid as it was at this moment, which lets a test prove that it was
        // already set when the database step began.
        h.initDataBase = [this] {
            calls << "initDataBase";
            devGridAtInit = w.devGrid();
        };
        // Records the owner and the number of top-level tree nodes instead of opening a dialog, so
        // no extra window gets in the way of the tests that use this fixture.
        h.showConnectDialog = [this](QWidget *owner) {
            calls << "connectDialog";
            connectOwner = owner;
            treeNodesAtConnect = w.treeView()->topLevelItemCount();
        };
        h.editionSwitch = [this] { calls << "edition"; };
        w.load();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    // Looks a child up by its object name; the result is null when there is no child of that type
    // and name.
    template <typename T> T *find(const QString &name) const { return w.findChild<T *>(name); }

    // Must stay declared before w, which is a reference into it and is bound in declaration order.
    BareWindow bare;
    MainWindow &w = bare.w;
    QStringList calls;
    // The start value -1 cannot come from a real row count, so a hook that never ran shows up in
    // the comparison. The null pointers and the other -1 below serve the same end.
    int rowsAtWriteThrough = -1;
    GridModel *devGridAtInit = nullptr;
    QWidget *connectOwner = nullptr;
    int treeNodesAtConnect = -1;
};

// The minimum outer width on the window's screen: 15360 twips, or the screen's available
// width where that is less (the offscreen test screen is 800 pixels wide).
int minOuterWidth(const QWidget &w) {
    // At 96 dpi a pixel is 15 twips, so 15360 twips make 1024 pixels; on the 800 pixel screen the
    // result is 800.
    return std::min(twipsToPxCeil(kMinWindowWidthTwips), w.screen()->availableGeometry().width());
}

// Test functions build a window of their own, so rows, selection and sizes do not leak from one to
// the next. The exception is listsShowTheirStartEntries, whose data rows share one window because
// they only read from it.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // Compares the whole call list, so a missing, repeated or moved hook fails as well as a wrong
    // one.
    void startupRunsTheHooksInOrder() {
        Started s;
        // The order carries dependencies: the four picks fill the channel tables before any list
        // writes through, and reset1 and reset3 each follow directly on the type list written
        // before them, ComboAinType and ComboAoutType.
        const QStringList expected{"resetDevNames",
                                   "pick0",
                                   "pick1",
                                   "pick2",
                                   "pick3",
                                   "write:ComboKoutMode",
                                   "write:ComboAoutMode",
                                   "write:ComboAinType",
                                   "reset1",
                                   "write:ComboAoutType",
                                   "reset3",
                                   "initDataBase",
                                   "connectDialog",
                                   "edition"};
        QCOMPARE(s.calls, expected);
        // The header row plus the one row appended by pick3.
        QCOMPARE(s.rowsAtWriteThrough, 2);
        QCOMPARE(s.devGridAtInit, s.w.tables().device);
        QCOMPARE(s.connectOwner, &s.w);
        // Both root nodes exist by the time the connect dialog is asked for, so the tree is built
        // before that step.
        QCOMPARE(s.treeNodesAtConnect, 2);
    }

    // A second load() must not reach any hook; otherwise the picks would append their rows again
    // and a second connect dialog would be requested.
    void loadRunsOnce() {
        Started s;
        s.calls.clear();
        s.w.load();
        QVERIFY(s.calls.isEmpty());
    }

    void opensOnTheDevicePageWithTheDiPageReadyBehindTheChannelTab() {
        Started s;
        QCOMPARE(s.w.windowTitle(), QString("Ovra 参数设置V1.3"));
        QVERIFY(s.w.devicePage()->isVisible());
        QVERIFY(!s.w.frame2()->isVisible());
        QVERIFY(!s.w.settingsPage()->isVisible());
        QVERIFY(!s.w.phonePage()->isVisible());
        QCOMPARE(s.w.tabStrip()->tabBar()->currentIndex(), 0);
        QCOMPARE(s.w.shownChannelKind(), int(KindDI));
        // Frame2 is hidden behind the device page, so isVisible() would be false for every channel
        // page. isVisibleTo() asks instead whether the page would show once Frame2 does.
        QVERIFY(s.w.channelPage(KindDI)->isVisibleTo(s.w.frame2()));
        QVERIFY(s.w.channelPage(KindDI)->grid()->isVisibleTo(s.w.frame2()));
        for (int k = 1; k < kChannelKinds; ++k) {
            QVERIFY(!s.w.channelPage(k)->isVisibleTo(s.w.frame2()));
            QVERIFY(!s.w.channelPage(k)->grid()->isVisibleTo(s.w.frame2()));
        }
        // Page frames have no border.
        QCOMPARE(s.w.devicePage()->frameShape(), QFrame::NoFrame);
        QCOMPARE(s.w.frame2()->frameShape(), QFrame::NoFrame);
        QCOMPARE(s.w.settingsPage()->frameShape(), QFrame::NoFrame);
        // Window at its minimum outer size (lowered to a screen too small for it).
        QCOMPARE(s.w.frameGeometry().width(), minOuterWidth(s.w));
        // Only the width is compared against a limit set by the screen; the height is expected in
        // full.
        QCOMPARE(s.w.frameGeometry().height(), twipsToPxCeil(kMinWindowHeightTwips));
    }

    // The recorded picks gave each channel table a second row during start-up, so finding a single
    // row here also shows that load() takes the tables back to their header before it ends.
    void tablesHoldHeaderRowsOnlyAndCalibrationTablesTheirRange() {
        Started s;
        Tables &t = s.w.tables();
        // One entry for each channel kind, in index order. It is compared with the last header
        // column, so it also catches a header that is shorter or longer than kChannelCols says.
        const QString firstHeaders[kChannelKinds] = {"关联输出", "号码表选择", "指令控制低内容",
                                                     "短信指令内容"};
        for (int k = 0; k < kChannelKinds; ++k) {
            GridModel &g = *t.channel[k];
            QCOMPARE(g.rows(), 1);
            QCOMPARE(g.cols(), kChannelCols[k]);
            QCOMPARE(g.text(0, 1), QString("通道"));
            QCOMPARE(g.text(0, g.cols() - 1), firstHeaders[k]);
            QCOMPARE(g.row(), 0);
            QVERIFY(!g.highlight());
            QVERIFY(!g.focusRect());
            QCOMPARE(g.selectionMode(), GridModel::SelectionMode::Free);
            QCOMPARE(g.rowHeight(0), 480);
            // The view is checked apart from the model: a selection in the grid's own selection
            // model would be painted even though the model has its highlight off.
            QVERIFY(s.w.channelPage(k)->grid()->selectionModel()->selectedIndexes().isEmpty());
        }
        QCOMPARE(t.channel[KindDI]->colWidth(5), 2000);
        QCOMPARE(t.channel[KindAI]->colWidth(3), 1300);
        QCOMPARE(t.channel[KindDO]->colWidth(2), 960);
        QCOMPARE(t.channel[KindAO]->colWidth(9), 600);

        GridModel &dev = *t.device;
        QCOMPARE(dev.rows(), 1);
        QCOMPARE(dev.cols(), 37);
        QCOMPARE(dev.text(0, 1), QString("设备号"));
        QCOMPARE(dev.text(0, 35), QString("采集指令"));
        QVERIFY(!dev.highlight());
        QVERIFY(!dev.focusRect());
        // The selection runs from column 1 to column 36, the last of the 37, and leaves out column
        // 0.
        QCOMPARE(dev.col(), 1);
        QCOMPARE(dev.colSel(), 36);
        QCOMPARE(dev.rowHeight(0), 480);
        QCOMPARE(dev.colWidth(21), 3000);
        QCOMPARE(dev.colWidth(35), 2800);
        QCOMPARE(s.w.devGrid(), t.device);

        QCOMPARE(t.phone->rows(), 1);
        QCOMPARE(t.phone->text(0, 1), QString("序号"));
        QCOMPARE(t.phone->text(0, 2), QString("电话号码"));

        // One header row and eight input rows, each starting with the 10V range; the output table
        // below has two such rows under its header.
        QCOMPARE(t.aiCalib->rows(), 9);
        QCOMPARE(t.aiCalib->text(0, 4), QString("误差（%）"));
        for (int r = 1; r <= 8; ++r)
            QCOMPARE(t.aiCalib->text(r, 1), QString("10V"));
        QCOMPARE(t.aoCalib->rows(), 3);
        QCOMPARE(t.aoCalib->text(0, 2), QString("DTU输出值"));
        for (int r = 1; r <= 2; ++r)
            QCOMPARE(t.aoCalib->text(r, 1), QString("10V"));
    }

    // The text column is the entry shown after start, which need not be the first in its list. The
    // DI and DO pickers offer 256 channels, the AI and AO pickers 64.
    void listsShowTheirStartEntries_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");

        QTest::newRow("DI picker") << "ComboChSn_0" << 256 << "CH1";
        QTest::newRow("AI picker") << "ComboChSn_1" << 64 << "CH1";
        QTest::newRow("DO picker") << "ComboChSn_2" << 256 << "CH1";
        QTest::newRow("AO picker") << "ComboChSn_3" << 64 << "CH1";
        QTest::newRow("DO power-on") << "ComboKoutMode" << 4 << "无操作";
        QTest::newRow("AO power-on") << "ComboAoutMode" << 3 << "无操作";
        QTest::newRow("AI type") << "ComboAinType" << 3 << "其它";
        QTest::newRow("AO type") << "ComboAoutType" << 3 << "其它";
        QTest::newRow("AI range") << "ComboAIchg" << 2 << "10V";
        QTest::newRow("AO range") << "ComboAOchg" << 2 << "10V";
        QTest::newRow("baud") << "ComboCom_0" << 9 << "9600";
        QTest::newRow("data bits") << "ComboCom_1" << 2 << "8";
        QTest::newRow("stop bits") << "ComboCom_2" << 2 << "1";
        QTest::newRow("parity") << "ComboCom_3" << 3 << "无";
        QTest::newRow("access") << "ComboNet_2" << 8 << "TCP-2630";
        QTest::newRow("network mode") << "ComboNet_3" << 8 << "自动联网（2G、3G、4G、Wifi）";
        QTest::newRow("sms") << "ComboDTUSet_1" << 3 << "关闭";
        QTest::newRow("rtu") << "ComboRTUset" << 6 << "设备地址";
    }

    void listsShowTheirStartEntries() {
        // The window is built for the first row and reused by the rest, which saves 17 start-ups
        // for 18 rows. The row with ComboRTUset must stay last in the data, as it is the one that
        // destroys the window.
        static std::unique_ptr<Started> s;
        if (!s)
            s = std::make_unique<Started>();
        QFETCH(QString, name);
        auto *list = s->find<QComboBox>(name);
        QVERIFY2(list, qPrintable(name));
        QTEST(list->count(), "count");
        QTEST(list->currentText(), "text");
        // Entries count from zero and channels from one, so index 63 has to read CH64. Together
        // with the count and CH1 this pins both ends of the list.
        if (name == QLatin1String("ComboChSn_1"))
            QCOMPARE(list->itemText(63), QString("CH64"));
        if (name == QLatin1String("ComboChSn_2"))
            QCOMPARE(list->itemText(255), QString("CH256"));
        if (name == QLatin1String("ComboRTUset"))
            s.reset(); // last row: the window goes with the test
    }

    void settingsPageStartState() {
        Started s;
        SettingsPage *p = s.w.settingsPage();
        // Fields 4 to 8 lie exactly on top of field 2, so a change to the place of one has to be
        // made to all of them.
        const QRect place = p->textDtuSet(2)->geometry();
        for (int i = 4; i <= 8; ++i)
            QCOMPARE(p->textDtuSet(i)->geometry(), place);
        QCOMPARE(p->textDtuSet(2)->text(), QString("01"));
        QCOMPARE(p->textDtuSet(5)->text(), QString("30001"));

        // Scroll bar beside FrameCom, as high as the calibration frame's bottom, with
        // whole 120-twip steps to the bottom of FrameDTUSet.
        const int barHeight =
            SettingsPage::kFrameAiCalibRect.top() + SettingsPage::kFrameAiCalibRect.height();
        const int dtuBottom =
            SettingsPage::kFrameDtuSetRect.top() + SettingsPage::kFrameDtuSetRect.height();
        // Integer division drops a rest of less than one step: a distance of 1000 twips, for
        // example, would give 8 steps, which reach 960.
        QCOMPARE(p->vsBar1()->maximum(), (dtuBottom - barHeight) / 120);
        QCOMPARE(p->vsBar1()->geometry(),
                 twipsToPx(QRect(SettingsPage::kFrameComRect.width() + 20, 0, 300, barHeight)));
        const std::array<int, 3> tops{SettingsPage::kFrameComRect.top(),
                                      SettingsPage::kFrameNetRect.top(),
                                      SettingsPage::kFrameDtuSetRect.top()};
        // The frames stand at their design positions, which means the page starts unscrolled.
        QCOMPARE(p->frameTops(), tops);
        QCOMPARE(s.w.phonePage()->geometry().topLeft(), QPoint(twipsToPx(240), twipsToPx(480)));
    }

    // The window is never loaded here, so the menus and their actions must exist from construction
    // on.
    void menusCarryTheirNamesAndCaptions() {
        BareWindow bare;
        MainWindow &w = bare.w;
        const QList<QPair<QString, QString>> entries{
            {"mnuOpen", "打开(Open)"},     {"mnuSave", "保存(Save)"},
            {"mnuExit", "退出(Exit)"},     {"mnuDevLink", "连接设备"},
            {"mnuDisConnect", "断开连接"}, {"mnuComSetup", "设置串口"},
            {"mnuComClose", "关闭串口"},   {"mnuQZ_LIST", "读取信息"},
            {"mnuINIT", "恢复出厂设置"}};
        for (const auto &[name, caption] : entries) {
            auto *a = w.findChild<QAction *>(name);
            QVERIFY2(a, qPrintable(name));
            QCOMPARE(a->text(), caption);
        }
        // For these entries only the object name is checked, not the caption.
        for (const char *name :
             {"mnuDTU_83XX", "mnuDTU_61XX", "mnuDTU_61RM", "mnuDTU_64XX", "mnuDTU_92XX"})
            QVERIFY(w.findChild<QAction *>(name));
        QCOMPARE(w.menus().mnuExit, w.findChild<QAction *>("mnuExit"));
        // "退出(Exit)" does nothing: the window stays.
        w.show();
        w.menus().mnuExit->trigger();
        QVERIFY(w.isVisible());
    }

    // Each menu has an access letter: its caption reads as before, the letter underlined,
    // and Alt with the letter opens it.
    void menusOpenWithAltAndTheirLetter_data() {
        // The shown column holds the title without its access mark, including the spaces around
        // it, which are part of the caption.
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("key");
        QTest::newRow("file") << "mnuFile"
                              << "  文件(File)   " << int(Qt::Key_F);
        QTest::newRow("device") << "mnuDevice"
                                << "  设备(Device)   " << int(Qt::Key_D);
        QTest::newRow("mode") << "mnuMode"
                              << "  模式设置(Mode)  " << int(Qt::Key_M);
    }
    void menusOpenWithAltAndTheirLetter() {
        QFETCH(QString, menu);
        QFETCH(QString, shown);
        QFETCH(int, key);
        BareWindow bare;
        MainWindow &w = bare.w;
        auto *m = w.findChild<QMenu *>(menu);
        QVERIFY(m);
        // The title holds an ampersand in front of the access letter. It is removed before the
        // caption is compared, while the next check reads the letter from the untouched title.
        QCOMPARE(QString(m->title()).remove('&'), shown);
        QCOMPARE(QKeySequence::mnemonic(m->title()), QKeySequence(Qt::ALT | Qt::Key(key)));
        w.show();
        w.activateWindow();
        // Access keys are shortcuts and work only in the active window, so the key press has to
        // wait for activation.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key(key), Qt::AltModifier);
        QTRY_VERIFY(m->isVisible());
        // An open menu is a popup that grabs mouse and keyboard, so it is closed before the window
        // goes.
        m->close();
    }

    // The page column is the object name of the one page that must be visible after the click. The
    // key is stored as the tab's data and does not depend on the caption.
    void tabsShowTheirPage_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("page");
        QTest::newRow("devices") << 0 << " 扩展设备参数设置 "
                                 << "Tab1"
                                 << "设置外扩模块参数"
                                 << "Frame1";
        QTest::newRow("channels") << 1 << " 通道参数设置 "
                                  << "Tab2"
                                  << "设置输入报警参数及输出控制参数"
                                  << "Frame2";
        QTest::newRow("other") << 2 << " 其它参数设置 "
                               << "Tab3"
                               << "设置串口、上网等参数"
                               << "FrameOther";
        QTest::newRow("phones") << 3 << " 号码表设置 "
                                << "Tab4"
                                << "设置短信报警控制模式下的号码表"
                                << "FramePhoneSetup";
    }

    void tabsShowTheirPage() {
        Started s;
        QFETCH(int, index);
        QTabBar *bar = s.w.tabStrip()->tabBar();
        QTEST(bar->tabText(index), "caption");
        QTEST(bar->tabData(index).toString(), "key");
        QTEST(bar->tabToolTip(index), "toolTip");
        // Leave the first tab first, so every row really switches.
        s.w.selectTab(index == 1 ? 2 : 1);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QCOMPARE(bar->currentIndex(), index);
        QFETCH(QString, page);
        const QList<QWidget *> pages{s.w.devicePage(), s.w.frame2(), s.w.settingsPage(),
                                     s.w.phonePage()};
        // Walks all four pages and not just the expected one, so a page left visible under the new
        // one fails too. The message names the page, its state and the selected tab.
        for (QWidget *p : pages)
            QVERIFY2(p->isVisible() == (p->objectName() == page),
                     qPrintable(p->objectName() + " " + QString::number(p->isVisible()) +
                                s.w.tabStrip()->selectedCaption()));
    }

    // Disabling a widget also disables its children, so this holds only as long as the pages are
    // not children of the tab strip.
    void disablingTheTabStripLeavesThePagesEnabled() {
        Started s;
        s.w.tabStrip()->setEnabled(false);
        QVERIFY(!s.w.tabStrip()->tabBar()->isEnabled());
        QVERIFY(s.w.devicePage()->isEnabled());
        QVERIFY(s.w.devicePage()->grid()->isEnabled());
    }

    void treeIsBuiltWithKinSelected() {
        Started s;
        QTreeWidget *t = s.w.treeView();
        QCOMPARE(t->topLevelItemCount(), 2);
        QTreeWidgetItem *root0 = s.w.treeNode("Root0");
        QTreeWidgetItem *root1 = s.w.treeNode("Root1");
        QCOMPARE(root0->text(0), QString("报警设置"));
        QCOMPARE(root1->text(0), QString("输出设置"));
        QVERIFY(root0->font(0).bold() && root1->font(0).bold());
        QVERIFY(root0->isExpanded() && root1->isExpanded());
        // Nodes are identified by key, and their order under each root matters here: digital
        // before analog on both sides.
        QCOMPARE(MainWindow::nodeKey(root0->child(0)), QString("Kin"));
        QCOMPARE(MainWindow::nodeKey(root0->child(1)), QString("Ain"));
        QCOMPARE(MainWindow::nodeKey(root1->child(0)), QString("Kout"));
        QCOMPARE(MainWindow::nodeKey(root1->child(1)), QString("Aout"));
        QCOMPARE(s.w.treeNode("Ain")->text(0), QString("模拟量输入"));
        QCOMPARE(MainWindow::nodeKey(t->currentItem()), QString("Kin"));
    }

    // A root has no page of its own: clicking it shows the page of its first child and moves the
    // selection there. Root1, for instance, ends with the DO page and Kout selected.
    void nodeClickShowsItsChannelPage_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("selected");
        QTest::newRow("Kin") << "Kin" << int(KindDI) << "Kin";
        QTest::newRow("Ain") << "Ain" << int(KindAI) << "Ain";
        QTest::newRow("Kout") << "Kout" << int(KindDO) << "Kout";
        QTest::newRow("Aout") << "Aout" << int(KindAO) << "Aout";
        QTest::newRow("Root0") << "Root0" << int(KindDI) << "Kin";
        QTest::newRow("Root1") << "Root1" << int(KindDO) << "Kout";
    }

    void nodeClickShowsItsChannelPage() {
        Started s;
        // The tree must be on screen, because the click below is aimed at the item's visible
        // rectangle.
        s.w.selectTab(1);
        QTreeWidget *t = s.w.treeView();
        // Start from another page than the one expected.
        QFETCH(int, kind);
        // Aout serves as the starting point except when AO itself is expected; then it is Ain.
        // Without this the DI rows would pass even if the click did nothing, as that page is shown
        // from the start.
        s.w.nodeClick(kind == KindAO ? "Ain" : "Aout");
        QFETCH(QString, key);
        QTreeWidgetItem *item = s.w.treeNode(key);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(item).center());
        QCOMPARE(s.w.shownChannelKind(), kind);
        for (int k = 0; k < kChannelKinds; ++k) {
            // Page and grid are checked separately, since both have to be switched for each kind.
            QCOMPARE(s.w.channelPage(k)->isVisible(), k == kind);
            QCOMPARE(s.w.channelPage(k)->grid()->isVisible(), k == kind);
        }
        QTEST(MainWindow::nodeKey(t->currentItem()), "selected");
    }

    // Rows are added straight to the models, then the pages are changed through tabs, nodes and a
    // root. The header row counts, so three added channels give 4 rows and one device gives 2; the
    // current row 2 must survive as well.
    void switchingPagesKeepsRowsAndCurrentRow() {
        Started s;
        GridModel &di = *s.w.tables().channel[KindDI];
        for (int r = 1; r <= 3; ++r)
            di.addRow({"", QString("CH%1").arg(r)});
        di.setRow(2);
        s.w.tables().device->addRow({"", "DEV0"});
        s.w.selectTab(1);
        s.w.nodeClick("Ain");
        s.w.nodeClick("Root1");
        s.w.selectTab(3);
        s.w.selectTab(1);
        s.w.nodeClick("Kin");
        s.w.selectTab(0);
        QCOMPARE(di.rows(), 4);
        QCOMPARE(di.row(), 2);
        QCOMPARE(di.text(3, 1), QString("CH3"));
        QCOMPARE(s.w.tables().device->rows(), 2);
    }

    void resizingSnapsToTheMinimumAndStretchesThePages() {
        Started s;
        s.w.resize(300, 200);
        // The window system may apply a size later than the call, so the width is polled before
        // the height is read.
        QTRY_COMPARE(s.w.frameGeometry().width(), minOuterWidth(s.w));
        QCOMPARE(s.w.frameGeometry().height(), twipsToPxCeil(kMinWindowHeightTwips));

        const int editorWidth = twipsToPx(kEditorFrameWidthTwips);
        // Widths at the minimum size, kept as the base for the checks that the tree and the grids
        // grow.
        const int narrowTree = s.w.treeView()->width();
        const int narrowGrid = s.w.channelPage(KindDI)->grid()->width();
        const int narrowDevGrid = s.w.devicePage()->grid()->width();
        s.w.resize(s.w.width() + 300, s.w.height() + 100);
        QTRY_COMPARE(s.w.frameGeometry().width(), minOuterWidth(s.w) + 300);
        for (int k = 0; k < kChannelKinds; ++k) {
            ChannelPage *p = s.w.channelPage(k);
            // The editor frame keeps its fixed width and only moves with the right edge; the grid
            // takes up the gained space.
            QCOMPARE(p->width(), editorWidth);
            // Right edge 180 twips inside the window's outer width (in Frame2).
            const int outerTwips = pxToTwips(s.w.frameGeometry().width());
            // QRect::right() is one less than left plus width, hence the + 1. With 15 twips to a
            // pixel, an outer width of 1100 pixels is 16500 twips; less 180 that is 16320, so the
            // edge is expected at 1088. Two pixels are allowed for rounding in the conversions.
            QVERIFY(qAbs(p->geometry().right() + 1 - twipsToPx(outerTwips - 180)) <= 2);
        }
        QVERIFY(s.w.treeView()->width() > narrowTree);
        // The tree takes a fifth of Frame2, with one pixel left for rounding.
        QVERIFY(qAbs(s.w.treeView()->width() - s.w.frame2()->width() / 5) <= 1);
        QVERIFY(s.w.channelPage(KindDI)->grid()->width() > narrowGrid);
        QVERIFY(s.w.devicePage()->grid()->width() > narrowDevGrid);
        // The polling frame stays at the bottom of the device page, its height kept.
        const QRect f3 = s.w.devicePage()->frame3()->geometry();
        QCOMPARE(f3.height(), twipsToPx(DevicePage::kFrame3HeightTwips));
        // The frame ends 60 twips above the lower edge of the page, again within two pixels.
        QVERIFY(qAbs(f3.bottom() + 1 + twipsToPx(60) - s.w.devicePage()->height()) <= 2);
    }

    void editionSwitchDisablesTheCalibrationButtons() {
        BareWindow bare;
        MainWindow &w = bare.w;
        // Keeps load() from opening the connect dialog, which has no part in this test.
        w.hooks().showConnectDialog = [](QWidget *) {};
        w.load(); // empty edition setting: all enabled
        const QStringList names{"CmdAIoffset", "CmdAIcalib", "CmdAIchgSet",
                                "CmdAOoffset", "CmdAOcalib", "CmdAOchgSet"};
        for (const QString &n : names)
            QVERIFY(w.findChild<QPushButton *>(n)->isEnabled());
        w.applyEdition(QString("用户版"));
        for (const QString &n : names)
            QVERIFY(!w.findChild<QPushButton *>(n)->isEnabled());
        // Going back to this edition must enable the buttons again, so the switch has to set the
        // state both ways and not only disable.
        w.applyEdition(QString("专业版"));
        for (const QString &n : names)
            QVERIFY(w.findChild<QPushButton *>(n)->isEnabled());
    }

    // No hook is replaced here, so load() opens the dialog that the window brings along by
    // default. It must not block the main window, yet belong to it as its child.
    void standInConnectDialogIsModelessAndOwned() {
        BareWindow bare;
        MainWindow &w = bare.w;
        w.load();
        auto *dlg = w.findChild<QDialog *>("frm7900MOD");
        QVERIFY(dlg);
        QVERIFY(dlg->isVisible());
        QVERIFY(!dlg->isModal());
        QCOMPARE(dlg->windowTitle(), QString("连接串口设备"));
        QCOMPARE(dlg->parentWidget(), &w);
    }

    // Qt by default ends the event loop when the last window without a parent closes. A visible
    // dialog without an owner would keep the loop running, so the main window has to end the
    // program itself when it closes.
    void closingTheWindowEndsTheProgramWithAnOwnerlessDialogOpen() {
        Started s;
        QDialog ownerless;
        ownerless.show();
        bool openAtClose = false;
        // Delayed so that the close happens inside the running event loop. The flag proves that
        // the dialog was still open at that moment; without it the test could pass through Qt's
        // own rule.
        QTimer::singleShot(50, &s.w, [&] {
            openAtClose = ownerless.isVisible();
            s.w.close();
        });
        // Fails the test when the program does not end by itself.
        QTimer::singleShot(3000, [] { QCoreApplication::exit(7); });
        // The code is 0 when closing the window ended the loop and 7 when the time limit did.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(openAtClose);
    }

    // A notice stays until the next operation starts: a status tip passing over the bar
    // (a menu entry under the mouse) does not wipe it.
    void noticeStaysUntilTheNextOperationStarts() {
        BareWindow bare;
        MainWindow &w = bare.w;
        w.show();
        w.showNotice(QString("操作已结束"));
        auto *label = w.statusBar()->findChild<QLabel *>("NoticeLabel");
        QVERIFY(label);
        QCOMPARE(label->text(), QString("操作已结束"));
        // The first tip stands for the mouse entering a menu entry, the empty one for its leaving.
        // While a temporary message is shown, a status bar hides its normal widgets, so the label
        // must come back afterwards with its text unchanged.
        QStatusTipEvent tip{QString("菜单提示")};
        QCoreApplication::sendEvent(&w, &tip);
        QStatusTipEvent gone{QString()};
        QCoreApplication::sendEvent(&w, &gone);
        QTRY_VERIFY(label->isVisible());
        QCOMPARE(label->text(), QString("操作已结束"));
        QCOMPARE(w.notice()->text(), QString("操作已结束"));
        // The start of an operation is what clears the notice, and it must do so in both places:
        // the stored text and the label that shows it.
        w.notice()->operationStarted();
        QCOMPARE(label->text(), QString());
        QCOMPARE(w.notice()->text(), QString());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
