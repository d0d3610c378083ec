#include "mainwin/mainwindow.h"

#include "common/gridmodel.h"
#include "link/linkstate.h"
#include "link/seriallink.h"
#include "mainwin/calibpage.h"
#include "mainwin/channelpage.h"
#include "mainwin/devicepage.h"
#include "mainwin/gridsetup.h"
#include "mainwin/gridview.h"
#include "mainwin/iotestpage.h"
#include "mainwin/layout.h"
#include "mainwin/phonepage.h"
#include "mainwin/settingspage.h"
#include "mainwin/statusnotice.h"
#include "mainwin/tabstrip.h"
#include "common/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The phone page is placed once, by load(); applyLayout() only raises it, so its position and size
// do not follow the window.
constexpr int kPhonePageLeftTwips = 240;
constexpr int kPhonePageTopTwips = 480;
const QString kUserEdition = QStringLiteral("用户版");

// Selects a list entry from code without Qt's change signals: the start-up runs the
// list's handling itself, at its place in the order.
void selectEntry(QComboBox *list, int index) {
    // The blocker ends with this function, so later picks by the user signal again. A caller that
    // needs the list's handling must run it itself, as steps 6 and 7 of load() do.
    const QSignalBlocker block(list);
    list->setCurrentIndex(index);
}

} // namespace

MainWindow::MainWindow(Tables &tables, SerialLink &link, LinkState &linkState, QWidget *parent)
    : QMainWindow(parent), m_tables(tables), m_link(link), m_linkState(linkState) {
    setObjectName(QStringLiteral("frm8300"));
    setWindowTitle(designCaption());
    createMenus();

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(m_client);
    m_client->installEventFilter(this);

    m_tabStrip = new TabStrip(m_client);
    m_devicePage = new DevicePage(m_tables, m_client);

    m_frame2 = new QFrame(m_client);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    m_frame2->setFrameShape(QFrame::NoFrame);
    m_tree = new QTreeWidget(m_frame2);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { nodeClick(nodeKey(item)); });
    for (int k = 0; k < kChannelKinds; ++k)
        m_channelPages[k] = new ChannelPage(static_cast<ChannelKind>(k), m_tables, m_frame2);

    m_settingsPage = new SettingsPage(m_tables, m_client);
    m_phonePage = new PhonePage(m_tables, m_client);
    m_phonePage->setFrameShape(QFrame::NoFrame);

    createTabs();
    // The pages lie over the strip's panel; only the first page shows at first.
    m_frame2->hide();
    m_settingsPage->hide();
    m_phonePage->hide();
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    m_notice = new StatusNotice(statusBar(), this);
}

MainWindow::~MainWindow() = default;

