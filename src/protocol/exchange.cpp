#include "protocol/exchange.h"

#include "protocol/frames.h"

namespace {

constexpr int kCodeByte = 1;
constexpr int kSubCodeByte = 4;
constexpr int kIndexByte = 5;
constexpr int kMinRequestBytes = 7; // 68 code L L sub CRC CRC

std::uint8_t sameAs(std::uint8_t code) {
    // The unit's state and echo replies come with either of two codes.
    if (code == 0x01)
        return 0x02;
    if (code == 0x05)
        return 0x06;
    return code;
}

} // namespace

std::optional<AwaitedReply> AwaitedReply::ofRequest(const QByteArray &frame) {
    if (frame.size() < kMinRequestBytes || std::uint8_t(frame[0]) != kFrameStart)
        return std::nullopt;
    const auto code = std::uint8_t(frame[kCodeByte]);
    if (!(code & 0x80))
        return std::nullopt;
    AwaitedReply r;
    r.frameCode = code & 0x7F;
    r.subCode = std::uint8_t(frame[kSubCodeByte]);
    // Record requests and output sets name their record or output in byte 5 and the
    // reply repeats it; a state read has no index and its reply's byte 5 is reserved.
    if (code != requestCode(FrameCode::ReadStates) && frame.size() > kIndexByte + 2)
        r.index = std::uint8_t(frame[kIndexByte]);
    return r;
}

Exchange::Exchange(QObject *parent) : QObject(parent), m_replyTimeout(this) {
    m_replyTimeout.setObjectName(QStringLiteral("exchangeReplyTimeout"));
    m_replyTimeout.setSingleShot(true);
    m_replyTimeout.setTimerType(Qt::PreciseTimer);
    connect(&m_replyTimeout, &QTimer::timeout, this, [this] {
        m_awaited.reset();
        if (m_oneShot) {
            const QString what = m_what;
            end();
            emit timedOut(what);
            return;
        }
        emit replyLost();
    });
}

bool Exchange::begin(const QString &what, int replyTimeoutMs) {
    if (busy()) {
        emit refused(m_what);
        return false;
    }
    m_what = what.isEmpty() ? QStringLiteral("通讯") : what;
    m_replyTimeoutMs = replyTimeoutMs;
    m_oneShot = false;
    m_awaited.reset();
    emit busyChanged(true);
    return true;
}

bool Exchange::beginOneShot(const QString &what) {
    if (!begin(what, kReplyTimeoutMs))
        return false;
    m_oneShot = true;
    return true;
}

bool Exchange::refuseIfBusy() {
    if (!busy())
        return false;
    emit refused(m_what);
    return true;
}

void Exchange::handled() {
    emit replyHandled();
    if (m_oneShot && !m_awaited)
        end();
}

void Exchange::end() {
    m_replyTimeout.stop();
    m_awaited.reset();
    if (!busy())
        return;
    m_what.clear();
    m_replyTimeoutMs = 0;
    m_oneShot = false;
    emit busyChanged(false);
}

void Exchange::await(const AwaitedReply &reply) {
    m_awaited = reply;
    if (m_replyTimeoutMs > 0)
        m_replyTimeout.start(m_replyTimeoutMs);
}

void Exchange::requestSent(const QByteArray &frame) {
    if (!busy())
        return;
    if (const std::optional<AwaitedReply> r = AwaitedReply::ofRequest(frame))
        await(*r);
}

void Exchange::textRequestSent(const QByteArray &mark) {
    if (busy())
        await(AwaitedReply::text(mark));
}

bool Exchange::takeFrame(std::uint8_t frameCode, std::uint8_t subCode, int index) {
    if (!m_awaited || m_awaited->isText())
        return false;
    const AwaitedReply &a = *m_awaited;
    if (sameAs(frameCode) != a.frameCode || subCode != a.subCode ||
        (a.index >= 0 && index != a.index))
        return false;
    m_awaited.reset();
    m_replyTimeout.stop();
    return true;
}

bool Exchange::takeText(const QByteArray &mark) {
    if (!m_awaited || m_awaited->textMark != mark)
        return false;
    m_awaited.reset();
    m_replyTimeout.stop();
    return true;
}

QString refusedNotice(const QString &running) {
    return QStringLiteral("正在%1，请等它结束或停止后再试").arg(running);
}
