/*
 * Chains the settings and device records of the unit without a loop: the branch that takes one
 * reply or acknowledgement sends the request for the next, settings first, then device slots from
 * 0 up. A read ends in endOfDeviceList, which either starts the channel read of the read-all
 * sequence or ends the exchange. A write ends with the last slot, with the settings when the table
 * has no device, or at a refusal. The channel counts gathered on the way in m_chCount decide which
 * kind is read first.
 */
#include "protocol/readall.h"

#include "common/gridmodel.h"
#include "common/hooks.h"
#include "link/linkstate.h"
#include "protocol/exchange.h"
#include "protocol/channelcodec.h"
#include "protocol/replyhandler.h"
#include "protocol/requests.h"

#include <QTimer>

namespace {

constexpr int kMinAcqReply = 8;        // shorter settings replies and acknowledgements are ignored
constexpr int kCaptionSearchFrom = 13; // the 14th character
constexpr int kLastSlot = 15;          // the acknowledgement of slot 15 ends the write

} // namespace

ReadAll::ReadAll(LinkState *state, Tables *tables, AcqSettingsModel *acq, RecordRequests *requests,
                 ReplyHandler *replies, QObject *parent)
    : QObject(parent), m_state(state), m_tables(tables), m_acq(acq), m_requests(requests),
      m_replies(replies) {
    if (m_requests)
        connect(m_requests->deviceReplyTimeout(), &QTimer::timeout, this,
                &ReadAll::deviceReplyTimedOut);
    if (m_replies) {
        ReplyHooks &h = m_replies->hooks;
        h.acqReply = [this](const RecordReply &r) { AcqReply(r); };
        h.acqAck = [this](const RecordReply &r) { AcqAck(r); };
        h.exDevReply = [this](const RecordReply &r) { ExDevReply(r); };
        h.exDevAck = [this](const RecordReply &r) { ExDevAck(r); };
    }
}

QByteArray ReadAll::devRec(int recSlot) const {
    return recSlot >= 1 && recSlot <= kDevSlots ? m_devRecs[recSlot] : QByteArray();
}

// The test order differs from the array order: counts of 0, 4, 2, 0 (DI, AI, DO, AO) give DO,
// because DO is tried before AI. A negative count is taken as no channels.
ChannelKind ReadAll::firstChannelKind(const ChCounts &counts) {
    for (ChannelKind k : {KindDI, KindDO, KindAI})
        if (counts[k] > 0)
            return k;
    return KindAO;
}

ChCounts ReadAll::decodeChCounts(const QByteArray &bytes) {
    ChCounts c{};
    for (int k = 0; k < kChannelKinds; ++k) {
        const int p = 2 * k;
        const auto lo = std::uint8_t(p < bytes.size() ? bytes[p] : 0);
        const auto hi = std::uint8_t(p + 1 < bytes.size() ? bytes[p + 1] : 0);
        // Kind k sits in bytes 2k and 2k+1: 08 00 gives 8, FF FF gives -1.
        c[k] = std::int16_t(std::uint16_t(lo | (hi << 8))); // low byte first
    }
    return c;
}

QString ReadAll::moduleSuffix(int moduleType) {
    switch (moduleType) {
    case 1:
        return QStringLiteral("[开关量8入4出]");
    case 2:
        return QStringLiteral("[模拟量8入2出]");
    default:
        return QStringLiteral("[DTU扩展模块]");
    }
}

QString ReadAll::captionWithModule(const QString &caption, int moduleType) {
    const qsizetype at = caption.indexOf(QStringLiteral("]["), kCaptionSearchFrom);
    if (at < 0)
        return caption;
    // Keeps the first "]" and drops the "[" after it, since the suffix brings its own. The pair
    // stays at the same place, so a later call replaces the suffix and does not add a second one.
    return caption.left(at + 1) + moduleSuffix(moduleType);
}

QString ReadAll::deviceStepName(int request) {
    if (request == RecordRequests::kSettingsRecord)
        return QStringLiteral("采集设置");
    return QStringLiteral("扩展设备 DEV%1").arg(request);
}

void ReadAll::AcqReply(const RecordReply &r) {
    if (r.n < kMinAcqReply || r.tooLong())
        return;
    // A reply of 8 to 11 bytes has no save multiple: it reads as 0.
    QByteArray record = r.data.left(AcqSettings::kSize);
    // With the cut above, decode is given exactly kSize bytes whatever length came.
    record.resize(AcqSettings::kSize, '\0');
    const std::optional<AcqSettings> s = AcqSettings::decode(record);
    if (!s)
        return;
    m_settings = *s;
    if (m_acq)
        m_acq->show(*s);
    if (m_replies)
        m_replies->setModFlags(s->flags);
    callHook(hooks.applyModuleType, s->moduleType());

    if (m_state) {
        // The device count only scales the progress here. The chain does not stop at it: the
        // replies themselves tell ExDevReply where the list ends.
        m_state->setProgressTotal(s->deviceCount);
        m_state->setProgressPos(1);
    }
    if (m_requests)
        m_requests->readExDev(0);
    if (m_state)
        m_state->setProgressText(QStringLiteral("扩展模块参数"));
}

// Device slot 0 goes to record 1 and grid row 1. The slot has to be 0 to 15, as m_devRecs has 17
// entries; ExDevReply turns higher ones away first.
void ReadAll::showDevice(int slot, const QByteArray &record) {
    m_devRecs[slot + 1] = record;
    if (m_tables)
        Grid2x_Update(*m_tables->device, slot + 1, record,
                      comboDevName ? comboDevName() : QStringList(), getUserDevName);
}

