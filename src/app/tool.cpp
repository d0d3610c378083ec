/*
 * Builds the program's objects around one serial link, one link state and one exchange, and
 * connects them by hooks and signals. Received packets pass from the link to the dispatcher;
 * binary frames go on to the reply handler, whose hooks lead to the channel, device, phone and I/O
 * operations, while setting texts go to the settings commands. The shared exchange lets one
 * operation refuse another and is ended whenever transfers are stopped or the read-all halts. The
 * constructor makes the objects first, then wires them, then checks the hooks; start() may follow
 * only after that.
 */
#include "app/tool.h"

#include "common/gridmodel.h"
#include "common/hooks.h"
#include "common/twips.h"
#include "link/connectdialog.h"
#include "link/handshake.h"
#include "mainwin/acqsettingsframe.h"
#include "mainwin/calibpage.h"
#include "mainwin/channeleditors.h"
#include "mainwin/channelpage.h"
#include "mainwin/devicepage.h"
#include "mainwin/gridview.h"
#include "mainwin/iotestpage.h"
#include "mainwin/mainwindow.h"
#include "mainwin/modemenu.h"
#include "mainwin/phonepage.h"
#include "mainwin/settingspage.h"
#include "mainwin/statusnotice.h"
#include "mainwin/tabstrip.h"
#include "protocol/calibration.h"
#include "protocol/channeltransfer.h"
#include "protocol/devicelist.h"
#include "protocol/devrecord.h"
#include "protocol/digitallabels.h"
#include "protocol/dispatcher.h"
#include "protocol/frametransport.h"
#include "protocol/iotest.h"
#include "protocol/phonetable.h"
#include "protocol/readall.h"
#include "protocol/readalltail.h"
#include "protocol/replyhandler.h"
#include "protocol/requests.h"
#include "protocol/textcommands.h"
#include "templates/filemenu.h"
#include "templates/templatedb.h"
#include "templates/wizarddialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QStringList>
#include <QTabBar>

namespace {

constexpr int kDigitalModule = 1;
constexpr int kAnalogModule = 2;
// This name is also compared: portLost recognises a running read-all by finding it in the
// exchange, so beginReadAll has to use the same constant.
const QString kReadAllName = QStringLiteral("连接读取");
const QString kReadDevHint = QStringLiteral("点“读取设置”或重新连接继续读取");
const QString kInfoHint = QStringLiteral("点菜单“读取信息”或重新连接继续读取");
const QString kLostHint = QStringLiteral("请检查串口连接，选择串口后点“连接”");

} // namespace

