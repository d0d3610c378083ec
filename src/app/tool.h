#pragma once

#include "common/tables.h"
#include "link/linkstate.h"
#include "link/seriallink.h"
#include "protocol/acqsettings.h"
#include "protocol/exchange.h"
#include "templates/wizarddialog.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class AcqSettingsFrame;
class ChannelEditors;
class ChannelTransfer;
class ConnectDialogHost;
class DeviceList;
class DigitalLabels;
class Dispatcher;
class FileMenu;
class Handshake;
class IoTest;
class MainWindow;
class ReadAll;
class ReadAllTail;
class RecordRequests;
class ReplyHandler;
class TemplateDb;

// The whole tool, built in one place: the shared state (tables, serial link, link
// state, the one exchange with the unit), the sequences that talk to the unit, the
// template store, and the main window with its pages, all wired together in the
// constructor. The program and the integration tests create one of these.
class Tool : public QObject {
    Q_OBJECT
public:
    // programDir: the folder that holds src/ and data/ (the program's own by default).
    explicit Tool(const QString &programDir = QString(), QObject *parent = nullptr);
    ~Tool() override;

    // Runs the main window's start-up and shows it.
    void start();

    // Shared state.
    Tables &tables() { return m_tables; }
    SerialLink &link() { return m_link; }
    LinkState &linkState() { return m_linkState; }
    Exchange &exchange() { return m_exchange; }
    TemplateDb &templates() { return *m_templates; }
    DigitalLabels &labels() { return *m_labels; }
    AcqSettingsModel &acqSettings() { return m_acq; }

    // Sequences and the receive path.
    Dispatcher &dispatcher() { return *m_dispatcher; }
    ReplyHandler &replies() { return *m_replies; }
    RecordRequests &requests() { return *m_requests; }
    ChannelTransfer &channels() { return *m_channels; }
    ReadAll &readAll() { return *m_readAll; }
    ReadAllTail &readAllTail() { return *m_tail; }
    DeviceList &deviceList() { return *m_deviceList; }
    IoTest &ioTest() { return *m_ioTest; }
    Handshake &handshake() { return *m_handshake; }

    // Window side.
    MainWindow &window() { return *m_window; }
    ConnectDialogHost &connectDialogs() { return *m_connectDialogs; }
    FileMenu &fileMenu() { return *m_fileMenu; }
    ChannelEditors &channelEditors() { return *m_editors; }

    // The protocol-template wizard on DeviceTable row `row`: the one wizard, owned by
    // the main window and modeless, captioned for new or edit mode; raised and
    // recaptioned when open already. The device list keeps the grid and its row
    // operations locked until it unloads.
    void openWizard(int row, bool newDevice);
    // The open wizard, or nullptr.
    WizardDialog *wizard() const { return m_wizard; }

private:
    // The wiring, one part of the tool each.
    void wireReceivePath();
    void wireConnectDialog();
    void wireSettingsPage();
    void wireChannelPages();
    void wirePhonePage();
    void wireIoTest();
    void wireCalibration();
    void wireDevicePage();
    void wireReadAll();
    void wireMenus();
    void wireNotices();
    void wireLostPort();
    // Every hook a sequence relies on is set: a missing one stops a debug build here.
    void checkWiring() const;

    // A read-all step got no answer: told in the connect dialog and the status bar; the
    // exchange ends.
    void halt(const QString &what, const QString &hint);
    // Everything waiting for the unit stops, without a word (a lost or reopened port).
    void stopTransfers();
    void portLost();

    QString m_programDir;
    Tables m_tables;
    SerialLink m_link;
    LinkState m_linkState;
    Exchange m_exchange;
    AcqSettingsModel m_acq;
    std::unique_ptr<TemplateDb> m_templates;
    std::unique_ptr<DigitalLabels> m_labels;
    std::unique_ptr<Dispatcher> m_dispatcher;
    std::unique_ptr<IoTest> m_ioTest;
    std::unique_ptr<ReplyHandler> m_replies;
    std::unique_ptr<RecordRequests> m_requests;
    std::unique_ptr<ChannelTransfer> m_channels;
    std::unique_ptr<ReadAll> m_readAll;
    std::unique_ptr<ReadAllTail> m_tail;
    std::unique_ptr<DeviceList> m_deviceList;
    std::unique_ptr<Handshake> m_handshake;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ConnectDialogHost> m_connectDialogs;
    std::unique_ptr<FileMenu> m_fileMenu;
    ChannelEditors *m_editors = nullptr;    // owned by the window
    AcqSettingsFrame *m_acqFrame = nullptr; // owned by the device page
    QPointer<WizardDialog> m_wizard;        // owned by the window while open
};
