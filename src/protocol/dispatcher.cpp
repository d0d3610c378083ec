#include "protocol/dispatcher.h"

#include "common/gbk.h"
#include "common/hooks.h"
#include "link/linkstate.h"
#include "protocol/exchange.h"
#include "protocol/frames.h"

namespace {

const QByteArray kListMark = QByteArrayLiteral("QZ_LIST");
const QByteArray kDconMark = QByteArrayLiteral(">");
constexpr int kSetupZeroFromIndex = 8;  // "=0" counts from the 9th character on
constexpr int kOkFromIndex = 2;         // CR LF "OK" CR LF counts from the 3rd on
constexpr int kDconMarkWithinChars = 3; // ">" within the first 3 characters
constexpr int kDconTailChars = 56;      // 8 fields of 7 characters after ">"
constexpr int kDconFieldChars = 7;
constexpr int kDconRows = 8; // data rows of AiCalibTable

} // namespace

Dispatcher::Dispatcher(LinkState *state, QObject *parent) : QObject(parent), m_state(state) {}

void Dispatcher::DispatchReceived(const QByteArray &packet) {
    // Our own copy: a handler may let another packet be dispatched meanwhile.
    const QByteArray rx(packet.constData(), packet.size());
    // Positions of the text steps count characters of the decoded text.
    const QString text = Gbk::decode(rx);
    // A text reply is read from its own "QZ_" mark: bytes before it (frames of a
    // request still being resent) would shift every position, and a lead byte of
    // theirs could swallow the mark's first letter in the decoding.
    const qsizetype mark = rx.indexOf("QZ_");

    if (mark >= 0) {
        if (!recogniseText(rx, text, Gbk::decode(rx.mid(mark))))
            return;
    } else if (!recogniseDcon(text)) {
        return;
    }
    scanBinary(rx);
}

bool Dispatcher::taken(const QByteArray &mark) {
    return !m_exchange || m_exchange->takeText(mark);
}

void Dispatcher::handled() {
    if (m_exchange)
        m_exchange->handled();
}

bool Dispatcher::recogniseText(const QByteArray &rx, const QString &text, const QString &reply) {
    if (reply.contains(QLatin1String("QZ_SETUP"))) {
        // The answer to "QZ+SETUP=0" carries "=0" and starts nothing.
        if (text.indexOf(QLatin1String("=0"), kSetupZeroFromIndex) < 0 && m_state &&
            m_state->readAllMode() == 1) {
            m_state->setProgressPos(1);
            callHook(m_hooks.restartHandshakeTimer);
        }
        return false;
    }
    // The information text is read from its own mark, wherever it lies in the packet,
    // and only when it was asked for.
    if (const qsizetype list = rx.indexOf(kListMark); list >= 0) {
        if (!taken(kListMark))
            return false;
        if (m_state)
            m_state->setProgressPos(m_state->progressTotal());
        if (askHookOr(true, m_hooks.parseListReply, Gbk::decode(rx.mid(list))))
            callHook(m_hooks.readPhoneTabAfterList);
        handled();
        return false;
    }
    if (reply.indexOf(QLatin1String("\r\nOK\r\n"), kOkFromIndex) < 0)
        return false; // a text reply without its OK line is dropped
    return askHookOr(true, m_hooks.decodeSettingReply, reply);
}

bool Dispatcher::recogniseDcon(const QString &text) {
    const int mark = static_cast<int>(text.indexOf(QLatin1Char('>')));
    if (mark < 0 || mark >= kDconMarkWithinChars)
        return true;
    const int p = mark + 1; // 1-based position of ">"
    if (text.size() < p + kDconTailChars)
        return true; // too short for a DCON reply: straight to the binary scan
    if (!taken(kDconMark))
        return true; // nobody asked the reference module: not its answer
    for (int k = 1; k <= kDconRows; ++k) {
        const int start = p + kDconFieldChars * (k - 1); // 0-based index of field k
        if (start >= text.size())
            break;
        const QString field = text.mid(start, kDconFieldChars);
        const QChar sign = field.at(0);
        if (sign != QLatin1Char('+') && sign != QLatin1Char('-')) {
            handled();
            return false; // the rows written so far stay; no binary scan
        }
        callHook(m_hooks.dconField, k, field);
    }
    handled();
    return true;
}

void Dispatcher::scanBinary(const QByteArray &packet) {
    const QList<FrameSpan> frames = scanFrames(packet);
    for (const FrameSpan &span : frames) {
        callHook(m_hooks.frame, frameBuffer(packet, span), span.length);
    }
}
