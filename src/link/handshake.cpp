/*
 * Opens the serial port for the three connect buttons and runs the opening handshake. openPort
 * closes the old opening, maps the texts, sets the caption and opens again; for "连接" it then
 * starts m_pacing, which repeats the set-up command while the progress position is 0 and, once it
 * is above 0, calls the readAcqSet hook. The position, total and read-all mode live in the shared
 * LinkState, from which progressTick works out what the dialog draws. Pages, caption and windows
 * are reached through hooks of the context, which may be left empty.
 */
#include "link/handshake.h"

#include "common/hooks.h"
#include "common/msgbox.h"
#include "common/timers.h"
#include "link/linkstate.h"

#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <pwd.h>
#include <unistd.h>
#include <utility>

namespace {

const QString kPortErrorTitle = QStringLiteral("端口错误");
const QString kNoSuchPortText = QStringLiteral("本机没有这个串口，请选择其它串口重试");
const QString kPortInUseText = QStringLiteral("串口已经打开，请关闭其它程序重试");
const QString kEndText = QStringLiteral("结束");

} // namespace

// The bracket opened before the port text is closed by the suffix: COM1 and 9600bps give
// [COM1,9600bps] followed by the bracket for the button.
QString connectCaption(ConnectButton button, const QString &portText, const QString &speedText) {
    QString suffix;
    switch (button) {
    case ConnectButton::Connect:
        suffix = QStringLiteral("][正在初始化...]");
        break;
    case ConnectButton::Demo:
        suffix = QStringLiteral("][演示模式]");
        break;
    case ConnectButton::OpenOnly:
        suffix = QStringLiteral("][打开串口]");
        break;
    }
    return QStringLiteral("Ovra 参数设置V1.0 [") + portText + QLatin1Char(',') + speedText + suffix;
}

// What reason holds depends on error: the lock file for StaleLock, the cause for the general text
// at the end; the other cases ignore it. Paired values go into one arg call, so a percent sign
// inside a path is not taken for a placeholder.
QString openErrorText(SerialLink::OpenError error, const QString &portText, const QString &path,
                      const QString &user, const QString &reason) {
    // "COM1（/dev/ttyS0）" for a COM text, the path alone when it was typed.
    const QString port = portText == path || portText.isEmpty()
                             ? path
                             : portText + QStringLiteral("（") + path + QStringLiteral("）");
    switch (error) {
    case SerialLink::OpenError::NoSuchPort:
        return kNoSuchPortText;
    case SerialLink::OpenError::PortInUse:
        return kPortInUseText;
    case SerialLink::OpenError::NoPermission:
        return QStringLiteral("没有权限打开串口 %1。\r\n当前用户 %2 需要加入 dialout 组："
                              "执行 sudo adduser %2 dialout，重新登录后再试")
            .arg(port, user);
    case SerialLink::OpenError::NotSerial:
        return QStringLiteral("%1 不是串口设备，请选择其它串口重试").arg(port);
    case SerialLink::OpenError::StaleLock:
        // reason: the lock file
        return QStringLiteral(
                   "串口 %1 被锁文件 %2 挡住：留下它的程序已经结束，没有程序在使用这个串口。"
                   "\r\n删除这个锁文件后重试：sudo rm %2")
            .arg(port, reason);
    case SerialLink::OpenError::Other:
    case SerialLink::OpenError::None:
        break;
    }
    // Not silent: the caption already claims the port is in use.
    return QStringLiteral("串口 %1 打不开（%2），请选择其它串口重试")
        .arg(port, reason.isEmpty() ? QStringLiteral("原因不明") : reason);
}

// /dev/ttyS0 becomes COM1 and /dev/ttyS7 becomes COM8; /dev/ttyS8 or a USB adapter's path comes
// back unchanged.
QString portTextOfPath(const QString &path) {
    static const QRegularExpression ttyS(QStringLiteral("^/dev/ttyS([0-7])$"));
    const QRegularExpressionMatch m = ttyS.match(path);
    if (m.hasMatch())
        return QStringLiteral("COM%1").arg(m.captured(1).toInt() + 1);
    return path;
}

QString lostPortNotice(const QString &portText) {
    return QStringLiteral("串口 %1 已断开").arg(portText);
}

ProgressView progressTick(LinkState &state, int fullWidth) {
    ProgressView v;
    const int pos = state.progressPos();
    const int total = state.progressTotal();
    // No total set: v goes back as constructed, before changed is set.
    if (total <= 0)
        return v;
    v.changed = true;
    // The full bar is drawn once with the current text, then the position steps past the total, so
    // an end text is visible for a tick before the next call reports finished.
    if (pos == total) {
        v.barWidth = fullWidth;
        v.text = state.progressText();
        state.setProgressPos(pos + 1);
    } else if (state.progressText() != kEndText) {
        // Whole units, halves to the even neighbour; never past the full bar nor below
        // an empty one.
        const double w = std::nearbyint(static_cast<double>(pos) / total * fullWidth);
        // With total 8 and width 20, position 1 gives 2.5 and a width of 2, position 3 gives 7.5
        // and a width of 8, and position 9 is cut to 20.
        v.barWidth = static_cast<int>(std::clamp(w, 0.0, static_cast<double>(fullWidth)));
        v.text = state.progressText();
    } else {
        v.barWidth = -1; // unchanged
        v.text = kEndText;
        v.finished = true;
    }
    return v;
}