// An empty programDir means the directory of the executable. The order of the body matters:
// objects take raw pointers to those made above them, and the wire functions at the end use
// objects from several groups, so they run when all of them exist.
Tool::Tool(const QString &programDir, QObject *parent)
    : QObject(parent),
      m_programDir(programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir),
      m_templates(std::make_unique<TemplateDb>()), m_labels(std::make_unique<DigitalLabels>()),
      m_dispatcher(std::make_unique<Dispatcher>(&m_linkState)) {
    // Every binary request goes out through the link and sets the reply the exchange
    // in progress waits for.
    const FrameTransport transport = FrameTransport::forLink(&m_link, &m_exchange);
    // Made before the reply handler, which is given this object's switch timeout and pulse
    // countdown.
    m_ioTest = std::make_unique<IoTest>(transport, m_labels.get(), &m_exchange);
    m_replies = std::make_unique<ReplyHandler>(&m_tables, m_labels.get(), m_ioTest->switchTimeout(),
                                               m_ioTest->pulseCountdown());
    m_requests = std::make_unique<RecordRequests>(transport, &m_linkState, &m_tables, &m_acq);
    m_channels = std::make_unique<ChannelTransfer>(m_requests.get(), &m_tables, &m_linkState);
    m_readAll = std::make_unique<ReadAll>(&m_linkState, &m_tables, &m_acq, m_requests.get(),
                                          m_replies.get());
    m_tail = std::make_unique<ReadAllTail>(&m_linkState, &m_exchange);
    m_deviceList = std::make_unique<DeviceList>(m_tables.device, &m_linkState, m_requests.get());

    ConnectContext ctx;
    ctx.link = &m_link;
    ctx.state = &m_linkState;
    // The context carries only the link and the state at this point. Its callbacks need the
    // window, which is made next, so wireConnectDialog fills them in later through context().
    m_handshake = std::make_unique<Handshake>(std::move(ctx));
    m_window = std::make_unique<MainWindow>(m_tables, m_link, m_linkState);
    m_connectDialogs = std::make_unique<ConnectDialogHost>(m_handshake.get());
    // The picker runs when a menu action asks for a file, so it reads m_window at that time for
    // the dialog's parent. Cancelling gives an empty name for opening and saving alike.
    m_fileMenu =
        std::make_unique<FileMenu>(m_programDir, [this](bool save, const QString &title,
                                                        const QString &dir, const QString &filter) {
            MainWindow *w = m_window.get();
            if (!save)
                return QFileDialog::getOpenFileName(w, title, dir, filter);
            // A name typed without a suffix gets ".mdb" before the dialog asks whether
            // to replace a file of that name.
            QFileDialog dialog(w, title, dir, filter);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(QStringLiteral("mdb"));
            return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
        });
    // Has to come before wireChannelPages, which copies this pointer into the callbacks of each
    // channel page.
    m_editors = wireChannelEditors(*m_window);

    wireReceivePath();
    wireConnectDialog();
    wireSettingsPage();
    wireChannelPages();
    wirePhonePage();
    wireIoTest();
    wireCalibration();
    wireDevicePage();
    wireReadAll();
    wireMenus();
    wireNotices();
    wireLostPort();
    // Runs last, because the functions above are what fill the hooks it tests.
    checkWiring();
}

// Defined here because std::unique_ptr needs the complete types to delete its objects, and the
// includes above supply them.
Tool::~Tool() = default;

// The window loads while it is still hidden. A connect dialog asked for during start-up therefore
// goes through showAfterOwner instead of a plain show.
void Tool::start() {
    m_window->load();
    m_window->show();
}

// --- Receive path ------------------------------------------------------------------

void Tool::wireReceivePath() {
    // Receive pump -> dispatcher -> reply handler; both take only what is waited for.
    m_dispatcher->setExchange(&m_exchange);
    m_replies->setExchange(&m_exchange);
    connect(&m_link, &SerialLink::packetReceived, m_dispatcher.get(),
            &Dispatcher::DispatchReceived);
    DispatchHooks &d = m_dispatcher->hooks();
    d.frame = [this](const QByteArray &frame, int len) {
        m_replies->ReadBack_data_proc(frame, len);
    };
    // This field bypasses the reply handler: its text is written straight into the measured column
    // of the AI calibration table, at the row the dispatcher gives.
    d.dconField = [this](int row, const QString &field) {
        m_tables.aiCalib->setText(row, Calib::kMeasuredCol, field);
    };
    d.restartHandshakeTimer = [this] { m_handshake->restartAfterAnswer(); };
    // A binary sender found the port closed: the connect dialog, modeless, no owner.
    connect(&m_link, &SerialLink::connectDialogRequested, this,
            [this] { callHook(m_window->hooks().showConnectDialog, nullptr); });
}

// --- Connect dialog and handshake --------------------------------------------------

