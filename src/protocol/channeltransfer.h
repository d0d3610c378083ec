#pragma once

#include "common/tables.h"
#include "protocol/channelcodec.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>

class Exchange;
class LinkState;
class QTimer;
class RecordRequests;
struct RecordReply;

// Reads and writes whole channel tables, one record per request: every reply sends the
// read request of the next channel, every acknowledgement the next row. A read or write
// the user starts is one exchange with the unit: refused while another runs, ended when
// it stops; the reads of the read-all sequence run inside that sequence's exchange.
// Each kind keeps its outstanding channel, resend count and reply time-out. Widget-free:
// the channel pages show the state (the toggles' captions) and forward the user's
// presses.
class ChannelTransfer : public QObject {
    Q_OBJECT
public:
    enum class Op { Idle, Reading, Writing };

    static constexpr int kMaxReadResends = 3;
    static constexpr int kTimeoutMs = ChannelCodec::kChannelTimeoutMs;

    ChannelTransfer(RecordRequests *requests, Tables *tables, LinkState *state,
                    QObject *parent = nullptr);
    void setExchange(Exchange *exchange) { m_exchange = exchange; }

    Op op(ChannelKind k) const { return m_kinds[k].op; }
    bool reading(ChannelKind k) const { return op(k) == Op::Reading; }
    bool writing(ChannelKind k) const { return op(k) == Op::Writing; }
    // Channel number of the outstanding read or the row last sent; resends made.
    int outstandingChannel(ChannelKind k) const { return m_kinds[k].channel; }
    int resends(ChannelKind k) const { return m_kinds[k].resends; }
    // The reply time-out of kind k: a read is resent when it expires, a write stopped.
    QTimer *replyTimeout(ChannelKind k) const { return m_kinds[k].timer; }
    bool anyRunning() const;
    // The resend and time-out interval of every kind (5000 ms; tests shorten it).
    void setTimeoutMs(int ms);

    // Click handling of the toggles "读取参数" (CmdReadCh) and "下置参数" (CmdWriteCh):
    // a running transfer stops, an idle one starts. The read toggle does nothing while
    // the kind is being written and the write toggle nothing while it is read (each
    // disables the other).
    void readToggle(ChannelKind k);
    void writeToggle(ChannelKind k);

    // Start of a read: table cut to its header row, channel 1 requested. With the port
    // closed the connect dialog is asked for and nothing changes. False when not started.
    bool startRead(ChannelKind k);
    // Start of a write: channel 1 sent from row 1. Nothing when the table holds no
    // channel; with the port closed the connect dialog is asked for.
    bool startWrite(ChannelKind k);
    void stopRead(ChannelKind k);
    void stopWrite(ChannelKind k);

    // The channel part of the read-all sequence: reads kind k, then, at the end of
    // each list, the next kind of the chain DI, DO, AI, AO while the read-all flag is
    // set; after AO the hook readAllChainEnded runs.
    bool startReadAllFrom(ChannelKind k) { return startRead(k); }

    // Reply handler branches: ChParamReply (0x0A) and ChParamAck (0x0B) of kind k.
    void chParamReply(ChannelKind k, const RecordReply &reply);
    void chParamAck(ChannelKind k, const RecordReply &reply);

    // Whether a record length is taken for kind k: 126 or more for DI, exactly the
    // record's length for the others.
    static bool lengthAccepted(ChannelKind k, int n);

    // --- Seams (an empty one does nothing or answers 0) ---------------------------
    // ChCount of kind k as the last device reply gave it: the progress total.
    std::function<int(ChannelKind)> chCount;
    // ModuleType of the unit (range column of the calibration tables).
    std::function<int()> moduleType;
    // End of the AO list while the read-all flag is set: starts the pause before the
    // information request.
    std::function<void()> readAllChainEnded;
    // End of a list outside the read-all sequence: the device page and the tab strip
    // are enabled again.
    std::function<void()> enablePages;
    // A transfer that ended early or failed: shown without blocking.
    std::function<void(const QString &)> notice;
    // A read stopped by its time-out or by hand while the read-all flag is set: the
    // sequence halts there. what: the channel and why ("开关量输入 CH3 无应答").
    std::function<void(const QString &what)> readAllHalted;

signals:
    // The kind's operation changed (captions and enabling of its toggles).
    void opChanged(ChannelKind k);
    // A read or write of kind k has stopped, after opChanged: the page enables its
    // grid and loads the current row into its editors.
    void stopped(ChannelKind k);

private:
    struct KindState {
        Op op = Op::Idle;
        int channel = 0; // 1-based
        int resends = 0;
        QTimer *timer = nullptr;
    };

    void setOp(ChannelKind k, Op op);
    void restartTimer(ChannelKind k);
    void onTimeout(ChannelKind k);
    void endOfList(ChannelKind k);
    void sendRow(ChannelKind k, int ch);
    void tell(const QString &text);
    void haltIfReadAll(const QString &what);
    void endExchange();
    int count(ChannelKind k) const { return chCount ? chCount(k) : 0; }

    RecordRequests *m_requests;
    Tables *m_tables;
    LinkState *m_state;
    Exchange *m_exchange = nullptr;
    std::array<KindState, kChannelKinds> m_kinds{};
};
