#include "mainwin/readallchain.h"

#include "common/timers.h"
#include "link/linkstate.h"
#include "mainwin/mainwindow.h"
#include "mainwin/readallwiring.h"
#include "mainwin/tool.h"
#include "protocol/channeltransfer.h"
#include "protocol/readall.h"

#include <QAction>
#include <QTimer>

namespace {
constexpr int kInfoRequestDelayMs = 100; // Timer10
}

void WireReadAllChain(Tool &tool) {
    ReadAll *readAll = readAllOf(tool);
    ChannelTransfer &channels = tool.channels();
    MainWindow &w = tool.window();
    QTimer *timer10 = w.timer(10);
    if (!readAll || !timer10)
        return;

    channels.chCount = [readAll](ChannelKind k) { return readAll->chCount(k); };
    readAll->hooks.startChannelRead = [&channels](ChannelKind k) { channels.startReadAllFrom(k); };
    channels.readAllChainEnded = [timer10] { restartTimer(timer10, kInfoRequestDelayMs); };
    QObject::connect(timer10, &QTimer::timeout, &w, [&w, timer10] {
        timer10->stop();
        w.linkState().setReadAllMode(0);
        w.menus().mnuQZ_LIST->trigger();
    });
}