void Tool::wireConnectDialog() {
    // This is the handshake's own context, taken by reference; assigning to a copy would leave the
    // handshake without its callbacks.
    ConnectContext &ctx = m_handshake->context();
    MainWindow *w = m_window.get();
    ctx.setCaption = [w](const QString &caption) { w->setWindowTitle(caption); };
    ctx.setMainPagesEnabled = [w](bool enabled) { w->setMainPagesEnabled(enabled); };
    ctx.readAcqSet = [this] { m_requests->readAcqSet(); };
    ctx.operationStarted = [w] { w->notice()->operationStarted(); };
    ctx.showMainWindow = [w](bool focus) {
        w->show();
        if (focus) {
            w->raise();
            w->activateWindow();
        }
    };
    ctx.showDialogWithoutOwner = [this] { m_connectDialogs->show(nullptr); };
    // Gives the handshake the same stop routine that closing the port from the menu and losing the
    // port use.
    ctx.stopTransfers = [this] { stopTransfers(); };
    // From "连接" on the read-all sequence holds the exchange with the unit.
    ctx.beginReadAll = [this] { m_exchange.begin(kReadAllName); };

    // The start-up runs before the window is on screen.
    m_window->hooks().showConnectDialog = [this](QWidget *owner) {
        m_connectDialogs->showAfterOwner(owner);
    };
    const MainMenus &m = m_window->menus();
    Handshake *hs = m_handshake.get();
    // "连接设备" clears the read-all flag and "断开连接" takes the unit out of its set-up
    // mode: neither in the middle of an exchange. "关闭串口" ends whatever runs there.
    connect(m.mnuDevLink, &QAction::triggered, hs, [this, hs] {
        // A true answer drops the click. The exchange's refused signal is turned into a notice by
        // wireNotices, so nothing has to be shown here.
        if (!m_exchange.refuseIfBusy())
            hs->devLink();
    });
    connect(m.mnuDisConnect, &QAction::triggered, hs, [this, hs] {
        if (!m_exchange.refuseIfBusy())
            hs->disConnect();
    });
    connect(m.mnuComClose, &QAction::triggered, hs, [this, hs] {
        // Transfers are stopped before the port is closed, so that no operation is left waiting
        // for a reply over a closed link.
        stopTransfers();
        hs->comClose();
    });
    connect(m.mnuComSetup, &QAction::triggered, this,
            [this] { m_connectDialogs->show(m_window.get()); });
}

// --- Settings page -----------------------------------------------------------------

void Tool::wireSettingsPage() {
    SettingsCommands *commands = m_window->settingsPage()->commands();
    // Text commands go to the link directly, not through the FrameTransport of the binary
    // requests, so this sender sets no awaited reply in the exchange.
    commands->setSender([this](const QByteArray &bytes) { return m_link.sendText(bytes); });
    DispatchHooks &d = m_dispatcher->hooks();
    d.decodeSettingReply = [commands](const QString &text) {
        return commands->decodeSettingReply(text);
    };
    d.parseListReply = [commands](const QString &text) { return commands->parseListReply(text); };
    // A parsed information text does two things in this order: it enables the main pages, then
    // tells the tail that its first step has been answered.
    connect(commands, &SettingsCommands::infoTextParsed, this, [this] {
        m_window->setMainPagesEnabled(true);
        m_tail->infoTextHandled();
    });
    // "读取信息" and the read-all's last steps: the information text, then the phone table.
    m_tail->requestInfoText = [this, commands] {
        if (!m_link.isOpen()) {
            commands->requestInfoText(); // clears the fields; the closed-port rule
            return false;
        }
        commands->requestInfoText();
        return true;
    };
    connect(m_window->menus().mnuQZ_LIST, &QAction::triggered, m_tail.get(),
            &ReadAllTail::readInfo);
}

// --- Channel pages -----------------------------------------------------------------

