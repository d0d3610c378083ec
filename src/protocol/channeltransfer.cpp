#include "protocol/channeltransfer.h"

#include "link/linkstate.h"
#include "protocol/exchange.h"
#include "protocol/replyhandler.h"
#include "protocol/requests.h"

#include <QTimer>

namespace {

constexpr int kLastAnalogIndex = 63; // AI and AO: a reply index above ends the list

QString channelText(ChannelKind k, int ch) {
    return ChannelCodec::kindName(k) + QStringLiteral(" CH") + QString::number(ch);
}

QString encodeReason(ChannelCodec::EncodeError e) {
    switch (e) {
    case ChannelCodec::EncodeError::TextTooLong:
        return QStringLiteral("短信内容超过24个字");
    case ChannelCodec::EncodeError::BadNumber:
        return QStringLiteral("数值超出范围");
    case ChannelCodec::EncodeError::BadChannel:
        return QStringLiteral("通道编号超出范围");
    default:
        return QStringLiteral("无法编码");
    }
}

} // namespace

ChannelTransfer::ChannelTransfer(RecordRequests *requests, Tables *tables, LinkState *state,
                                 QObject *parent)
    : QObject(parent), m_requests(requests), m_tables(tables), m_state(state) {
    for (int i = 0; i < kChannelKinds; ++i) {
        const auto k = static_cast<ChannelKind>(i);
        auto *t = new QTimer(this);
        t->setObjectName(QStringLiteral("channelReplyTimeout_%1").arg(i));
        t->setInterval(kTimeoutMs);
        t->setTimerType(Qt::PreciseTimer); // a coarse timer may slip by 5 %
        connect(t, &QTimer::timeout, this, [this, k] { onTimeout(k); });
        m_kinds[i].timer = t;
    }
}

// Qt restarts a running timer when its interval changes, so a call during a transfer begins the
// current wait anew.
void ChannelTransfer::setTimeoutMs(int ms) {
    for (KindState &s : m_kinds)
        s.timer->setInterval(ms);
}

// A DI record may carry extra bytes, so 130 is taken where 126 are needed; an AI record of 139 or
// 141 bytes is refused because it must have exactly 140.
bool ChannelTransfer::lengthAccepted(ChannelKind k, int n) {
    const int length = ChannelCodec::kRecordLength[k];
    return k == KindDI ? n >= length : n == length;
}

void ChannelTransfer::setOp(ChannelKind k, Op op) {
    if (m_kinds[k].op == op)
        return;
    // Stored before the signal, so a slot that asks op() sees the new state.
    m_kinds[k].op = op;
    emit opChanged(k);
}

void ChannelTransfer::restartTimer(ChannelKind k) {
    QTimer *t = m_kinds[k].timer;
    t->stop();
    t->start();
}

void ChannelTransfer::tell(const QString &text) {
    if (notice)
        notice(text);
}

bool ChannelTransfer::anyRunning() const {
    for (const KindState &s : m_kinds)
        if (s.op != Op::Idle)
            return true;
    return false;
}

void ChannelTransfer::endExchange() {
    if (m_exchange)
        m_exchange->end();
}

void ChannelTransfer::haltIfReadAll(const QString &what) {
    if (m_state && m_state->readAllMode() == 1 && readAllHalted)
        readAllHalted(what);
}

void ChannelTransfer::readToggle(ChannelKind k) {
    switch (op(k)) {
    case Op::Reading:
        stopRead(k);
        haltIfReadAll(channelText(k, m_kinds[k].channel) + QStringLiteral(" 已停止"));
        endExchange();
        break;
    case Op::Idle:
        if (m_exchange &&
            !m_exchange->begin(QStringLiteral("读取参数（%1）").arg(ChannelCodec::kindName(k))))
            break;
        if (!startRead(k))
            endExchange();
        break;
    case Op::Writing:
        break; // the read toggle is disabled while the kind is written
    }
}

void ChannelTransfer::writeToggle(ChannelKind k) {
    switch (op(k)) {
    case Op::Writing:
        stopWrite(k);
        break;
    case Op::Idle:
        if (m_tables->channel[k]->rows() < 2)
            break; // nothing to write
        if (m_exchange &&
            !m_exchange->begin(QStringLiteral("下置参数（%1）").arg(ChannelCodec::kindName(k))))
            break;
        if (!startWrite(k))
            endExchange();
        break;
    case Op::Reading:
        break;
    }
}

bool ChannelTransfer::startRead(ChannelKind k) {
    // The idle test comes first, so a busy kind does not trigger the request to open the port.
    if (op(k) != Op::Idle || !m_requests->transport().requireOpen())
        return false;
    GridModel &grid = *m_tables->channel[k];
    // The table is cut before opChanged is emitted, so its listeners find only the header row.
    grid.setRows(1);
    grid.setFocusRect(false);
    grid.setHighlight(false);
    setOp(k, Op::Reading);
    KindState &s = m_kinds[k];
    s.channel = 1;
    s.resends = 0;
    if (m_requests->readChParam(1, k))
        restartTimer(k);
    return true;
}

void ChannelTransfer::stopRead(ChannelKind k) {
    if (!reading(k))
        return;
    m_kinds[k].timer->stop();
    setOp(k, Op::Idle);
    emit stopped(k);
}

bool ChannelTransfer::startWrite(ChannelKind k) {
    // Row 0 is the header, so fewer than two rows means there is no channel to send; this is
    // settled before the port is asked for.
    if (op(k) != Op::Idle || m_tables->channel[k]->rows() < 2)
        return false;
    if (!m_requests->transport().requireOpen())
        return false;
    setOp(k, Op::Writing);
    m_kinds[k].resends = 0;
    sendRow(k, 1);
    return true;
}

