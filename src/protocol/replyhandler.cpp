#include "protocol/replyhandler.h"

#include "common/bytes.h"
#include "common/hooks.h"
#include "common/timers.h"
#include "protocol/channelcodec.h"
#include "protocol/digitallabels.h"
#include "protocol/exchange.h"
#include "protocol/recordframe.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

constexpr int kMinFrameLen = 8;
constexpr int kRecordHeaderLen = 8; // 68 code L L sub index n n
constexpr int kRecordOverhead = 10; // header and CRC

constexpr std::uint8_t kDoStates = subCodeByte(SubCode::DoStates);
constexpr std::uint8_t kDiStates = subCodeByte(SubCode::DiStates);
constexpr std::uint8_t kAiValues = subCodeByte(SubCode::AiValues);
constexpr std::uint8_t kDoSet = subCodeByte(SubCode::DoSet);
constexpr int kPulseFieldL = 7; // an echo with L = 7 carries the pulse seconds

} // namespace

// Bounds-checked view of one frame: only bytes of its payload (before the CRC) and of
// the array actually given can be read.
class ReplyHandler::Reader {
public:
    Reader(const QByteArray &frame, int len)
        : m_frame(frame), m_limit(std::min<qsizetype>(qsizetype(len) - 2, frame.size())) {}
    bool has(int p, int count = 1) const { return p >= 0 && count >= 0 && p + count <= m_limit; }
    std::optional<std::uint8_t> byte(int p) const {
        if (!has(p))
            return std::nullopt;
        return std::uint8_t(m_frame[p]);
    }
    std::uint8_t at(int p) const { return std::uint8_t(m_frame[p]); } // after has()
    QByteArray bytes(int p, int count) const {
        const qsizetype n = std::clamp<qsizetype>(m_limit - p, 0, count);
        return p >= 0 && p < m_limit ? m_frame.mid(p, n) : QByteArray();
    }

private:
    const QByteArray &m_frame;
    qsizetype m_limit;
};

ReplyHandler::ReplyHandler(Tables *tables, DigitalLabels *labels, QTimer *switchTimeout,
                           QTimer *pulseCountdown, QObject *parent)
    : QObject(parent), m_tables(tables), m_labels(labels), m_switchTimeout(switchTimeout),
      m_pulseCountdown(pulseCountdown) {}

void ReplyHandler::ReadBack_data_proc(const QByteArray &frame, int len) {
    if (len < kMinFrameLen)
        return;
    const Reader r(frame, len);
    const std::optional<std::uint8_t> code = r.byte(1);
    const std::optional<std::uint8_t> sub = r.byte(4);
    if (!code || !sub)
        return;
    // Only the reply the exchange in progress waits for is handled: a late reply, a
    // duplicate or one nobody asked for acts on nothing. A state reply has no index.
    const bool states = *code == 0x01 || *code == 0x02;
    const std::optional<std::uint8_t> index = r.byte(5);
    if (m_exchange && !m_exchange->takeFrame(*code, *sub, states || !index ? -1 : int(*index)))
        return;
    dispatch(r, *code, *sub, len);
    if (m_exchange)
        m_exchange->handled();
}

void ReplyHandler::dispatch(const Reader &r, std::uint8_t code, std::uint8_t sub, int len) {
    switch (code) {
    case 0x01:
    case 0x02:
        if (sub == kDoStates || sub == kDiStates)
            digitalStates(r, sub == kDoStates);
        else if (sub == kAiValues)
            analogValues(r);
        break;
    case 0x05:
    case 0x06:
        if (sub == kDoSet)
            outputEcho(r);
        // An AoSet echo shows nothing.
        break;
    case RecordFrame::kReadReply:
    case RecordFrame::kWriteAck:
        recordMessage(r, code, len);
        break;
    default:
        break;
    }
}

void ReplyHandler::digitalStates(const Reader &r, bool outputs) {
    const std::optional<std::uint8_t> n = r.byte(6);
    if (!n || *n == 0)
        return; // labels keep their state and a running read keeps running
    const auto bank = outputs ? DigitalLabels::Bank::DO : DigitalLabels::Bank::DI;
    if (m_labels) {
        for (int i = 0; i < DigitalLabels::count(bank); ++i) {
            if (i < *n) {
                // Point i is bit i mod 8 of byte 7 + i div 8, least significant bit first.
                if (const std::optional<std::uint8_t> b = r.byte(7 + i / 8))
                    m_labels->setState(bank, i, (*b >> (i % 8)) & 1);
            } else {
                m_labels->setBlank(bank, i);
            }
            if (outputs)
                m_labels->setEnabled(bank, i, true);
        }
    }
    if (outputs) {
        if (askHook(hooks.doReadRunning))
            callHook(hooks.stopDoRead);
    } else if (askHook(hooks.diReadRunning) && !askHook(hooks.diAutoRead)) {
        callHook(hooks.stopDiRead);
    }
}

