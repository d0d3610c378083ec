/*
 * Builds the set-up handshake and the host of its connect dialog for one main window and joins the
 * two by callbacks. The context is filled first and moved into the handshake; the host is then
 * made around that handshake. After this the start-up hook, the dispatcher's answer hook and four
 * menu actions can call into the pair.
 */
#include "app/connectwiring.h"

#include "link/connectdialog.h"
#include "link/handshake.h"
#include "mainwin/devicepage.h"
#include "mainwin/mainwindow.h"
#include "mainwin/statusnotice.h"
#include "mainwin/tabstrip.h"
#include "protocol/dispatcher.h"

#include <QAction>

#include <memory>
#include <utility>

ConnectParts InstallConnectDialog(MainWindow &w, DispatchHooks &hooks,
                                  std::function<void()> readAcqSet) {
    ConnectParts parts;
    ConnectContext ctx;
    ctx.link = &w.link();
    ctx.state = &w.linkState();
    ctx.timer8 = w.timer(8);
    ctx.setCaption = [&w](const QString &caption) { w.setWindowTitle(caption); };
    ctx.setMainPagesEnabled = [&w](bool enabled) { w.setMainPagesEnabled(enabled); };
    ctx.readAcqSet = std::move(readAcqSet);
    ctx.operationStarted = [&w] { w.notice()->operationStarted(); };
    ctx.showMainWindow = [&w](bool focus) {
        w.show();
        if (focus) {
            w.raise();
            w.activateWindow();
        }
    };
    // The host is made after the handshake it serves; the hook finds it through here.
    auto host = std::make_shared<ConnectDialogHost *>(nullptr);
    // The lambda keeps its own copy of the shared pointer, so the slot outlives this function; a
    // call while the slot is still null does nothing.
    ctx.showDialogWithoutOwner = [host] {
        if (*host)
            (*host)->show(nullptr);
    };
    // ctx is moved away here, so a callback has to be set above this line to reach the handshake.
    parts.handshake = new Handshake(std::move(ctx), &w);
    parts.dialogs = new ConnectDialogHost(parts.handshake, &w);
    *host = parts.dialogs;

    ConnectDialogHost *dialogs = parts.dialogs;
    Handshake *hs = parts.handshake;
    // The start-up runs before the window is on screen.
    w.hooks().showConnectDialog = [dialogs](QWidget *owner) { dialogs->showAfterOwner(owner); };
    hooks.restartHandshakeTimer = [hs] { hs->restartAfterAnswer(); };

    const MainMenus &m = w.menus();
    QObject::connect(m.mnuDevLink, &QAction::triggered, hs, &Handshake::devLink);
    QObject::connect(m.mnuDisConnect, &QAction::triggered, hs, &Handshake::disConnect);
    QObject::connect(m.mnuComClose, &QAction::triggered, hs, &Handshake::comClose);
    QObject::connect(m.mnuComSetup, &QAction::triggered, dialogs,
                     [dialogs, &w] { dialogs->show(&w); });
    return parts;
}