void MainWindow::createMenus() {
    auto action = [this](QMenu *menu, const char *name, const QString &caption) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("  文件(&File)   "));
    file->setObjectName(QStringLiteral("mnuFile"));
    m_menus.mnuOpen = action(file, "mnuOpen", QStringLiteral("打开(Open)"));
    m_menus.mnuSave = action(file, "mnuSave", QStringLiteral("保存(Save)"));
    file->addSeparator();
    m_menus.mnuExit = action(file, "mnuExit", QStringLiteral("退出(Exit)"));

    QMenu *device = menuBar()->addMenu(QStringLiteral("  设备(&Device)   "));
    device->setObjectName(QStringLiteral("mnuDevice"));
    m_menus.mnuDevLink = action(device, "mnuDevLink", QStringLiteral("连接设备"));
    m_menus.mnuDisConnect = action(device, "mnuDisConnect", QStringLiteral("断开连接"));
    device->addSeparator();
    m_menus.mnuComSetup = action(device, "mnuComSetup", QStringLiteral("设置串口"));
    m_menus.mnuComClose = action(device, "mnuComClose", QStringLiteral("关闭串口"));
    device->addSeparator();
    m_menus.mnuQZ_LIST = action(device, "mnuQZ_LIST", QStringLiteral("读取信息"));
    m_menus.mnuINIT = action(device, "mnuINIT", QStringLiteral("恢复出厂设置"));

    QMenu *mode = menuBar()->addMenu(QStringLiteral("  模式设置(&Mode)  "));
    mode->setObjectName(QStringLiteral("mnuMode"));
    m_menus.mnuDTU_83XX =
        action(mode, "mnuDTU_83XX", QStringLiteral("公众号平台模式（8341/8367）－出厂默认"));
    m_menus.mnuDTU_61XX =
        action(mode, "mnuDTU_61XX", QStringLiteral("远程输入输出  （6153/6137）－终端采集对传"));
    m_menus.mnuDTU_61RM =
        action(mode, "mnuDTU_61RM", QStringLiteral("远程遥控模式  （6153/6137）－遥控模式"));
    m_menus.mnuDTU_64XX =
        action(mode, "mnuDTU_64XX", QStringLiteral("远程组态接入  （6418/6493）－终端对上位机"));
    m_menus.mnuDTU_92XX =
        action(mode, "mnuDTU_92XX", QStringLiteral("串口输入输出  （9215/9267）－485串口传输"));
}

// The captions also serve as keys: tabClick() compares them with their leading and trailing
// spaces, so a changed caption must be changed there too.
void MainWindow::createTabs() {
    m_tabStrip->addTab(QStringLiteral(" 扩展设备参数设置 "), QStringLiteral("Tab1"),
                       QStringLiteral("设置外扩模块参数"));
    m_tabStrip->addTab(QStringLiteral(" 通道参数设置 "), QStringLiteral("Tab2"),
                       QStringLiteral("设置输入报警参数及输出控制参数"));
    m_tabStrip->addTab(QStringLiteral(" 其它参数设置 "), QStringLiteral("Tab3"),
                       QStringLiteral("设置串口、上网等参数"));
    m_tabStrip->addTab(QStringLiteral(" 号码表设置 "), QStringLiteral("Tab4"),
                       QStringLiteral("设置短信报警控制模式下的号码表"));
    // Selected before the connection below is made, so this first selection does not reach
    // tabClick().
    m_tabStrip->tabBar()->setCurrentIndex(0);
    connect(m_tabStrip->tabBar(), &QTabBar::currentChanged, this, [this] { tabClick(); });
}

CalibPage *MainWindow::calibPage() const {
    return m_settingsPage->calibPage();
}

IoTestPage *MainWindow::ioTestPage() const {
    return m_settingsPage->ioTestPage();
}