void ReplyHandler::analogValues(const Reader &r) {
    const std::optional<std::uint8_t> n = r.byte(6);
    if (!n || *n == 0 || *n > kMaxAnalogValues || !m_tables)
        return;
    GridModel &grid = *m_tables->aiCalib;
    for (int i = 1; i <= *n && i < grid.rows(); ++i) {
        const int p = 7 + 4 * (i - 1);
        if (!r.has(p, 4))
            continue;
        // IEEE-754 single, little-endian.
        const std::uint32_t bits = std::uint32_t(r.at(p)) | (std::uint32_t(r.at(p + 1)) << 8) |
                                   (std::uint32_t(r.at(p + 2)) << 16) |
                                   (std::uint32_t(r.at(p + 3)) << 24);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        grid.setText(i, kCalibValueColumn,
                     std::isfinite(v) ? QString::number(double(v), 'f', 3) : QString());
    }
}

void ReplyHandler::outputEcho(const Reader &r) {
    const std::optional<std::uint8_t> index = r.byte(5);
    const auto bank = DigitalLabels::Bank::DO;
    if (index && m_labels && DigitalLabels::contains(bank, *index)) {
        const int i = *index;
        if (const std::optional<std::uint8_t> state = r.byte(6)) {
            if (*state != 0) {
                m_labels->setState(bank, i, true);
                if (r.byte(3) == kPulseFieldL) {
                    // Seconds left of the pulse: 32-bit, high byte first; a value past the
                    // signed range is not shown.
                    if (const std::optional<std::int32_t> left = GetLongBE(r.bytes(7, 4)))
                        m_labels->setPulseLeft(i, *left);
                    restartTimer(m_pulseCountdown,
                                 kPulseTickMs); // a fresh second for the countdown
                }
            } else {
                m_labels->setState(bank, i, false);
                // Pauses the countdown of every output, not only this one.
                if (m_pulseCountdown)
                    m_pulseCountdown->stop();
                m_labels->setPulseLeft(i, 0);
            }
        }
    }
    if (m_switchTimeout)
        m_switchTimeout->stop(); // the pending output set has been answered
    if (index && m_labels && DigitalLabels::contains(bank, *index))
        m_labels->setEnabled(bank, *index, true);
}

void ReplyHandler::recordMessage(const Reader &r, std::uint8_t code, int len) {
    if (!r.has(5, 3))
        return;
    RecordReply rep;
    rep.frameCode = code;
    rep.subCode = r.at(4);
    rep.index = r.at(5);
    rep.n = (r.at(6) << 8) | r.at(7);
    rep.frameLen = len;

    const std::optional<ChannelKind> kind = ChannelCodec::kindOfSubCode(rep.subCode);
    const std::function<void(const RecordReply &)> *branch = nullptr;
    const bool reply = code == RecordFrame::kReadReply;
    switch (rep.subCode) {
    case RecordFrame::kAcqSet:
        branch = reply ? &hooks.acqReply : &hooks.acqAck;
        break;
    case RecordFrame::kExDev:
        branch = reply ? &hooks.exDevReply : &hooks.exDevAck;
        break;
    case RecordFrame::kPhoneTab:
        branch = reply ? &hooks.phoneTabReply : &hooks.phoneTabAck;
        break;
    case RecordFrame::kPhoneTabClear:
        if (!reply)
            branch = &hooks.phoneTabClearAck;
        break;
    default:
        break;
    }
    if (!kind && !branch)
        return; // a sub-code no branch takes

    if (reply && rep.n > 0) {
        // A record is never decoded from bytes past its own frame. A phone-table reply
        // shorter than its record still reaches its branch, which ends the read-all
        // sequence whatever the reply holds and ignores the bytes.
        if ((len < rep.n + kRecordOverhead || !r.has(kRecordHeaderLen, rep.n)) &&
            rep.subCode != RecordFrame::kPhoneTab)
            return;
    }
    rep.data = r.bytes(kRecordHeaderLen, rep.n);

    // Called on a copy: a branch may replace the hooks while it runs.
    if (kind)
        callHook(reply ? hooks.chParamReply : hooks.chParamAck, *kind, rep);
    else
        callHook(*branch, rep);
}