Handshake::Handshake(ConnectContext context, QObject *parent)
    : QObject(parent), m_ctx(std::move(context)), m_pacing(this) {
    m_pacing.setObjectName(QStringLiteral("handshakePacing"));
    m_pacing.setInterval(kSetupRepeatMs);
    // The set-up messages are timed from "连接": a coarse timer may be 5 % off on every
    // one of them.
    m_pacing.setTimerType(Qt::PreciseTimer);
    connect(&m_pacing, &QTimer::timeout, this, &Handshake::onPacing);
}

bool Handshake::openPort(ConnectButton button, const QString &portText, const QString &speedText) {
    SerialLink *link = m_ctx.link;
    if (!link)
        return false;
    callHook(m_ctx.operationStarted);
    // 1..4: close, map the texts, caption, open (which also turns DTR off). "连接" and
    // "取消" start afresh: what was exchanged over the old opening stops. "打开串口" leaves
    // a running handshake or sequence to go on.
    if (button != ConnectButton::OpenOnly) {
        callHook(m_ctx.stopTransfers);
        m_pacing.stop();
    }
    if (link->isOpen())
        link->close();
    link->setCommPort(portText, speedText);
    callHook(m_ctx.setCaption, connectCaption(button, portText, speedText));
    SerialLink::OpenError error = SerialLink::OpenError::None;
    QString reason;
    if (!link->open(&error, &reason)) {
        // The pages are released before the message, which may block until it is answered. After
        // "打开串口" they are left as they are.
        if (button != ConnectButton::OpenOnly)
            callHook(m_ctx.setMainPagesEnabled, true);
        reportOpenError(error, portText, reason);
        return false;
    }
    // 6: whatever was pending is no answer to anything.
    link->readPending();

    switch (button) {
    case ConnectButton::Connect:
        startHandshake();
        break;
    case ConnectButton::Demo:
        m_ctx.state->setProgressTotal(0);
        callHook(m_ctx.setMainPagesEnabled, true);
        break; // ReadAllMode is left as it was
    case ConnectButton::OpenOnly:
        // ReadAllMode, the progress and the pages are left as they were.
        break;
    }
    return true;
}

void Handshake::startHandshake() {
    // Runs before the resets below, so whatever the hook leaves in position, total and mode is
    // overwritten.
    callHook(m_ctx.beginReadAll);
    restartTimer(&m_pacing, kFirstSetupMs);
    m_ctx.state->setProgressPos(0);
    m_ctx.state->setProgressTotal(0);
    m_ctx.state->setReadAllMode(1);
    callHook(m_ctx.setMainPagesEnabled, false);
}

void Handshake::reportOpenError(SerialLink::OpenError error, const QString &portText,
                                const QString &reason) {
    // The effective user is the one whose rights decided the open; USER stands in when the account
    // has no entry.
    const passwd *pw = ::getpwuid(::geteuid());
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : qEnvironmentVariable("USER");
    showMessage(openErrorText(error, portText, m_ctx.link->portPath(), user, reason),
                kPortErrorTitle, MsgButtons::Ok, MsgIcon::Warning);
}

bool Handshake::sendSetupCmd() {
    return m_ctx.link && m_ctx.link->isOpen() && m_ctx.link->sendText(kSetupCommand);
}

// The next tick comes after kAfterAnswerMs and goes on to readAcqSet only if the position is above
// 0 by then; otherwise the set-up command is sent again.
void Handshake::restartAfterAnswer() {
    restartTimer(&m_pacing, kAfterAnswerMs);
}

void Handshake::onPacing() {
    QTimer *t = &m_pacing;
    if (m_ctx.state->progressPos() <= 0) {
        // No answer yet: again in a second, without limit.
        restartTimer(t, kSetupRepeatMs);
        // A failed send is ignored: the timer is already running again and the next tick tries
        // once more.
        sendSetupCmd();
        return;
    }
    // The timer repeats by itself, so without the stop readAcqSet would be called again on the
    // next timeout.
    t->stop();
    t->setInterval(kAfterAnswerMs);
    callHook(m_ctx.readAcqSet);
}

void Handshake::portLost() {
    m_pacing.stop();
    const QString port = portTextOfPath(m_ctx.link ? m_ctx.link->portPath() : QString());
    callHook(m_ctx.setCaption,
             QStringLiteral("Ovra 参数设置V1.0 [") + port + QStringLiteral("][串口已断开]"));
}

void Handshake::devLink() {
    if (!m_ctx.link->isOpen()) {
        callHook(m_ctx.showDialogWithoutOwner);
        return;
    }
    // One command outside a read-all: the mode is cleared first and m_pacing is not started.
    m_ctx.state->setReadAllMode(0);
    sendSetupCmd();
}

// Sends the off command and leaves the port open.
void Handshake::disConnect() {
    if (!m_ctx.link->isOpen()) {
        callHook(m_ctx.showDialogWithoutOwner);
        return;
    }
    m_ctx.link->sendText(kSetupOffCommand);
}

void Handshake::comClose() {
    m_ctx.link->close();
}

QString Handshake::lastPortText() const {
    return m_ctx.link ? portTextOfPath(m_ctx.link->portPath()) : QString();
}

void Handshake::showMainWindow(bool focus) {
    callHook(m_ctx.showMainWindow, focus);
}
