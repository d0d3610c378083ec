#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

// Timing checks that hold on a loaded machine.
//
// A reference is a precise timer of the test, started at the same moment as a timer of
// the tool. Both run on the one event loop, so a stall delays them alike, and of two
// timers that are both due the one due first fires first. A reference due no earlier
// than the tool's timer therefore finds the tool's step done when it fires, however late
// both fire; one due earlier finds it not yet done. The probe runs when the reference
// fires and notes what the tool had done by then: that is the check, never the clock.
class Reference {
public:
    explicit Reference(std::function<void()> probe = {}) : m_probe(std::move(probe)) {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            m_firedAt = m_clock ? m_clock->elapsed() : 0;
            if (m_probe)
                m_probe();
        });
    }
    void setProbe(std::function<void()> probe) { m_probe = std::move(probe); }
    // Fires ms from now; firedAt() is read on clock.
    void start(const QElapsedTimer &clock, int ms) {
        m_clock = &clock;
        m_firedAt = -1;
        m_timer.start(ms);
    }
    void start(int ms) {
        m_own.start();
        start(m_own, ms);
    }
    bool fired() const { return m_firedAt >= 0; }
    qint64 firedAt() const { return m_firedAt; }

private:
    QTimer m_timer;
    QElapsedTimer m_own;
    const QElapsedTimer *m_clock = nullptr;
    qint64 m_firedAt = -1;
    std::function<void()> m_probe;
};

// References one after another, each started when the one before fired: the pace of a
// tool timer that is restarted when it fires, or repeats, so that the lateness of a
// loaded machine adds up in both alike. The probe gets the tick's number (0 first).
class ReferenceTicks {
public:
    ReferenceTicks() {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const int k = m_fired++;
            if (m_fired < m_ticks)
                m_timer.start(m_intervalMs); // before the probe: as the tool restarts its own
            if (m_probe)
                m_probe(k);
        });
    }
    // The first tick firstMs from now, then one every intervalMs, `ticks` in all.
    void start(int firstMs, int intervalMs, int ticks, std::function<void(int)> probe) {
        m_intervalMs = intervalMs;
        m_ticks = ticks;
        m_fired = 0;
        m_probe = std::move(probe);
        m_timer.start(firstMs);
    }
    int fired() const { return m_fired; }
    bool done() const { return m_fired >= m_ticks; }

private:
    QTimer m_timer;
    int m_intervalMs = 0;
    int m_ticks = 0;
    int m_fired = 0;
    std::function<void(int)> m_probe;
};

// How long a wait for a condition may take on a loaded machine before it fails: far
// beyond what the protocol needs, since a wait that holds returns as soon as it does.
// (A QTRY_ wait that fails goes on for twice as long again, to tell whether more time
// would have done: within a test's time limit still.)
constexpr int kLoadCeilingMs = 30000;

// Runs the event loop until a reference started now has fired: every timer of the tool
// that falls due within ms has fired by then, on a loaded machine as well. For checks
// that something does not happen within a time. False only when the event loop did not
// get there within the ceiling.
inline bool passTime(int ms) {
    Reference r;
    r.start(ms);
    return QTest::qWaitFor([&r] { return r.fired(); }, ms + kLoadCeilingMs);
}
