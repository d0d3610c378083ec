#pragma once

#include <QObject>
#include <QString>

#include <memory>

class Dispatcher;
class MainWindow;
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

private:
    void wire();

    QString m_programDir;
    std::unique_ptr<TemplateDb> m_templates;
    std::unique_ptr<MainWindow> m_window;
    Dispatcher *m_dispatcher = nullptr;
};
