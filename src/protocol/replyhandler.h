#pragma once

#include "common/tables.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <functional>

class DigitalLabels;
class Exchange;
class QTimer;

// A record reply (frame code 0x0A) or write acknowledgement (0x0B) as the handler
// passes it on: sub-code, index, the record length n and the record bytes.
struct RecordReply {
    std::uint8_t frameCode = 0; // 0x0A or 0x0B
    std::uint8_t subCode = 0;
    int index = 0;    // frame byte 5
    int n = 0;        // record length, frame bytes 6-7, high byte first
    int frameLen = 0; // L + 6
    // The n bytes from frame byte 8. For a read reply with n > 0 all n of them (shorter
    // frames never reach a branch, except the phone-table reply); for an acknowledgement
    // those that lie in the frame.
    QByteArray data;

    // The rule of every record branch: a frame longer than n + 10 is ignored.
    bool tooLong() const { return frameLen > n + 10; }
};

// Branches of the reply handler that belong to the sequences and pages built on top of
// it. Any hook left empty does nothing (a query left empty answers false).
struct ReplyHooks {
    // I/O test: the DO and DI read toggles.
    std::function<bool()> doReadRunning; // CmdDORead reads "停止"
    std::function<void()> stopDoRead;
    std::function<bool()> diReadRunning; // CmdDIRead reads "停止"
    std::function<bool()> diAutoRead;    // CheckDIAutoRead ticked
    std::function<void()> stopDiRead;

    // Channel records: ChParamReply (0x0A) and ChParamAck (0x0B) of kind k.
    std::function<void(ChannelKind, const RecordReply &)> chParamReply;
    std::function<void(ChannelKind, const RecordReply &)> chParamAck;
    // Polling settings, extension devices and phone table.
    std::function<void(const RecordReply &)> acqReply;
    std::function<void(const RecordReply &)> acqAck;
    std::function<void(const RecordReply &)> exDevReply;
    std::function<void(const RecordReply &)> exDevAck;
    std::function<void(const RecordReply &)> phoneTabReply;
    std::function<void(const RecordReply &)> phoneTabAck;
    std::function<void(const RecordReply &)> phoneTabClearAck;
};

// The one interpreter of binary replies. The dispatcher calls ReadBack_data_proc for
// every frame whose CRC checks, in packet order. Every byte it reads is checked to lie
// in the frame's payload; a step whose byte is missing is skipped.
class ReplyHandler : public QObject {
    Q_OBJECT
public:
    static constexpr int kPulseTickMs = 1000;
    static constexpr int kMaxAnalogValues = 64;
    static constexpr int kCalibValueColumn = 2; // AiCalibTable "DTU采集值"

    ReplyHandler(Tables *tables, DigitalLabels *labels, QTimer *switchTimeout,
                 QTimer *pulseCountdown, QObject *parent = nullptr);

    ReplyHooks hooks;

    // The exchange in progress: a reply is handled only when it is the one it waits
    // for. Without one every reply is handled (tests of the branches alone).
    void setExchange(Exchange *exchange) { m_exchange = exchange; }
    Exchange *exchange() const { return m_exchange; }

    // frame: byte 0 is the frame's 0x68 (it may go on past the frame); len = L + 6.
    void ReadBack_data_proc(const QByteArray &frame, int len);

    // ModFlags: byte 1 of the last received polling settings; bits 0-6 are ModuleType.
    std::uint8_t modFlags() const { return m_modFlags; }
    void setModFlags(std::uint8_t flags) { m_modFlags = flags; }
    int moduleType() const { return m_modFlags & 0x7F; }

private:
    class Reader;

    void dispatch(const Reader &r, std::uint8_t code, std::uint8_t sub, int len);
    void digitalStates(const Reader &r, bool outputs);
    void analogValues(const Reader &r);
    void outputEcho(const Reader &r);
    void recordMessage(const Reader &r, std::uint8_t code, int len);

    Tables *m_tables;
    DigitalLabels *m_labels;
    QTimer *m_switchTimeout;
    QTimer *m_pulseCountdown;
    Exchange *m_exchange = nullptr;
    std::uint8_t m_modFlags = 0;
};
