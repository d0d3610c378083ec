#pragma once

#include "common/tables.h"

#include <QMainWindow>

#include <array>
#include <functional>

class CalibPage;
class ChannelPage;
class DevicePage;
class GridModel;
class IoTestPage;
class LinkState;
class PhonePage;
class QAction;
class QComboBox;
class QDialog;
class QFrame;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class SerialLink;
class SettingsPage;
class StatusNotice;
class TabStrip;

// Steps of the start-up that belong to other parts of the tool. Each is called at its
// place in the start-up order; an empty hook does nothing, except the two marked.
struct StartupHooks {
    // Resets the device-model list DevNameList to one empty element (before the
    // template database is opened).
    std::function<void()> resetDevNameList;
    // Channel pick of page kind after its picker selected entry 0 (appends row 1 from
    // the editors and highlights it).
    std::function<void(int kind)> channelPick;
    // Write-through of a channel-page list (ComboKoutMode, ComboAoutMode, ComboAinType,
    // ComboAoutType) after its entry 0 was selected.
    std::function<void(QObject *list)> writeThrough;
    // A type list's reset of its page's four range boxes (kind KindAI or KindAO).
    std::function<void(int kind)> resetRangeBoxes;
    // Sets up the template database.
    std::function<void()> initDataBase;
    // Shows the connect dialog modeless, owned by owner. Empty: a stand-in dialog.
    std::function<void(QWidget *owner)> showConnectDialog;
    // Edition switch. Empty: applyEdition() with the build's edition text.
    std::function<void()> editionSwitch;
};

// The main window's menu entries; their handlers are connected by the parts that own
// them ("退出(Exit)" does nothing).
struct MainMenus {
    QAction *mnuOpen = nullptr;
    QAction *mnuSave = nullptr;
    QAction *mnuExit = nullptr;
    QAction *mnuDevLink = nullptr;
    QAction *mnuDisConnect = nullptr;
    QAction *mnuComSetup = nullptr;
    QAction *mnuComClose = nullptr;
    QAction *mnuQZ_LIST = nullptr;
    QAction *mnuINIT = nullptr;
    QAction *mnuDTU_83XX = nullptr;
    QAction *mnuDTU_61XX = nullptr;
    QAction *mnuDTU_61RM = nullptr;
    QAction *mnuDTU_64XX = nullptr;
    QAction *mnuDTU_92XX = nullptr;
};

// The main window frm8300: the shell of the pages. The tables, the serial link and the
// link state belong to the tool that builds it; the window hands the tables to its
// pages. Construct it, install the start-up hooks, call load() once, then show it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Tables &tables, SerialLink &link, LinkState &linkState, QWidget *parent = nullptr);
    ~MainWindow() override;

    StartupHooks &hooks() { return m_hooks; }
    // The start-up. Runs once; later calls do nothing.
    void load();
    bool isLoaded() const { return m_loaded; }

    // The tool's shared objects the window shows.
    Tables &tables() { return m_tables; }
    SerialLink &link() { return m_link; }
    LinkState &linkState() { return m_linkState; }
    // DevGrid: the DeviceTable, set by the start-up.
    GridModel *devGrid() const { return m_devGrid; }

    // Pages and controls.
    TabStrip *tabStrip() const { return m_tabStrip; }
    DevicePage *devicePage() const { return m_devicePage; }                      // Frame1
    QFrame *frame2() const { return m_frame2; }                                  // Frame2
    ChannelPage *channelPage(int kind) const { return m_channelPages.at(kind); } // Frame4_k
    SettingsPage *settingsPage() const { return m_settingsPage; }                // FrameOther
    PhonePage *phonePage() const { return m_phonePage; }                         // FramePhoneSetup
    CalibPage *calibPage() const;                                                // FrameAICalib
    IoTestPage *ioTestPage() const;                                              // FrameDIOTest
    QTreeWidget *treeView() const { return m_tree; }                             // TreeView1
    const MainMenus &menus() const { return m_menus; }

    // TreeView_Init: builds the channel tree; selects "Kin" without showing a page.
    void treeViewInit();
    // Node key of a tree item ("Root0", "Kin", ...), and the item of a key.
    static QString nodeKey(const QTreeWidgetItem *item);
    QTreeWidgetItem *treeNode(const QString &key) const;
    // NodeClick of TreeView1.
    void nodeClick(const QString &key);
    // Shows the channel page of one kind and hides the others.
    void showChannelKind(int kind);
    // The channel kind whose page is shown, or -1.
    int shownChannelKind() const;

    // Click of TabStrip1: shows the page of the selected tab.
    void tabClick();
    // Selects a tab as the user does (index 0..3), which shows its page.
    void selectTab(int index);

    // Lays the pages out by the window's current size (the resize rules).
    void applyLayout();
    // Disables the six calibration buttons when edition is "用户版"; enables them else.
    void applyEdition(const QString &edition);
    // Shows a notice in the status bar without stopping the user; it stays until the
    // next operation starts (notice()->operationStarted()).
    void showNotice(const QString &text);
    StatusNotice *notice() const { return m_notice; }
    // Enables or disables the device page Frame1 and the tab strip TabStrip1 together,
    // as the read-all sequence does.
    void setMainPagesEnabled(bool enabled);

    static QString designCaption() { return QStringLiteral("Ovra 参数设置V1.3"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createMenus();
    void createTabs();
    void showStandInConnectDialog();
    void centreOnScreen();
    void fitStartSize();
    // The smallest outer size in pixels on the window's screen.
    QSize minimumOuter() const;

    Tables &m_tables;
    SerialLink &m_link;
    LinkState &m_linkState;
    StatusNotice *m_notice = nullptr;
    StartupHooks m_hooks;
    bool m_loaded = false;
    bool m_fitOnShow = false; // the frame's margins are known only once shown
    GridModel *m_devGrid = nullptr;
    MainMenus m_menus;

    QWidget *m_client = nullptr;
    TabStrip *m_tabStrip = nullptr;
    DevicePage *m_devicePage = nullptr;
    QFrame *m_frame2 = nullptr;
    QTreeWidget *m_tree = nullptr;
    std::array<ChannelPage *, kChannelKinds> m_channelPages{};
    SettingsPage *m_settingsPage = nullptr;
    PhonePage *m_phonePage = nullptr;
    QDialog *m_standInConnect = nullptr;
};
