#include "app/readallchain.h"

#include "common/timers.h"
#include "link/linkstate.h"
#include "link/seriallink.h"
#include "mainwin/mainwindow.h"
#include "app/readallwiring.h"
#include "mainwin/settingspage.h"
#include "mainwin/statusnotice.h"
#include "app/tool.h"
#include "protocol/channeltransfer.h"
#include "protocol/readall.h"
#include "protocol/textcommands.h"

#include <QAction>
#include <QTimer>

#include <memory>

namespace {

constexpr int kInfoRequestDelayMs = 100; // Timer10
// The information text and the phone table have no time-out of their own; inside the
// sequence a lost reply would leave the connect dialog waiting for good.
constexpr int kTailReplyTimeoutMs = 5000;

const QString kEndText = QStringLiteral("结束");
const QString kReadDevHint = QStringLiteral("点“读取设置”或重新连接继续读取");
const QString kInfoHint = QStringLiteral("点菜单“读取信息”或重新连接继续读取");

} // namespace

void WireReadAllChain(Tool &tool) {
    ReadAll *readAll = readAllOf(tool);
    ChannelTransfer &channels = tool.channels();
    MainWindow &w = tool.window();
    QTimer *timer10 = w.timer(10);
    if (!readAll || !timer10)
        return;
    LinkState &state = w.linkState();

    channels.chCount = [readAll](ChannelKind k) { return readAll->chCount(k); };
    readAll->hooks.startChannelRead = [&channels](ChannelKind k) { channels.startReadAllFrom(k); };
    channels.readAllChainEnded = [timer10] { restartTimer(timer10, kInfoRequestDelayMs); };

    // A halted sequence says what did not complete, in the connect dialog and in the
    // status bar, until the next operation starts.
    auto halt = [&w, &state](const QString &what, const QString &hint) {
        state.setHalt(what, hint);
        w.showNotice(QStringLiteral("读取未完成：") + what + QStringLiteral("。") + hint);
    };
    readAll->hooks.readAllHalted = [halt](const QString &what) { halt(what, kReadDevHint); };
    channels.readAllHalted = [halt](const QString &what) { halt(what, kReadDevHint); };
    QObject::connect(w.notice(), &StatusNotice::changed, &state, [&state](const QString &text) {
        if (text.isEmpty())
            state.clearHalt();
    });
    QObject::connect(w.menus().mnuQZ_LIST, &QAction::triggered, w.notice(),
                     &StatusNotice::operationStarted);

    // Steps after the channels: the information text, then the phone table.
    auto *tail = new QTimer(&w);
    tail->setObjectName(QStringLiteral("ReadAllTailTimer"));
    tail->setSingleShot(true);
    tail->setInterval(kTailReplyTimeoutMs);
    auto infoSeen = std::make_shared<bool>(false);
    QObject::connect(timer10, &QTimer::timeout, &w, [&w, timer10, tail, infoSeen] {
        timer10->stop();
        w.linkState().setReadAllMode(0);
        w.menus().mnuQZ_LIST->trigger();
        *infoSeen = false;
        tail->start();
    });
    QObject::connect(w.settingsPage()->commands(), &SettingsCommands::infoTextParsed, tail,
                     [tail, infoSeen] {
                         if (tail->isActive()) {
                             *infoSeen = true;
                             tail->start(); // now the phone table
                         }
                     });
    // A lost port has told its own notice: the unit is not to blame.
    QObject::connect(&w.link(), &SerialLink::portLost, tail, &QTimer::stop);
    QObject::connect(&state, &LinkState::progressChanged, tail, [tail, &state] {
        if (state.progressText() == kEndText)
            tail->stop();
    });
    QObject::connect(tail, &QTimer::timeout, &w, [&state, halt, infoSeen] {
        // A new "连接" meanwhile has set the read-all flag again: nothing halted.
        if (state.readAllMode() == 1 || state.progressText() == kEndText)
            return;
        halt(*infoSeen ? QStringLiteral("号码表 无应答") : QStringLiteral("获取通讯参数 无应答"),
             kInfoHint);
    });
}
