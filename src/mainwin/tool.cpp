/*
 * Creates the template store, the main window and the dispatcher, then wires them together. Wiring
 * is finished in the constructor, so the hooks and the packet connection are in place before
 * start() loads the window.
 */
#include "mainwin/tool.h"

#include "link/seriallink.h"
#include "mainwin/mainwindow.h"
#include "protocol/dispatcher.h"
#include "templates/templatedb.h"

#include <QCoreApplication>

Tool::Tool(const QString &programDir, QObject *parent)
    : QObject(parent),
      m_programDir(programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir),
      m_templates(std::make_unique<TemplateDb>()), m_window(std::make_unique<MainWindow>()) {
    m_dispatcher = new Dispatcher(&m_window->linkState(), this);
    wire();
}

// Defaulted here because deleting the unique_ptr members needs their complete types.
Tool::~Tool() = default;

void Tool::start() {
    m_window->load();
    m_window->show();
}

void Tool::wire() {
    MainWindow &w = *m_window;
    StartupHooks &h = w.hooks();

    // Receive pump -> dispatcher.
    connect(&w.link(), &SerialLink::packetReceived, m_dispatcher, &Dispatcher::DispatchReceived);

    // Template database.
    h.resetDevNameList = [this] { m_templates->DevNameList = {DevNameEntry{}}; };
    h.initDataBase = [this] { m_templates->InitDataBase(m_programDir); };
}
