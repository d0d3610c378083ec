#pragma once

#include "protocol/digitallabels.h"
#include "protocol/frames.h"
#include "protocol/frametransport.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>

#include <QTimer>

#include <deque>

class Exchange;
struct ReplyHooks;

// The digital I/O test without widgets: the input and output read toggles (CmdDIRead,
// CmdDORead), the auto-read box (CheckDIAutoRead), switching one output by a click on
// its label, the time-outs and the pulse countdown. The labels are a DigitalLabels
// model; the reply handler writes the reported states into it and ends the reads through
// the hooks installReplyHooks() sets. The page binds its controls to this object.
//
// The test is one exchange with the unit from its first request until every read has
// stopped and every switch is answered. Inside it one request waits at a time: a read
// or switch asked for while another waits goes out once that one is answered or lost,
// and an auto-read tick that finds a request waiting sends nothing.
class IoTest : public QObject {
    Q_OBJECT
public:
    static constexpr int kAutoReadMs = 500;
    static constexpr int kReadTimeoutMs = 5000;
    static constexpr int kSwitchTimeoutMs = 5000;
    static constexpr int kPulseTickMs = 1000;

    enum Ind { Inputs = 0, Outputs = 1 }; // DIORead's argument

    static QString readCaption() { return QStringLiteral("读状态"); }
    static QString stopCaption() { return QStringLiteral("停止"); }
    // States awaiting the unit.
    static QColor pendingOffColor() { return QColor(255, 224, 224); }
    static QColor pendingOnColor() { return QColor(224, 255, 224); }

    // StatusReadFrame: 68 82 00 01, sub-code, CRC low byte first (sub 2 inputs, 1
    // outputs, 3 analog values).
    static QByteArray statusReadFrame(SubCode sub);
    // DoWriteFrame: 68 86 00 03 0F, ch (label index 0..7), v (0 off, 1 on), CRC.
    static QByteArray doWriteFrame(int ch, bool on);

    // exchange: the one exchange with the unit; null runs the test alone (tests).
    IoTest(FrameTransport transport, DigitalLabels *labels, Exchange *exchange = nullptr,
           QObject *parent = nullptr);

    // The read-toggle and auto-read queries and stops the reply handler relies on.
    void installReplyHooks(ReplyHooks &hooks);

    // DIORead: StatusReadFrame for the inputs (Inputs) or outputs (Outputs); with the
    // port closed the connect dialog instead.
    void DIORead(int ind);

    // Click of CmdDIRead / CmdDORead: the start operation while the caption reads
    // "读状态", the stop operation otherwise.
    void cmdDIReadClick();
    void cmdDOReadClick();
    QString diReadCaption() const { return m_diCaption; }
    QString doReadCaption() const { return m_doCaption; }
    bool diReadRunning() const { return m_diCaption == stopCaption(); }
    bool doReadRunning() const { return m_doCaption == stopCaption(); }

    // CheckDIAutoRead: setting the box runs its Click handling (a value it already
    // holds runs nothing).
    void setAutoRead(bool ticked);
    bool autoRead() const { return m_autoRead; }

    // Click of LabelDOval(i): switches output i+1; a disabled label takes no clicks.
    void labelDOvalClick(int i);
    // DoPulseEnd: the state output i falls back to when its pulse ends.
    int doPulseEnd(int i) const;

    // Timer events.
    void autoReadTick();
    void inputReadTimedOut();
    void outputReadTimedOut();
    void switchTimedOut();
    void pulseTick();

    DigitalLabels *labels() const { return m_labels; }
    // The test's own timers: input auto-read (500 ms), input and output read time-outs
    // and the output switch time-out (5 s), the output pulse countdown (1 s).
    QTimer *autoReadTimer() { return &m_autoReadTimer; }
    QTimer *inputReadTimeout() { return &m_inputReadTimeout; }
    QTimer *outputReadTimeout() { return &m_outputReadTimeout; }
    QTimer *switchTimeout() { return &m_switchTimeout; }
    QTimer *pulseCountdown() { return &m_pulseCountdown; }
    // Whether the test holds the exchange (a read runs, a switch waits, a request waits
    // to go out).
    bool running() const;
    // Everything of the test stops (a lost port): reads, waiting requests, the exchange.
    void stopAll();

signals:
    void diReadCaptionChanged(const QString &caption);
    void doReadCaptionChanged(const QString &caption);
    void autoReadChanged(bool ticked);

private:
    using Bank = DigitalLabels::Bank;

    void startDiRead();
    void stopDiRead();
    void startDoRead();
    void stopDoRead();
    void setDiCaption(const QString &caption);
    void setDoCaption(const QString &caption);
    // Labels showing "0" turn light red and "1" light green.
    void fadeLabels(Bank bank);
    // Light-red labels show "0" red and light-green ones "1" green again.
    void unfadeLabels(Bank bank);
    bool hasColor(Bank bank, int i, const QColor &color) const;
    // The test's exchange: begun by its first request (false when another runs), ended
    // once nothing of the test runs any more.
    bool beginExchange();
    void endExchangeWhenDone();
    // Sends a request now, or queues it while another waits for its reply.
    void request(const QByteArray &frame);
    void sendQueued();

    FrameTransport m_transport;
    DigitalLabels *m_labels;
    Exchange *m_exchange;
    QTimer m_autoReadTimer;
    QTimer m_inputReadTimeout;
    QTimer m_outputReadTimeout;
    QTimer m_switchTimeout;
    QTimer m_pulseCountdown;
    std::deque<QByteArray> m_queue;
    bool m_holds = false; // the test holds the exchange
    QString m_diCaption = readCaption();
    QString m_doCaption = readCaption();
    bool m_autoRead = false;
    std::array<int, DigitalLabels::kDoLabels> m_pulseEnd{};
};
