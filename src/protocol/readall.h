#pragma once

#include "common/tables.h"
#include "protocol/acqsettings.h"
#include "protocol/devrecord.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

class Exchange;
class LinkState;
class RecordRequests;
class ReplyHandler;
struct RecordReply;
struct ReplyHooks;

// The four channel counts an extension-device reply ends with, in ChannelKind order
// DI, AI, DO, AO.
using ChCounts = std::array<std::int16_t, kChannelKinds>;

// What the read-all sequence needs of the pages around it. Any hook left empty does
// nothing (a query left empty answers false).
struct ReadAllHooks {
    // Frame1 and TabStrip1 enabled.
    std::function<void()> enablePages;
    // A settings reply named the module type: the test and calibration frames and the
    // main caption follow it.
    std::function<void(int moduleType)> applyModuleType;
    // Starts the read of one channel kind as a press of its CmdReadCh does.
    std::function<void(ChannelKind kind)> startChannelRead;
    // The device page toggles "读取设置" and "更新设置": reads "停止", stop operation (for
    // the read: whether the read-all sequence goes on from there).
    std::function<bool()> devReadRunning;
    std::function<void(bool sequenceGoesOn)> stopDevRead;
    std::function<bool()> devWriteRunning;
    std::function<void()> stopDevWrite;
    // A device read or write that ended early: shown without blocking.
    std::function<void(const QString &text)> notice;
    // The read-all sequence halted at its settings or device step: what did not
    // complete ("扩展设备 DEV2 无应答").
    std::function<void(const QString &what)> readAllHalted;
};

// The settings and extension-device part of the read-all sequence and of the single
// operations "读取设置" and "更新设置": the reply branches AcqReply, ExDevReply,
// AcqAck and ExDevAck, each sending the next request, and the device and settings
// time-out of their replies (RecordRequests::deviceReplyTimeout()). Knows no widget.
class ReadAll : public QObject {
    Q_OBJECT
public:
    static constexpr int kDevSlots = 16; // device slots 0..15
    static constexpr int kChCountsSize = 8;
    static constexpr int kDevReplyWithCounts = DevRecord::kSize + kChCountsSize; // 112

    // replies: its hooks get the four branches, its ModFlags the settings' byte 1.
    ReadAll(LinkState *state, Tables *tables, AcqSettingsModel *acq, RecordRequests *requests,
            ReplyHandler *replies, QObject *parent = nullptr);
    // The exchange in progress: ended when the device step is over and nothing follows.
    void setExchange(Exchange *exchange) { m_exchange = exchange; }

    ReadAllHooks hooks;
    // The device-model list ComboDevName and the user template names, for the rows.
    std::function<QStringList()> comboDevName;
    UserDevNameLookup getUserDevName;

    // Reply branches (frame code 0x0A / 0x0B, sub-codes 7 and 6).
    void AcqReply(const RecordReply &r);
    void ExDevReply(const RecordReply &r);
    void AcqAck(const RecordReply &r);
    void ExDevAck(const RecordReply &r);
    // No reply to the last device or settings request came in time.
    void deviceReplyTimedOut();

    // ChCount: the counts of the last device reply that carried them (all 0 at start).
    ChCounts chCount() const { return m_chCount; }
    int chCount(ChannelKind k) const { return m_chCount[k]; }
    // DevRecs slot 1..16: the record of device slot 0..15 as last received; empty
    // when none came.
    QByteArray devRec(int recSlot) const;
    // DevCount and the rest of the last received settings.
    int devCount() const { return m_settings.deviceCount; }
    AcqSettings lastSettings() const { return m_settings; }

    // The kind the channel part of the sequence starts with: the first with channels in
    // the chain order DI, DO, AI, AO, so that every later kind is read too; AO when none
    // has any.
    static ChannelKind firstChannelKind(const ChCounts &counts);
    // The four counts, signed 16-bit little-endian; zeros past the given bytes.
    static ChCounts decodeChCounts(const QByteArray &bytes);
    // Caption suffix of a module type: "[开关量8入4出]", "[模拟量8入2出]", "[DTU扩展模块]".
    static QString moduleSuffix(int moduleType);
    // The main caption after a settings reply: cut after the "]" of the first "]["
    // from its 14th character on, followed by the module's suffix; unchanged when
    // there is no such pair.
    static QString captionWithModule(const QString &caption, int moduleType);
    // Name of a settings or device request (RecordRequests::lastDeviceRequest()):
    // "采集设置" or "扩展设备 DEV" and the slot.
    static QString deviceStepName(int request);

private:
    void endOfDeviceList();
    void endDeviceWrite(const QString &why);
    void showDevice(int slot, const QByteArray &record);

    LinkState *m_state;
    Tables *m_tables;
    AcqSettingsModel *m_acq;
    RecordRequests *m_requests;
    ReplyHandler *m_replies;
    Exchange *m_exchange = nullptr;
    ChCounts m_chCount{};
    std::array<QByteArray, kDevSlots + 1> m_devRecs; // slot 0 never used
    AcqSettings m_settings;
};