void Tool::wireChannelPages() {
    ChannelTransfer &t = *m_channels;
    t.setExchange(&m_exchange);
    // The module type and, below, the channel counts are asked for at each call, since both come
    // from replies that arrive long after the wiring.
    t.moduleType = [this] { return m_replies->moduleType(); };
    t.notice = [this](const QString &text) { m_window->showNotice(text); };
    t.enablePages = [this] { m_window->setMainPagesEnabled(true); };
    t.chCount = [this](ChannelKind k) { return m_readAll->chCount(k); };
    // The end of the channel chains passes the sequence on to the tail, which goes for the
    // information text and the phone table. A chain that halts goes to halt() instead, with the
    // hint for reading the settings again.
    t.readAllChainEnded = [this] { m_tail->channelsDone(); };
    t.readAllHalted = [this](const QString &what) { halt(what, kReadDevHint); };
    ReplyHooks &hooks = m_replies->hooks;
    // t refers to the object owned by m_channels, not to a local, so the captured reference stays
    // valid after this function returns for as long as that object lives.
    hooks.chParamReply = [&t](ChannelKind k, const RecordReply &r) { t.chParamReply(k, r); };
    hooks.chParamAck = [&t](ChannelKind k, const RecordReply &r) { t.chParamAck(k, r); };
    MainWindow &w = *m_window;
    for (int k = 0; k < kChannelKinds; ++k) {
        ChannelPage *page = w.channelPage(k);
        page->attachTransfer(&t);
        ChannelEditors *editors = m_editors;
        page->fillRowFromEditors = [editors](ChannelKind kind, int row) {
            editors->fillRowFromEditors(kind, row);
        };
        page->loadRowIntoEditors = [editors](ChannelKind kind, int row) {
            editors->loadRowIntoEditors(kind, row);
        };
    }
    // Start-up: each picker has selected its entry 0; its channel pick follows.
    w.hooks().channelPick = [&w](int k) {
        ChannelPage *page = w.channelPage(k);
        page->channelPick(page->picker()->currentIndex());
    };
}

// --- Phone page --------------------------------------------------------------------

void Tool::wirePhonePage() {
    PhoneTabCommands *c = m_window->phonePage()->commands();
    // The transport is a separate one but is built on the same link and exchange, so phone
    // requests share the busy state with the other binary operations.
    c->setTransport(FrameTransport::forLink(&m_link, &m_exchange));
    c->setLinkState(&m_linkState);
    c->setExchange(&m_exchange);
    c->readRequest = [this] { return m_requests->readPhoneTab(); };
    // The phone commands put their own handlers into the reply handler; checkWiring tests these as
    // "replies.phoneTab".
    c->installReplyHooks(m_replies->hooks);
    // The read after the information text (PhoneReadByUser = 0 first).
    m_dispatcher->hooks().readPhoneTabAfterList = [c] { c->readPhoneTabAfterList(); };
}

// --- Digital I/O test --------------------------------------------------------------

void Tool::wireIoTest() {
    m_ioTest->installReplyHooks(m_replies->hooks);
    m_window->ioTestPage()->bind(m_ioTest.get());
}

// --- Analog calibration ------------------------------------------------------------

void Tool::wireCalibration() {
    CalibrationCommands *c = m_window->calibPage()->commands();
    c->setTransport(FrameTransport::forLink(&m_link, &m_exchange));
    c->setExchange(&m_exchange);
    ChannelTransfer *t = m_channels.get();
    // Calibration has no channel transfer of its own: it asks the shared one whether a kind is
    // being written and works that kind's read toggle.
    c->channelWriteRunning = [t](ChannelKind k) { return t->writing(k); };
    c->clickReadCh = [t](ChannelKind k) { t->readToggle(k); };
}

// --- Extension-device page ---------------------------------------------------------

void Tool::wireDevicePage() {
    DeviceList *list = m_deviceList.get();
    list->setExchange(&m_exchange);
    list->openWizard = [this](int row, bool newDevice) { openWizard(row, newDevice); };
    // The record is built from the grid row when the request asks for it, with the device names
    // the template store holds at that moment. Edits made in the grid before the request are
    // therefore included.
    m_requests->devRecordOfRow = [this](int row) -> std::optional<QByteArray> {
        return Grid2xToBytes(*m_tables.device, row, m_templates->ComboDevName);
    };
    m_requests->deviceWriteRunning = [list] { return list->writeRunning(); };
    m_requests->stopDeviceWrite = [list] { list->stopWrite(); };
    m_requests->notice = [this](const QString &text) { m_window->showNotice(text); };

    DevicePage *page = m_window->devicePage();
    // The global polling fields sit in the device page's settings frame.
    m_acqFrame = new AcqSettingsFrame(&m_acq, page->frame3());
    // Positions are in twips. The frame starts 240 down and is 300 shorter than Frame3, which
    // leaves 60 free at the bottom.
    placeTwips(m_acqFrame, 120, 240, 6600, DevicePage::kFrame3HeightTwips - 300);
    page->bind(list);
    page->orderTabStops(m_window->tabStrip()->tabBar());

    // Template database.
    StartupHooks &h = m_window->hooks();
    // The reset leaves one default entry in the list, not an empty list, so index 0 exists
    // afterwards.
    h.resetDevNameList = [this] { m_templates->DevNameList = {DevNameEntry{}}; };
    h.initDataBase = [this] { m_templates->InitDataBase(m_programDir); };
}