void MainWindow::load() {
    if (m_loaded)
        return;
    m_loaded = true;

    // 1. Device-model list and the device grid reference.
    if (m_hooks.resetDevNameList)
        m_hooks.resetDevNameList();
    m_devGrid = m_tables.device;

    // 2. Window size and page layout; all channel pages hidden and their tables cut.
    fitStartSize();
    m_fitOnShow = true;
    for (ChannelPage *page : m_channelPages) {
        page->setPageShown(false);
        page->grid()->gridModel()->setRows(1);
    }
    applyLayout();
    m_settingsPage->layoutScrollBar();
    placeTwips(m_phonePage, kPhonePageLeftTwips, kPhonePageTopTwips, PhonePage::kWidthTwips,
               PhonePage::kHeightTwips);

    // 3. The DI page shows inside the channel tab; the page frames have no border.
    m_channelPages[KindDI]->setPageShown(true);
    m_devicePage->setFrameShape(QFrame::NoFrame);
    m_frame2->setFrameShape(QFrame::NoFrame);
    m_settingsPage->setFrameShape(QFrame::NoFrame);

    // 4. DeviceTable and PhoneTable.
    GridModel &device = *m_tables.device;
    device.setRows(1);
    device.setSelectionMode(GridModel::SelectionMode::Free);
    device.setFocusRect(false);
    device.setHighlight(false);
    device.setCol(1);
    device.setColSel(device.cols() - 1);
    device.setRowHeight(0, kHeaderRowTwips);
    applyWidths(device, deviceStartWidths());
    m_tables.phone->setRows(1);

    // 5. The device-model list ComboDevName is data of the template database: its entry
    // 0 ("其它设备") has no handling, so there is nothing to select here.

    // 6. Channel pickers, each followed by its channel pick.
    for (int k = 0; k < kChannelKinds; ++k) {
        QComboBox *picker = m_channelPages[k]->picker();
        {
            const QSignalBlocker block(picker);
            picker->clear();
            QStringList items;
            items.reserve(kMaxChannels[k]);
            for (int ch = 1; ch <= kMaxChannels[k]; ++ch)
                items << QStringLiteral("CH%1").arg(ch);
            picker->addItems(items);
        }
        selectEntry(picker, 0);
        if (m_hooks.channelPick)
            m_hooks.channelPick(k);
    }

    // 7. List defaults; the channel-page lists write through into the rows of step 6.
    auto channelList = [this](QComboBox *list, int typeKind) {
        selectEntry(list, 0);
        if (m_hooks.writeThrough)
            m_hooks.writeThrough(list);
        if (typeKind >= 0 && m_hooks.resetRangeBoxes)
            m_hooks.resetRangeBoxes(typeKind);
    };
    channelList(m_channelPages[KindDO]->powerOnList(), -1);  // ComboKoutMode
    channelList(m_channelPages[KindAO]->powerOnList(), -1);  // ComboAoutMode
    channelList(m_channelPages[KindAI]->typeList(), KindAI); // ComboAinType
    channelList(m_channelPages[KindAO]->typeList(), KindAO); // ComboAoutType
    // The calibration range lists do nothing while their in-cell editor is hidden.
    selectEntry(calibPage()->comboAiChg(), 0);
    selectEntry(calibPage()->comboAoChg(), 0);
    m_settingsPage->applyStartSelections();

    // 8. Default range in every calibration row.
    GridModel &ai = *m_tables.aiCalib;
    for (int r = 1; r < ai.rows(); ++r)
        ai.setText(r, 1, calibPage()->comboAiChg()->currentText());
    GridModel &ao = *m_tables.aoCalib;
    for (int r = 1; r < ao.rows(); ++r)
        ao.setText(r, 1, calibPage()->comboAoChg()->currentText());

    // 9. Channel tables back to their header row: no row current, none highlighted.
    for (int k = 0; k < kChannelKinds; ++k) {
        GridModel &g = *m_tables.channel[k];
        g.setRows(1);
        g.setSelectionMode(GridModel::SelectionMode::Free);
        g.setFocusRect(false);
        g.setHighlight(false);
        g.setRowHeight(0, kHeaderRowTwips);
        applyWidths(g, channelStartWidths(static_cast<ChannelKind>(k)));
    }

    // 10. The register and device-count boxes share the device-address box's place.
    const QRect addressPlace = m_settingsPage->textDtuSet(2)->geometry();
    for (int i = 4; i <= 8; ++i)
        m_settingsPage->textDtuSet(i)->setGeometry(addressPlace);

    // 11. Template database.
    if (m_hooks.initDataBase)
        m_hooks.initDataBase();

    // 12. Channel tree.
    treeViewInit();

    // 13. Connect dialog, modeless, while the port is closed.
    if (!m_link.isOpen()) {
        if (m_hooks.showConnectDialog)
            m_hooks.showConnectDialog(this);
        else
            showStandInConnectDialog();
    }

    // 14. Edition switch.
    if (m_hooks.editionSwitch)
        m_hooks.editionSwitch();
    else
        applyEdition(QString::fromUtf8(OVRA_EDITION));
}