void ChannelTransfer::stopWrite(ChannelKind k) {
    if (!writing(k))
        return;
    m_kinds[k].timer->stop();
    setOp(k, Op::Idle);
    endExchange(); // a write is never part of a longer sequence
    emit stopped(k);
}

void ChannelTransfer::sendRow(ChannelKind k, int ch) {
    m_kinds[k].channel = ch;
    ChannelCodec::EncodeError error = ChannelCodec::EncodeError::None;
    if (m_requests->writeChParam(ch, k, &error) == 1) {
        restartTimer(k);
        return;
    }
    // Port closed: nothing sent; the time-out of the last row sent ends the write.
    if (error == ChannelCodec::EncodeError::PortClosed)
        return;
    // The chain stops at the first row that cannot be encoded. If row 7 fails after a start at row
    // 1, rows 1 to 6 have already been sent and are not taken back.
    stopWrite(k);
    tell(channelText(k, ch) + QStringLiteral(" 参数无法下置（") + encodeReason(error) +
         QStringLiteral("），下置参数已停止"));
}

void ChannelTransfer::chParamReply(ChannelKind k, const RecordReply &r) {
    if (r.n == 0) {
        endOfList(k); // the unit answers so for the first channel it does not have
        return;
    }
    // A refused record leaves the timer running, so during a read its expiry requests the same
    // channel again.
    if (r.tooLong() || !lengthAccepted(k, r.n))
        return;
    const bool analog = k == KindAI || k == KindAO;
    // Index 64 would be channel 65, so the record is dropped and the read ends as it does on an
    // empty reply.
    if (analog && r.index > kLastAnalogIndex) {
        endOfList(k);
        return;
    }
    const int ch = r.index + 1;
    const int type = moduleType ? moduleType() : 0;
    if (k == KindAI)
        GridAI_UpdateRange(*m_tables->aiCalib, type, ch, r.data);
    else if (k == KindAO)
        GridAO_UpdateRange(*m_tables->aoCalib, type, ch, r.data);
    // The row follows from the index in the reply, not from the outstanding channel, so a late
    // reply still lands in its own row.
    Grid1x_Update(*m_tables->channel[k], k, ch, r.data);

    // A reply after the read was stopped fills its row and asks for nothing more.
    if (!reading(k))
        return;
    KindState &s = m_kinds[k];
    if (ch >= kMaxChannels[k]) {
        // The table is full: no further channel to ask for.
        if (m_state)
            m_state->setProgressTotal(count(k));
        endOfList(k);
        return;
    }
    s.channel = ch + 1;
    // The resend allowance counts per channel, so one slow channel does not use up that of the
    // next.
    s.resends = 0;
    if (m_requests->readChParam(ch + 1, k))
        restartTimer(k);
    if (m_state)
        m_state->setProgressTotal(count(k));
}

void ChannelTransfer::endOfList(ChannelKind k) {
    if (!reading(k))
        return; // the chain goes on only while its toggle reads "停止"
    stopRead(k);

    const bool readAll = m_state && m_state->readAllMode() == 1;
    if (!readAll)
        endExchange();
    auto next = [this](ChannelKind kind, int total) {
        if (op(kind) == Op::Idle)
            startRead(kind);
        if (m_state) {
            m_state->setProgressTotal(total);
            m_state->setProgressPos(1);
        }
    };
    switch (k) {
    case KindDI:
        if (readAll) {
            next(KindDO, kMaxChannels[KindDO]);
            return;
        }
        break;
    case KindDO:
        if (readAll) {
            next(KindAI, kMaxChannels[KindAI]);
            return;
        }
        if (m_state)
            m_state->setProgressPos(m_state->progressTotal());
        break;
    case KindAI:
        if (readAll) {
            next(KindAO, kMaxChannels[KindAO]);
            return;
        }
        break;
    case KindAO:
        if (m_state) {
            m_state->setProgressPos(0);
            m_state->setProgressTotal(1);
        }
        if (readAll) {
            if (readAllChainEnded)
                readAllChainEnded();
            if (m_state)
                m_state->setProgressText(QStringLiteral("获取通讯参数"));
            return;
        }
        break;
    }
    if (enablePages)
        enablePages();
}

void ChannelTransfer::chParamAck(ChannelKind k, const RecordReply &r) {
    if (!writing(k))
        return; // the data an acknowledgement carries are not used
    if (r.n == 0) {
        stopWrite(k);
        tell(channelText(k, r.index + 1) + QStringLiteral(" 被设备拒绝，下置参数已停止"));
        return;
    }
    if (r.tooLong() || !lengthAccepted(k, r.n))
        return;
    // Index 0 acknowledges channel 1, so the next row is index + 2. With three rows (header and
    // two channels), index 1 gives 3 and the write is complete.
    const int next = r.index + 2;
    if (next >= m_tables->channel[k]->rows()) {
        stopWrite(k); // every row written
        return;
    }
    sendRow(k, next);
}

void ChannelTransfer::onTimeout(ChannelKind k) {
    KindState &s = m_kinds[k];
    if (reading(k)) {
        if (s.resends < kMaxReadResends) {
            ++s.resends;
            m_requests->readChParam(s.channel, k);
            return; // the periodic timer goes on
        }
        stopRead(k);
        tell(channelText(k, s.channel) + QStringLiteral(" 无应答，读取参数已停止"));
        haltIfReadAll(channelText(k, s.channel) + QStringLiteral(" 无应答"));
        endExchange();
    } else if (writing(k)) {
        stopWrite(k);
        tell(channelText(k, s.channel) + QStringLiteral(" 下置无应答，下置参数已停止"));
    } else {
        s.timer->stop();
    }
}