// Opens the device wizard for a grid row. The dialog is built only when m_wizard is empty;
// otherwise the existing one is shown again with a new focus target and caption.
void Tool::openWizard(int row, bool newDevice) {
    GridModel &grid = *m_tables.device;
    if (!m_wizard) {
        // The wizard holds the row that is current when it loads.
        grid.setRow(row);
        m_wizard = new WizardDialog(*m_templates, grid, m_window.get());
        DeviceList *list = m_deviceList.get();
        // Removing a row and unloading the wizard are both passed to the device list, so that the
        // list carries out the removal itself and can release the row it holds for the wizard.
        m_wizard->model().hooks.removeRow = [list](int r) { list->removeDeviceRow(r); };
        m_wizard->model().hooks.unloaded = [list] { list->releaseWizardRow(); };
    }
    // Focus goes back to "新建设备", or to the grid of a double click, when it closes.
    DevicePage *page = m_window->devicePage();
    // The casts give both branches the one type that the conditional operator needs, as the button
    // and the grid are different widget classes.
    m_wizard->setReturnFocus(newDevice ? static_cast<QWidget *>(page->cmdXinJian())
                                       : static_cast<QWidget *>(page->grid()));
    m_wizard->showForm();
    const QString prefix =
        newDevice ? QStringLiteral("新建设备-数据解析-") : QStringLiteral("编辑-数据解析-");
    // For row 3 the caption is "新建设备-数据解析-3" for a new device and "编辑-数据解析-3" for an existing one.
    m_wizard->model().setCaption(prefix + QString::number(row));
}

// --- Read-all sequence -------------------------------------------------------------

void Tool::wireReadAll() {
    ReadAll &all = *m_readAll;
    // The sequence works on the shared exchange, the same one that beginReadAll starts under the
    // read-all name.
    all.setExchange(&m_exchange);
    TemplateDb *db = m_templates.get();
    all.comboDevName = [db] { return db->ComboDevName; };
    all.getUserDevName = [db](int devCode) { return db->GetUserDevName(devCode); };
    ReadAllHooks &h = all.hooks;
    MainWindow *w = m_window.get();
    h.enablePages = [w] { w->setMainPagesEnabled(true); };
    h.applyModuleType = [w](int type) {
        // A digital module gets the I/O test page and an analog one the calibration page; with any
        // other type both are disabled. The caption is derived from the current window title, so a
        // title set earlier is carried into it.
        w->ioTestPage()->setEnabled(type == kDigitalModule);
        w->calibPage()->setEnabled(type == kAnalogModule);
        w->setWindowTitle(ReadAll::captionWithModule(w->windowTitle(), type));
    };
    DeviceList *list = m_deviceList.get();
    h.devReadRunning = [list] { return list->readRunning(); };
    // The flag says whether the sequence continues after this stop and is handed on unchanged.
    // stopTransfers calls stopRead without it and so takes the default.
    h.stopDevRead = [list](bool sequenceGoesOn) { list->stopRead(sequenceGoesOn); };
    h.devWriteRunning = [list] { return list->writeRunning(); };
    h.stopDevWrite = [list] { list->stopWrite(); };
    h.notice = [w](const QString &text) { w->showNotice(text); };
    h.startChannelRead = [this](ChannelKind k) { m_channels->startReadAllFrom(k); };
    h.readAllHalted = [this](const QString &what) { halt(what, kReadDevHint); };

    // readAll separates the two ways into the tail. As part of the read-all a failure is a halt,
    // kept in the link state for the connect dialog; after "读取信息" alone it is just a notice.
    m_tail->halted = [this](const QString &what, bool readAll) {
        if (readAll)
            halt(what, kInfoHint);
        else
            m_window->showNotice(QStringLiteral("读取信息：") + what + QStringLiteral("，已停止"));
    };
    // A halt is shown until the next operation starts.
    connect(m_window->notice(), &StatusNotice::changed, &m_linkState, [this](const QString &text) {
        // Only an empty text clears the halt. halt() itself shows a notice right after setHalt,
        // and clearing on that change would wipe the halt it has just stored.
        if (text.isEmpty())
            m_linkState.clearHalt();
    });
}

