#pragma once

#include <QObject>
#include <QString>

#include <memory>

class AcqSettingsFrame;
class ConnectDialogHost;
class Handshake;
class AcqSettingsModel;
class ChannelTransfer;
class DigitalLabels;
class FileMenu;
class Dispatcher;
class MainWindow;
class RecordRequests;
class ReplyHandler;
class TemplateDb;

// The whole tool: the main window and the owned objects behind it (dispatcher,
// template store, request senders, reply handler), wired together. The program and
// the integration tests create one of these.
class Tool : public QObject {
    Q_OBJECT
public:
    // programDir: the folder that holds src/ and data/ (the program's own by default).
    explicit Tool(const QString &programDir = QString(), QObject *parent = nullptr);
    ~Tool() override;

    // Runs the main window's start-up and shows it.
    void start();

    MainWindow &window() { return *m_window; }
    Dispatcher &dispatcher() { return *m_dispatcher; }
    TemplateDb &templates() { return *m_templates; }
    RecordRequests &requests() { return *m_requests; }
    ReplyHandler &replies() { return *m_replies; }
    DigitalLabels &labels() { return *m_labels; }
    AcqSettingsModel &acqSettings() { return *m_acq; }
    ChannelTransfer &channels() { return *m_channels; }
    FileMenu &fileMenu() { return *m_fileMenu; }
    Handshake &handshake() { return *m_handshake; }
    ConnectDialogHost &connectDialogs() { return *m_connectDialogs; }

private:
    void wire();

    QString m_programDir;
    std::unique_ptr<TemplateDb> m_templates;
    std::unique_ptr<MainWindow> m_window;
    Dispatcher *m_dispatcher = nullptr;
    DigitalLabels *m_labels = nullptr;
    AcqSettingsModel *m_acq = nullptr;
    std::unique_ptr<RecordRequests> m_requests;
    ReplyHandler *m_replies = nullptr;
    AcqSettingsFrame *m_acqFrame = nullptr;
    ChannelTransfer *m_channels = nullptr;
    std::unique_ptr<FileMenu> m_fileMenu;
    Handshake *m_handshake = nullptr;
    ConnectDialogHost *m_connectDialogs = nullptr;
};
