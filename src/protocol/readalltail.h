#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class Exchange;
class LinkState;

// The last steps of the read-all sequence, and "读取信息" on its own: the information
// text ("QZ+LIST"), then the phone table, whose reply ends the sequence ("结束"). The
// unit gets 5 s for each of the two replies; a step without its reply halts there.
// Widget-free.
class ReadAllTail : public QObject {
    Q_OBJECT
public:
    static constexpr int kInfoRequestDelayMs = 100; // after the last channel reply
    static constexpr int kTailReplyTimeoutMs = 5000;

    ReadAllTail(LinkState *state, Exchange *exchange, QObject *parent = nullptr);

    // Clears the information fields and sends "QZ+LIST"; false when the port is closed.
    std::function<bool()> requestInfoText;
    // A step got no reply: what did not complete ("获取通讯参数 无应答", "号码表 无应答"),
    // and whether it was the read-all sequence (else "读取信息" on its own). The exchange
    // has ended.
    std::function<void(const QString &what, bool readAll)> halted;

    // The channel chain of the read-all sequence has ended: after 100 ms the read-all
    // flag is cleared and the information text asked for.
    void channelsDone();
    // "读取信息": the same steps as an exchange of their own; refused while another runs.
    void readInfo();
    // The information text was handled (the phone table has been asked for).
    void infoTextHandled();
    // Stops both steps without a word (a lost port, a port opened anew).
    void stop();

    QTimer *infoRequestPause() { return &m_infoRequestPause; }
    QTimer *tailReplyTimeout() { return &m_tailReplyTimeout; }

private:
    void askInfo();
    void replyMissing();

    LinkState *m_state;
    Exchange *m_exchange;
    QTimer m_infoRequestPause;
    QTimer m_tailReplyTimeout;
    bool m_infoSeen = false;
    bool m_readAll = false;
};