// Stops the read-all with a reason. The exchange ends first, so that the user's next operation is
// not refused as busy; then the halt is stored and shown. A reason "X" with kInfoHint reads
// "读取未完成：X。点菜单“读取信息”或重新连接继续读取".
void Tool::halt(const QString &what, const QString &hint) {
    m_exchange.end();
    m_linkState.setHalt(what, hint);
    m_window->showNotice(QStringLiteral("读取未完成：") + what + QStringLiteral("。") + hint);
}

// --- Menus -------------------------------------------------------------------------

void Tool::wireMenus() {
    // The mode menu is given the exchange as well, so it can take account of a running operation.
    wireModeMenu(*m_window, &m_exchange);
    const MainMenus &m = m_window->menus();
    connect(m.mnuOpen, &QAction::triggered, this, [this] { m_fileMenu->open(); });
    connect(m.mnuSave, &QAction::triggered, this, [this] { m_fileMenu->save(); });
}

// --- Notices -----------------------------------------------------------------------

void Tool::wireNotices() {
    StatusNotice *notice = m_window->notice();
    // Every exchange that starts takes the last notice away; a refused start says what
    // runs; a one-shot request without reply says so.
    connect(&m_exchange, &Exchange::busyChanged, notice, [notice](bool busy) {
        // The end of an exchange leaves the notice alone, so a result or a halt reason that has
        // just been shown stays readable.
        if (busy)
            notice->operationStarted();
    });
    connect(&m_exchange, &Exchange::refused, notice,
            [notice](const QString &running) { notice->show(refusedNotice(running)); });
    connect(&m_exchange, &Exchange::timedOut, notice,
            [notice](const QString &what) { notice->show(what + QStringLiteral("：设备无应答")); });
}

// --- Lost port ---------------------------------------------------------------------

void Tool::wireLostPort() {
    connect(&m_link, &SerialLink::portLost, this, &Tool::portLost);
}

void Tool::portLost() {
    const QString text = lostPortNotice(portTextOfPath(m_link.portPath()));
    // Worked out before stopTransfers, which ends the exchange that the last test looks at. Three
    // signs are needed because the sequence has phases: the read-all flag, the handshake's pacing
    // timer, and the exchange still held under the read-all name after the flag has been cleared.
    const bool readAllRan = m_linkState.readAllMode() == 1 || m_handshake->pacing()->isActive() ||
                            m_exchange.what() == kReadAllName;
    m_window->showNotice(text);
    stopTransfers();
    m_handshake->portLost();
    // The connect dialog of a read-all that ran says so and takes a port and "连接" again.
    if (readAllRan) {
        // The flag is cleared before the halt is set, so the link state no longer counts as
        // reading. setHalt is called directly because halt() would end the exchange a second time
        // and replace the notice of the lost port.
        m_linkState.setReadAllMode(0);
        m_linkState.setHalt(text, kLostHint);
    }
}