// The match is exact: any other text, an empty one included, enables the buttons.
void MainWindow::applyEdition(const QString &edition) {
    const bool enabled = edition != kUserEdition;
    for (QWidget *b : calibPage()->editionButtons())
        b->setEnabled(enabled);
}

// The dialog is built on the first call and reused afterwards, and it is deleted with the window
// as its parent.
void MainWindow::showStandInConnectDialog() {
    if (!m_standInConnect) {
        m_standInConnect = new QDialog(this);
        m_standInConnect->setObjectName(QStringLiteral("frm7900MOD"));
        m_standInConnect->setWindowTitle(QStringLiteral("连接串口设备"));
        auto *layout = new QVBoxLayout(m_standInConnect);
        layout->addWidget(new QLabel(QStringLiteral("先点“连接”，再给设备上电"), m_standInConnect));
        // Being modeless, show() returns at once and load() goes on to the edition switch while
        // the dialog is open.
        m_standInConnect->setModal(false);
        m_standInConnect->resize(360, 180);
    }
    m_standInConnect->show();
    m_standInConnect->raise();
}

void MainWindow::fitStartSize() {
    // The minimum is an outer size: the frame's margins come off it. It goes first, or
    // a minimum set before the frame was known would hold the window at the old size.
    const QSize margins = frameGeometry().size() - size();
    const QSize inner = minimumOuter() - margins;
    setMinimumSize(inner);
    resize(inner);
    centreOnScreen();
}

// Rounding up keeps the pixel size from falling below the design size. Without a screen an invalid
// QSize goes in, as no available size is known.
QSize MainWindow::minimumOuter() const {
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    return minimumOuterSize(
        QSize(twipsToPxCeil(kMinWindowWidthTwips), twipsToPxCeil(kMinWindowHeightTwips)),
        s ? s->availableGeometry().size() : QSize());
}

void MainWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (!m_fitOnShow)
        return;
    m_fitOnShow = false;
    fitStartSize();
    QWindow *handle = windowHandle();
    if (!handle || frameGeometry().size() != size())
        return;
    // A window manager puts its frame round the window only after it is mapped, and
    // then moves or resizes it: fit once more as soon as the frame is known. Without a
    // window manager no frame comes and the first fit stands.
    auto *watch = new QObject(this);
    auto frameCame = [this, handle, watch] {
        if (frameGeometry().size() == size() ||
            (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            return;
        QObject::disconnect(handle, nullptr, watch, nullptr);
        watch->deleteLater();
        fitStartSize();
    };
    connect(handle, &QWindow::xChanged, watch, frameCame);
    connect(handle, &QWindow::yChanged, watch, frameCame);
    connect(handle, &QWindow::widthChanged, watch, frameCame);
    connect(handle, &QWindow::heightChanged, watch, frameCame);
}

// An outer size of 1000 x 700 on an area of 1920 x 1040 at 0,0 goes to 460,170. The vertical
// offset is held at 0 or more, which keeps the title bar reachable when the window is taller than
// the area; the horizontal one may go negative.
void MainWindow::centreOnScreen() {
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect avail = s->availableGeometry();
    const QSize outer = frameGeometry().size();
    move(avail.x() + (avail.width() - outer.width()) / 2,
         avail.y() + std::max(0, (avail.height() - outer.height()) / 2));
}

// clear() deletes the old items, so item pointers must not be kept across a call; look them up
// again with treeNode().
void MainWindow::treeViewInit() {
    m_tree->clear();
    QStyle *st = style();
    // The key goes into the user data that nodeKey() reads, so the visible text can change without
    // touching the click handling. The item has no owner until it is added to the tree or to a
    // parent.
    auto node = [](const QString &key, const QString &text, const QIcon &icon) {
        auto *item = new QTreeWidgetItem(QStringList{text});
        item->setData(0, Qt::UserRole, key);
        item->setIcon(0, icon);
        return item;
    };
    auto root = [&](const QString &key, const QString &text, const QIcon &icon) {
        QTreeWidgetItem *item = node(key, text, icon);
        QFont f = item->font(0);
        f.setBold(true);
        item->setFont(0, f);
        m_tree->addTopLevelItem(item);
        return item;
    };
    // Pictures: "Clock", "Node1", "Node2", "Freq".
    const QIcon clock = st->standardIcon(QStyle::SP_BrowserReload);
    const QIcon node1 = st->standardIcon(QStyle::SP_FileIcon);
    const QIcon node2 = st->standardIcon(QStyle::SP_FileDialogDetailedView);
    const QIcon freq = st->standardIcon(QStyle::SP_ComputerIcon);

    QTreeWidgetItem *root0 = root(QStringLiteral("Root0"), QStringLiteral("报警设置"), clock);
    root0->addChild(node(QStringLiteral("Kin"), QStringLiteral("开关量输入"), node1));
    root0->addChild(node(QStringLiteral("Ain"), QStringLiteral("模拟量输入"), node2));
    // Expanding works only on an item already in the tree, which root() has taken care of.
    root0->setExpanded(true);
    QTreeWidgetItem *root1 = root(QStringLiteral("Root1"), QStringLiteral("输出设置"), freq);
    root1->addChild(node(QStringLiteral("Kout"), QStringLiteral("开关量输出"), node1));
    root1->addChild(node(QStringLiteral("Aout"), QStringLiteral("模拟量输出"), node2));
    root1->setExpanded(true);
    // Selecting in code runs no node click: the shown channel page stays as it was.
    m_tree->setCurrentItem(treeNode(QStringLiteral("Kin")));
}

// A null item gives an empty key, which matches no node.
QString MainWindow::nodeKey(const QTreeWidgetItem *item) {
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

// Searches all levels and returns the first item with exactly this key, or null.
QTreeWidgetItem *MainWindow::treeNode(const QString &key) const {
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (nodeKey(*it) == key)
            return *it;
    }
    return nullptr;
}

// A click on a root acts as a click on its first child: "Root1" opens the branch, selects "Kout"
// and shows the KindDO page.
void MainWindow::nodeClick(const QString &key) {
    int kind = -1; // an unknown key hides every channel page
    if (key == QLatin1String("Kin")) {
        kind = KindDI;
    } else if (key == QLatin1String("Ain")) {
        kind = KindAI;
    } else if (key == QLatin1String("Kout")) {
        kind = KindDO;
    } else if (key == QLatin1String("Aout")) {
        kind = KindAO;
    } else if (key == QLatin1String("Root0") || key == QLatin1String("Root1")) {
        const bool inputs = key == QLatin1String("Root0");
        if (QTreeWidgetItem *root = treeNode(key))
            root->setExpanded(true);
        m_tree->setCurrentItem(treeNode(inputs ? QStringLiteral("Kin") : QStringLiteral("Kout")));
        kind = inputs ? KindDI : KindDO;
    }
    showChannelKind(kind);
}

// Any kind outside the range, such as -1, hides all channel pages, because no index equals it.
void MainWindow::showChannelKind(int kind) {
    for (int k = 0; k < kChannelKinds; ++k)
        m_channelPages[k]->setPageShown(k == kind);
}

// Gives -1 after a click on a node with an unknown key, so check before using the result as an
// index.
int MainWindow::shownChannelKind() const {
    for (int k = 0; k < kChannelKinds; ++k) {
        if (m_channelPages[k]->isPageShown())
            return k;
    }
    return -1;
}

// The settings page is the fallback: it shows for " 其它参数设置 " and for any caption not compared
// here.
void MainWindow::tabClick() {
    const QString caption = m_tabStrip->selectedCaption();
    QWidget *shown = m_settingsPage;
    if (caption == QStringLiteral(" 通道参数设置 "))
        shown = m_frame2;
    else if (caption == QStringLiteral(" 扩展设备参数设置 "))
        shown = m_devicePage;
    else if (caption == QStringLiteral(" 号码表设置 "))
        shown = m_phonePage;
    for (QWidget *page :
         {static_cast<QWidget *>(m_devicePage), static_cast<QWidget *>(m_frame2),
          static_cast<QWidget *>(m_settingsPage), static_cast<QWidget *>(m_phonePage)})
        page->setVisible(page == shown);
}

// Works through the tab bar's change signal. Selecting the tab that is already current signals
// nothing, so tabClick() does not run then.
void MainWindow::selectTab(int index) {
    m_tabStrip->tabBar()->setCurrentIndex(index);
}

// The design minimum is an outer size while Qt sizes the inner one, so the margins are subtracted:
// 800 x 600 outside with margins of 16 x 39 gives 784 x 561 inside. The minimum is set on each
// call because the margins and the screen can change.
void MainWindow::applyLayout() {
    if (windowState() & Qt::WindowMinimized)
        return;
    const QSize outer = frameGeometry().size();
    const QSize margins = outer - size();
    const QSize minOuter = minimumOuter();
    const QSize minInner = minOuter - margins;
    setMinimumSize(minInner);
    // Only the side that is too small grows: with a minimum of 784 x 561, a window of 1000 x 500
    // becomes 1000 x 561.
    if (width() < minInner.width() || height() < minInner.height()) {
        // Snaps back to the minimum; the resulting resize lays the pages out.
        resize(std::max(width(), minInner.width()), std::max(height(), minInner.height()));
        return;
    }

    // Everything in the height that is not client area: frame, menu bar and status bar. An outer
    // height of 700 with a client of 600 leaves 100 pixels, passed on in twips.
    const int nonClient = pxToTwips(outer.height() - m_client->height());
    // On a small screen the enforced minimum can be below the design one; the smaller of the two
    // is passed, so the layout does not assume room the window lacks.
    const LayoutRects r = computeLayout(
        pxToTwips(outer.width()), pxToTwips(outer.height()), nonClient,
        DevicePage::kFrame3HeightTwips, std::min(kMinWindowWidthTwips, pxToTwips(minOuter.width())),
        std::min(kMinWindowHeightTwips, pxToTwips(minOuter.height())));
    placeTwips(m_tabStrip, r.tabStrip);
    placeTwips(m_devicePage, r.frame1);
    placeTwips(m_frame2, r.frame2);
    placeTwips(m_settingsPage, r.frameOther);
    placeTwips(m_devicePage->grid(), r.msGrid2);
    placeTwips(m_devicePage->frame3(), r.frame3);
    placeTwips(m_tree, r.tree);
    // The channel pages share one rectangle, since at most one is shown at a time.
    for (ChannelPage *page : m_channelPages) {
        placeTwips(page, r.frame4);
        placeTwips(page->grid(), r.msGrid1);
    }
    // The page frames lie over the strip's panel.
    m_devicePage->raise();
    m_frame2->raise();
    m_settingsPage->raise();
    m_phonePage->raise();
}

// Disabling the strip keeps the user from changing tabs. The other pages keep their own state, and
// each call with false needs a later one with true.
void MainWindow::setMainPagesEnabled(bool enabled) {
    m_devicePage->setEnabled(enabled);
    m_tabStrip->setEnabled(enabled);
}

void MainWindow::showNotice(const QString &text) {
    m_notice->show(text);
}

// Only watches: the base class's result is returned, so the client area still gets its event.
bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_client && event->type() == QEvent::Resize)
        applyLayout();
    return QMainWindow::eventFilter(watched, event);
}

// When the client area changes size too, the filter lays out once more, with the client's new
// height.
void MainWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    applyLayout();
}

void MainWindow::closeEvent(QCloseEvent *event) {
    // Closing the main window ends the program, also while a dialog without owner is
    // open; nothing is sent or saved.
    event->accept();
    QCoreApplication::quit();
}
