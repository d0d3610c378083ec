#include "app/tool.h"

#include "app/connectwiring.h"
#include "link/seriallink.h"
#include "mainwin/calibpage.h"
#include "mainwin/channelpage.h"
#include "mainwin/channeleditors.h"
#include "mainwin/devicepage.h"
#include "mainwin/iotestpage.h"
#include "app/lostport.h"
#include "mainwin/mainwindow.h"
#include "mainwin/modemenu.h"
#include "mainwin/phonepage.h"
#include "app/readallchain.h"
#include "app/readallwiring.h"
#include "mainwin/settingspage.h"
#include "app/settingswiring.h"
#include "common/twips.h"
#include "protocol/acqsettings.h"
#include "protocol/calibration.h"
#include "protocol/channeltransfer.h"
#include "protocol/devrecord.h"
#include "protocol/digitallabels.h"
#include "protocol/dispatcher.h"
#include "protocol/frametransport.h"
#include "protocol/replyhandler.h"
#include "protocol/requests.h"
#include "mainwin/acqsettingsframe.h"
#include "templates/filemenu.h"
#include "templates/templatedb.h"
#include "app/wizardopen.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>

Tool::Tool(const QString &programDir, QObject *parent)
    : QObject(parent),
      m_programDir(programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir),
      m_templates(std::make_unique<TemplateDb>()), m_window(std::make_unique<MainWindow>()) {
    MainWindow &w = *m_window;
    m_dispatcher = new Dispatcher(&w.linkState(), this);
    m_labels = new DigitalLabels(this);
    m_acq = new AcqSettingsModel(this);
    m_requests = std::make_unique<RecordRequests>(FrameTransport::forLink(&w.link()),
                                                  &w.linkState(), &w.tables(), m_acq, w.timer(4));
    m_replies = new ReplyHandler(&w.tables(), m_labels, w.timer(7), w.timer(13), this);
    m_channels = new ChannelTransfer(m_requests.get(), &w.tables(), &w.linkState(), this);
    wire();
}

Tool::~Tool() = default;

void Tool::start() {
    m_window->load();
    m_window->show();
}

void Tool::wire() {
    MainWindow &w = *m_window;
    StartupHooks &h = w.hooks();
    DispatchHooks &d = m_dispatcher->hooks();

    // Receive pump -> dispatcher -> reply handler.
    connect(&w.link(), &SerialLink::packetReceived, m_dispatcher, &Dispatcher::DispatchReceived);
    d.frame = [this](const QByteArray &frame, int len) {
        m_replies->ReadBack_data_proc(frame, len);
    };
    d.dconField = [&w](int row, const QString &field) {
        w.tables().aiCalib->setText(row, Calib::kMeasuredCol, field);
    };

    // Settings page: text commands out through the link, replies and the information
    // text in from the dispatcher.
    ConnectSettingsPage(w);
    InstallSettingsReplyHooks(*w.settingsPage()->commands(), d);

    // Connect dialog, set-up handshake and the Device menu; the handshake answer leads
    // to the settings read request.
    const ConnectParts connectParts =
        InstallConnectDialog(w, d, [this] { m_requests->readAcqSet(); });
    m_handshake = connectParts.handshake;
    m_connectDialogs = connectParts.dialogs;

    // Calibration pages: requests out through the link.
    ConnectCalibPage(w);

    // A binary sender found the port closed: the connect dialog, modeless, no owner.
    connect(&w.link(), &SerialLink::connectDialogRequested, this, [&w] {
        if (w.hooks().showConnectDialog)
            w.hooks().showConnectDialog(nullptr);
    });

    // Device rows are encoded by the device-record codec with the model list.
    m_requests->devRecordOfRow = [this, &w](int row) -> std::optional<QByteArray> {
        return Grid2xToBytes(*w.tables().device, row, m_templates->ComboDevName);
    };

    // The global polling fields sit in the device page's settings frame.
    m_acqFrame = new AcqSettingsFrame(m_acq, w.devicePage()->frame3());
    placeTwips(m_acqFrame, 120, 240, 6600, DevicePage::kFrame3HeightTwips - 300);

    // Channel pages: rows, channel pick and the table read and write chains.
    wireChannelPages(*this);

    // Phone page: its frames, the three phone-table replies and the read after the
    // information text (PhoneReadByUser = 0 first).
    ConnectPhonePage(*this);

    // Digital I/O test on the settings page.
    wireIoTest(*this);

    // Mode menu, factory reset and File menu.
    connectModeMenu(w);
    m_fileMenu =
        std::make_unique<FileMenu>(m_programDir, [&w](bool save, const QString &title,
                                                      const QString &dir, const QString &filter) {
            if (!save)
                return QFileDialog::getOpenFileName(&w, title, dir, filter);
            // A name typed without a suffix gets ".mdb" before the dialog asks whether
            // to replace a file of that name.
            QFileDialog dialog(&w, title, dir, filter);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(QStringLiteral("mdb"));
            return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
        });
    connect(w.menus().mnuOpen, &QAction::triggered, this, [this] { m_fileMenu->open(); });
    connect(w.menus().mnuSave, &QAction::triggered, this, [this] { m_fileMenu->save(); });

    // Read-all sequence, device and settings replies, device page.
    WireReadAll(*this);
    WireReadAllChain(*this);
    wireWizard(*this);

    // Channel editors: write-through, row loading, recipients and output links.
    ChannelEditors *editors = installChannelEditors(w);
    for (int k = 0; k < kChannelKinds; ++k) {
        ChannelPage *page = w.channelPage(k);
        page->fillRowFromEditors = [editors](ChannelKind kind, int row) {
            editors->fillRowFromEditors(kind, row);
        };
        page->loadRowIntoEditors = [editors](ChannelKind kind, int row) {
            editors->loadRowIntoEditors(kind, row);
        };
    }

    // Template database.
    h.resetDevNameList = [this] { m_templates->DevNameList = {DevNameEntry{}}; };
    h.initDataBase = [this] { m_templates->InitDataBase(m_programDir); };

    // A port lost while open is told, and every transfer waiting for the unit stops.
    WireLostPort(*this);
}