// Ends whatever waits for the unit, for the closing menu, the lost port and the handshake alike.
// It may be called when nothing runs: the device part is guarded by its own tests, while the other
// stops are called regardless.
void Tool::stopTransfers() {
    m_tail->stop();
    // Read and write are stopped for each kind from 0 to kChannelKinds - 1, without asking which
    // one is running.
    for (int k = 0; k < kChannelKinds; ++k) {
        m_channels->stopRead(ChannelKind(k));
        m_channels->stopWrite(ChannelKind(k));
    }
    // Settings and device steps, in the read-all sequence or by the device page's
    // toggles: what their time-out does, without waiting for it.
    if (m_requests->deviceReplyTimeout()->isActive() || m_deviceList->readRunning() ||
        m_deviceList->writeRunning()) {
        // The timer is stopped first, so its time-out cannot fire later for a step that was ended
        // here. It can be active with neither a device read nor a write running, as in a settings
        // step; the pages are then still enabled again.
        m_requests->deviceReplyTimeout()->stop();
        if (m_deviceList->writeRunning())
            m_deviceList->stopWrite();
        if (m_deviceList->readRunning())
            m_deviceList->stopRead();
        m_window->setMainPagesEnabled(true);
    }
    m_ioTest->stopAll();
    // Ended last, after the operations have been stopped, so the exchange is free for a new start
    // when this returns.
    m_exchange.end();
}

// --- Checks ------------------------------------------------------------------------

void Tool::checkWiring() const {
    // Names are collected instead of failing at the first gap, so one run reports them all.
    // Grouped hooks share a name: if only r.exDevAck is unset, the report says "replies.devices".
    // A new hook needs a line here to be covered.
    QStringList missing;
    auto need = [&missing](bool set, const char *name) {
        if (!set)
            missing << QString::fromLatin1(name);
    };
    const DispatchHooks &d = m_dispatcher->hooks();
    // The explicit bool() is needed because std::function does not convert to a bool parameter by
    // itself; operands of && convert without it.
    need(bool(d.frame), "dispatcher.frame");
    need(bool(d.dconField), "dispatcher.dconField");
    need(bool(d.restartHandshakeTimer), "dispatcher.restartHandshakeTimer");
    need(bool(d.decodeSettingReply), "dispatcher.decodeSettingReply");
    need(bool(d.parseListReply), "dispatcher.parseListReply");
    need(bool(d.readPhoneTabAfterList), "dispatcher.readPhoneTabAfterList");
    const ReplyHooks &r = m_replies->hooks;
    need(r.chParamReply && r.chParamAck, "replies.chParam");
    need(r.acqReply && r.acqAck && r.exDevReply && r.exDevAck, "replies.devices");
    need(r.phoneTabReply && r.phoneTabAck && r.phoneTabClearAck, "replies.phoneTab");
    need(r.doReadRunning && r.stopDoRead && r.diReadRunning && r.diAutoRead && r.stopDiRead,
         "replies.ioTest");
    const ReadAllHooks &h = m_readAll->hooks;
    need(h.enablePages && h.applyModuleType && h.startChannelRead && h.devReadRunning &&
             h.stopDevRead && h.devWriteRunning && h.stopDevWrite && h.notice && h.readAllHalted,
         "readAll.hooks");
    need(m_readAll->comboDevName && m_readAll->getUserDevName, "readAll.templates");
    const ChannelTransfer &t = *m_channels;
    need(t.chCount && t.moduleType && t.readAllChainEnded && t.enablePages && t.notice &&
             t.readAllHalted,
         "channels");
    need(m_requests->devRecordOfRow && m_requests->deviceWriteRunning &&
             m_requests->stopDeviceWrite && m_requests->notice,
         "requests");
    need(m_tail->requestInfoText && m_tail->halted, "readAllTail");
    need(bool(m_deviceList->openWizard), "deviceList.openWizard");
    const ConnectContext &c = m_handshake->context();
    need(c.setCaption && c.setMainPagesEnabled && c.readAcqSet && c.showMainWindow &&
             c.showDialogWithoutOwner && c.operationStarted && c.stopTransfers && c.beginReadAll,
         "handshake");
    const StartupHooks &s = m_window->hooks();
    need(s.resetDevNameList && s.channelPick && s.writeThrough && s.resetRangeBoxes &&
             s.initDataBase && s.showConnectDialog,
         "window.startup");
    // qFatal ends the program, so an unset hook from the tests above shows at construction and not
    // at its first call. With d.frame and m_tail->halted unset the message lists
    // "dispatcher.frame, readAllTail".
    if (!missing.isEmpty())
        qFatal("Tool: wiring missing: %s", qPrintable(missing.join(QStringLiteral(", "))));
}
