#include "protocol/dispatcher.h"

#include "common/gbk.h"
#include "common/hooks.h"
#include "link/linkstate.h"
#include "protocol/frames.h"

namespace {

constexpr int kListMarkWithinChars = 10; // "QZ_LIST" must lie wholly in the first 10
constexpr int kSetupZeroFromIndex = 8;   // "=0" counts from the 9th character on
constexpr int kOkFromIndex = 2;          // CR LF "OK" CR LF counts from the 3rd on
constexpr int kDconMarkWithinChars = 3;  // ">" within the first 3 characters
constexpr int kDconTailChars = 56;       // 8 fields of 7 characters after ">"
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
        if (!recogniseText(text, Gbk::decode(rx.mid(mark))))
            return;
    } else if (!recogniseDcon(text)) {
        return;
    }
    scanBinary(rx);
}

bool Dispatcher::recogniseText(const QString &text, const QString &reply) {
    if (reply.contains(QLatin1String("QZ_SETUP"))) {
        // The answer to "QZ+SETUP=0" carries "=0" and starts nothing.
        if (text.indexOf(QLatin1String("=0"), kSetupZeroFromIndex) < 0 && m_state &&
            m_state->readAllMode() == 1) {
            m_state->setProgressPos(1);
            callHook(m_hooks.restartHandshakeTimer);
        }
        return false;
    }
    if (text.left(kListMarkWithinChars).contains(QLatin1String("QZ_LIST"))) {
        if (m_state)
            m_state->setProgressPos(m_state->progressTotal());
        if (askHookOr(true, m_hooks.parseListReply, text))
            callHook(m_hooks.readPhoneTabAfterList);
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
    for (int k = 1; k <= kDconRows; ++k) {
        const int start = p + kDconFieldChars * (k - 1); // 0-based index of field k
        if (start >= text.size())
            break;
        const QString field = text.mid(start, kDconFieldChars);
        const QChar sign = field.at(0);
        if (sign != QLatin1Char('+') && sign != QLatin1Char('-'))
            return false; // the rows written so far stay; no binary scan
        callHook(m_hooks.dconField, k, field);
    }
    return true;
}

void Dispatcher::scanBinary(const QByteArray &packet) {
    const QList<FrameSpan> frames = scanFrames(packet);
    for (const FrameSpan &span : frames) {
        callHook(m_hooks.frame, frameBuffer(packet, span), span.length);
    }
}
