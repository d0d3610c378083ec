/*
 * Waits for the two closing replies with one 5 s timer used twice. channelsDone gets to askInfo
 * through a short pause, readInfo directly once its exchange has begun; infoTextHandled then
 * restarts the timer for the phone table. When it expires, m_infoSeen tells which reply is missing
 * and m_readAll which operation was running.
 */
#include "protocol/readalltail.h"

#include "link/linkstate.h"
#include "protocol/exchange.h"

namespace {
// The arrival of the phone table is known here only by this progress text, so both have to match
// exactly.
const QString kEndText = QStringLiteral("结束");
const QByteArray kListMark = QByteArrayLiteral("QZ_LIST");
} // namespace

ReadAllTail::ReadAllTail(LinkState *state, Exchange *exchange, QObject *parent)
    : QObject(parent), m_state(state), m_exchange(exchange), m_infoRequestPause(this),
      m_tailReplyTimeout(this) {
    m_infoRequestPause.setObjectName(QStringLiteral("infoRequestPause"));
    m_infoRequestPause.setSingleShot(true);
    m_infoRequestPause.setInterval(kInfoRequestDelayMs);
    m_tailReplyTimeout.setObjectName(QStringLiteral("tailReplyTimeout"));
    m_tailReplyTimeout.setSingleShot(true);
    m_tailReplyTimeout.setInterval(kTailReplyTimeoutMs);
    // With the mode at 0, ReadAll no longer takes the sequence as running; m_readAll still
    // remembers it for replyMissing.
    connect(&m_infoRequestPause, &QTimer::timeout, this, [this] {
        if (m_state)
            m_state->setReadAllMode(0);
        askInfo();
    });
    connect(&m_tailReplyTimeout, &QTimer::timeout, this, &ReadAllTail::replyMissing);
    if (m_state)
        connect(m_state, &LinkState::progressChanged, this, [this] {
            if (m_state->progressText() == kEndText)
                m_tailReplyTimeout.stop(); // the phone table came
        });
}

void ReadAllTail::channelsDone() {
    m_readAll = true;
    m_infoRequestPause.start();
}

void ReadAllTail::readInfo() {
    // Carrying on a read-all that halted here is still the read-all.
    const bool readAll = m_state && m_state->halted();
    if (m_exchange && !m_exchange->begin(QStringLiteral("读取信息")))
        return;
    // Set only after begin() agreed, so a refused press leaves the running operation's flag as it
    // was.
    m_readAll = readAll;
    askInfo();
}

void ReadAllTail::askInfo() {
    m_infoSeen = false;
    if (!requestInfoText || !requestInfoText()) {
        if (m_exchange)
            m_exchange->end(); // the port is closed: the connect dialog has been asked for
        return;
    }
    if (m_exchange)
        m_exchange->textRequestSent(kListMark);
    m_tailReplyTimeout.start();
}

void ReadAllTail::infoTextHandled() {
    // A text nobody waits for starts no timer. One that comes after 2 s gives the phone table
    // until second 7.
    if (!m_tailReplyTimeout.isActive())
        return;
    m_infoSeen = true;
    m_tailReplyTimeout.start(); // now the phone table
}

void ReadAllTail::stop() {
    m_infoRequestPause.stop();
    m_tailReplyTimeout.stop();
}

void ReadAllTail::replyMissing() {
    // Ended before the hook is called, so its handler can begin a new exchange at once.
    if (m_exchange)
        m_exchange->end();
    if (halted)
        halted(m_infoSeen ? QStringLiteral("号码表 无应答") : QStringLiteral("获取通讯参数 无应答"),
               m_readAll);
}
