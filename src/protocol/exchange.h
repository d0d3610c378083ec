#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <optional>

// The reply a request waits for: frame code (reply form, bit 7 clear), sub-code and
// index; index -1 takes any index (the state replies carry none). A text reply is
// waited for by its mark ("QZ_LIST", ">" of the reference module's answer).
struct AwaitedReply {
    std::uint8_t frameCode = 0;
    std::uint8_t subCode = 0;
    int index = -1;
    QByteArray textMark;

    // The reply a binary request frame asks for: the request's frame code with bit 7
    // cleared, its sub-code and, for record requests and output sets, its index.
    static std::optional<AwaitedReply> ofRequest(const QByteArray &frame);
    static AwaitedReply text(const QByteArray &mark) {
        AwaitedReply r;
        r.textMark = mark;
        return r;
    }
    bool isText() const { return !textMark.isEmpty(); }
    bool operator==(const AwaitedReply &) const = default;
};

// The one exchange with the unit in progress: who runs it, the reply it waits for, and,
// for the requests that have no time-out of their own, the time-out of that reply.
//
// Every operation that talks to the unit begins here and is refused while another runs;
// the operation ends it when it stops, however it stops. Every request sent while an
// exchange runs sets the reply waited for, and a reply is taken only when it is that
// one: a reply after a time-out, a stop or a resend that was already answered, and
// anything the unit sends unasked, act on nothing.
class Exchange : public QObject {
    Q_OBJECT
public:
    static constexpr int kReplyTimeoutMs = 5000;

    explicit Exchange(QObject *parent = nullptr);

    // Starts the exchange `what` ("读取参数", "更新设置", ...). While another runs nothing
    // starts: refused() tells which one runs, and false is returned.
    // replyTimeoutMs > 0: each reply of this exchange is waited for that long, then
    // given up (replyLost()).
    bool begin(const QString &what, int replyTimeoutMs = 0);
    // A single request and its reply, for the requests that have no time-out of their
    // own (phone table, analog values and output, the reference module): the exchange
    // ends once its reply has been handled, or after kReplyTimeoutMs without one, which
    // timedOut() tells.
    bool beginOneShot(const QString &what);
    // Nothing starts while an exchange runs: true, with refused(), when one does. For the
    // requests that wait for no reply.
    bool refuseIfBusy();
    // The running exchange ends: nothing is waited for any more. Nothing when idle.
    void end();
    bool busy() const { return !m_what.isEmpty(); }
    QString what() const { return m_what; }

    // A request went to the unit: while an exchange runs, its reply is waited for from
    // now on (in place of any other).
    void requestSent(const QByteArray &frame);
    // A text request went out whose answer carries mark.
    void textRequestSent(const QByteArray &mark);
    // The reply waited for, if any.
    std::optional<AwaitedReply> awaited() const { return m_awaited; }
    bool awaiting() const { return m_awaited.has_value(); }

    // A binary reply arrived: taken (true, and nothing is waited for any more) only when
    // it is the one waited for. Frame codes 0x01 and 0x05 count as 0x02 and 0x06.
    bool takeFrame(std::uint8_t frameCode, std::uint8_t subCode, int index);
    // A text reply carrying mark arrived: taken only when it is waited for.
    bool takeText(const QByteArray &mark);
    // The reply taken has been handled (its table or labels written, the next request
    // sent): replyHandled(); a one-shot exchange ends here.
    void handled();

    // The reply time-out of begin(); null while it does not run.
    const QTimer &replyTimeout() const { return m_replyTimeout; }

signals:
    void busyChanged(bool busy);
    // A start was refused because `running` runs.
    void refused(const QString &running);
    // A reply taken has been handled.
    void replyHandled();
    // The reply time-out of begin() expired: nothing is waited for any more.
    void replyLost();
    // A one-shot exchange got no reply; it has ended.
    void timedOut(const QString &what);

private:
    void await(const AwaitedReply &reply);

    QString m_what;
    int m_replyTimeoutMs = 0;
    bool m_oneShot = false;
    std::optional<AwaitedReply> m_awaited;
    QTimer m_replyTimeout;
};

// The notice of a refused start: "正在<what>，请等它结束或停止后再试".
QString refusedNotice(const QString &running);