void ReadAll::ExDevReply(const RecordReply &r) {
    // Fewer than 8 bytes, also 0, means no further device; m_chCount keeps what an earlier reply
    // gave.
    if (r.n < kChCountsSize) {
        endOfDeviceList();
        return;
    }
    // Only 8 bytes (counts), 104 (record) and 112 (record and counts) are taken. Another size
    // neither advances nor ends the list here.
    if (r.tooLong() ||
        (r.n != kChCountsSize && r.n != DevRecord::kSize && r.n != kDevReplyWithCounts))
        return;
    const int i = r.index;
    if (m_state)
        m_state->setProgressPos(i + 1);
    // The reply for slot 15 still asks for index 16, so the chain normally meets this limit on a
    // full unit. It has to come before showDevice.
    if (i >= kDevSlots) {
        endOfDeviceList();
        return;
    }
    if (r.n == kChCountsSize) {
        m_chCount = decodeChCounts(r.data);
        endOfDeviceList();
        return;
    }
    // A record without counts is still a device of the unit: shown like the others so
    // that the next write keeps it; the counts stay those of the last reply.
    showDevice(i, r.data.left(DevRecord::kSize));
    if (r.n == kDevReplyWithCounts)
        m_chCount = decodeChCounts(r.data.mid(DevRecord::kSize, kChCountsSize));
    if (m_requests)
        m_requests->readExDev(i + 1);
}

void ReadAll::endOfDeviceList() {
    // The device step is over: its time-out must not halt the channels that follow.
    if (m_requests)
        m_requests->deviceReplyTimeout()->stop();
    // Taken once before the hooks run, so a hook that changes the mode cannot split the two halves
    // of this method.
    const bool sequenceGoesOn = m_state && m_state->readAllMode() == 1;
    if (askHook(hooks.devReadRunning))
        callHook(hooks.stopDevRead, sequenceGoesOn);
    if (sequenceGoesOn) {
        // Every table shows this unit's channels: a kind the chain does not reach (no
        // channels, before the first kind that has some) is emptied here.
        if (m_tables)
            for (GridModel *grid : m_tables->channel)
                grid->setRows(1);
        const ChannelKind k = firstChannelKind(m_chCount);
        callHook(hooks.startChannelRead, k);
        // Set after the hook, so these values stand over any progress it set. The total is the
        // most channels the kind can have, not the count in m_chCount.
        m_state->setProgressTotal(kMaxChannels[k]);
        m_state->setProgressPos(0);
        m_state->setProgressText(ChannelCodec::kindName(k));
    } else if (m_exchange) {
        m_exchange->end();
    }
    callHook(hooks.enablePages);
}

// Silent when no write is running. It leaves the exchange alone; deviceReplyTimedOut ends that
// itself.
void ReadAll::endDeviceWrite(const QString &why) {
    if (!askHook(hooks.devWriteRunning))
        return;
    callHook(hooks.stopDevWrite);
    callHook(hooks.notice, QStringLiteral("更新设置：") + why + QStringLiteral("，已停止"));
}

void ReadAll::AcqAck(const RecordReply &r) {
    if (r.n == 0) {
        endDeviceWrite(QStringLiteral("采集设置被设备拒绝"));
        return;
    }
    if (r.n < kMinAcqReply || r.tooLong())
        return;
    // Row 0 is the header, so more than one row means there is a device to send. Otherwise the
    // settings were the whole write.
    if (m_tables && m_tables->device->rows() > 1) {
        if (m_requests)
            m_requests->writeExDev(0);
    } else if (askHook(hooks.devWriteRunning)) {
        callHook(hooks.stopDevWrite);
    }
}

// The acknowledged index alone drives the write: slot 3 leads to slot 4, and slot 15 stops it. The
// table's row count is not looked at here.
void ReadAll::ExDevAck(const RecordReply &r) {
    if (r.n == 0) {
        endDeviceWrite(deviceStepName(r.index) + QStringLiteral(" 被设备拒绝"));
        return;
    }
    if (r.n != DevRecord::kSize || r.tooLong())
        return;
    if (r.index >= kLastSlot) {
        // The sixteenth device was the last: the write is complete.
        if (askHook(hooks.devWriteRunning))
            callHook(hooks.stopDevWrite);
        return;
    }
    if (m_requests)
        m_requests->writeExDev(r.index + 1);
}

void ReadAll::deviceReplyTimedOut() {
    if (m_requests)
        m_requests->deviceReplyTimeout()->stop();
    // Named before any hook runs, since a request sent from a hook could change
    // lastDeviceRequest().
    const QString step = deviceStepName(m_requests ? m_requests->lastDeviceRequest()
                                                   : RecordRequests::kSettingsRecord);
    // Kept from before endDeviceWrite stops the write: below, it keeps a write's time-out from
    // being reported as a halted read-all too.
    const bool writing = askHook(hooks.devWriteRunning);
    if (writing)
        endDeviceWrite(step + QStringLiteral(" 无应答"));
    const bool reading = askHook(hooks.devReadRunning);
    if (reading)
        callHook(hooks.stopDevRead, false);
    // A read that times out while the read-all flag is set halts the sequence, whether
    // the sequence itself or "读取设置" sent it.
    if (!writing && m_state && m_state->readAllMode() == 1)
        callHook(hooks.readAllHalted, step + QStringLiteral(" 无应答"));
    else if (reading)
        callHook(hooks.notice,
                 QStringLiteral("读取设置：") + step + QStringLiteral(" 无应答，已停止"));
    if (m_exchange)
        m_exchange->end();
    callHook(hooks.enablePages);
}
