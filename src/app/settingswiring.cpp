/*
 * Ties the settings commands to the serial link and to the dispatcher. ConnectSettingsPage covers
 * the way out and the window's reactions, InstallSettingsReplyHooks the way back, where reply text
 * is handed to the commands.
 */
#include "app/settingswiring.h"

#include "link/seriallink.h"
#include "mainwin/devicepage.h"
#include "mainwin/mainwindow.h"
#include "mainwin/settingspage.h"
#include "mainwin/tabstrip.h"
#include "protocol/dispatcher.h"
#include "protocol/textcommands.h"

#include <QAction>
#include <QTimer>

void ConnectSettingsPage(MainWindow &window) {
    SettingsPage *page = window.settingsPage();
    SettingsCommands *commands = page->commands();
    SerialLink *link = &window.link();
    // The result of sendText is passed back, so the commands learn how the link took the bytes.
    commands->setSender([link](const QByteArray &bytes) { return link->sendText(bytes); });
    QObject::connect(window.timer(11), &QTimer::timeout, page, &SettingsPage::timer11Tick);
    QObject::connect(window.menus().mnuQZ_LIST, &QAction::triggered, commands,
                     &SettingsCommands::requestInfoText);
    MainWindow *w = &window;
    QObject::connect(commands, &SettingsCommands::infoTextParsed, w,
                     [w] { w->setMainPagesEnabled(true); });
}

void InstallSettingsReplyHooks(SettingsCommands &commands, DispatchHooks &hooks) {
    // The hooks keep this plain pointer, so the commands must live as long as the hooks can be
    // called.
    SettingsCommands *c = &commands;
    hooks.decodeSettingReply = [c](const QString &text) { return c->decodeSettingReply(text); };
    hooks.parseListReply = [c](const QString &text) { return c->parseListReply(text); };
}
