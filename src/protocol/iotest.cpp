/*
 * Sends the requests that read input and output states or switch one output, and shows in the
 * label model what is still awaited. The captions are the state of the reads: a read counts as
 * running while its caption equals stopCaption(). The label colours hold the open questions: a
 * label in a pending colour awaits an answer, and the stop and time-out code finds its work by
 * that colour. The timers come from outside, and each pointer may be null.
 */
#include "protocol/iotest.h"

#include "common/timers.h"
#include "protocol/replyhandler.h"

#include <QTimer>

#include <utility>

namespace {
const QString kOn = QStringLiteral("1");
const QString kOff = QStringLiteral("0");
} // namespace

QByteArray IoTest::statusReadFrame(SubCode sub) {
    return buildFrame(FrameCode::ReadStates, sub);
}

QByteArray IoTest::doWriteFrame(int ch, bool on) {
    QByteArray body;
    // The body is two bytes: switching on the third output (ch 2) gives 02 01.
    body.append(char(ch & 0xFF)); // the label index, output ch + 1
    body.append(char(on ? 1 : 0));
    return buildFrame(FrameCode::SetOutput, SubCode::DoSet, body);
}

IoTest::IoTest(FrameTransport transport, DigitalLabels *labels, const IoTestTimers &timers,
               QObject *parent)
    : QObject(parent), m_transport(std::move(transport)), m_labels(labels), m_timers(timers) {
    auto tick = [this](QTimer *t, void (IoTest::*handler)()) {
        // Timers that were not given are skipped, since connect() needs a sender.
        if (t)
            connect(t, &QTimer::timeout, this, handler);
    };
    tick(m_timers.timer3, &IoTest::timer3Tick);
    tick(m_timers.timer5, &IoTest::timer5Tick);
    tick(m_timers.timer6, &IoTest::timer6Tick);
    tick(m_timers.timer7, &IoTest::timer7Tick);
    tick(m_timers.timer13, &IoTest::timer13Tick);
}

void IoTest::installReplyHooks(ReplyHooks &hooks) {
    hooks.doReadRunning = [this] { return doReadRunning(); };
    // The stop hooks test for a running read first, so a call while none runs leaves captions,
    // colours and timer3 alone. The hooks capture this object, which must outlive their use.
    hooks.stopDoRead = [this] {
        if (doReadRunning())
            stopDoRead();
    };
    hooks.diReadRunning = [this] { return diReadRunning(); };
    hooks.diAutoRead = [this] { return autoRead(); };
    hooks.stopDiRead = [this] {
        if (diReadRunning())
            stopDiRead();
    };
}

void IoTest::DIORead(int ind) {
    if (ind != Inputs && ind != Outputs)
        return;
    m_transport.send(statusReadFrame(ind == Inputs ? SubCode::DiStates : SubCode::DoStates));
}

// --- Read toggles ----------------------------------------------------------------------

void IoTest::cmdDIReadClick() {
    if (diReadRunning())
        stopDiRead();
    else
        startDiRead();
}

void IoTest::cmdDOReadClick() {
    if (doReadRunning())
        stopDoRead();
    else
        startDoRead();
}

void IoTest::startDiRead() {
    // The caption goes first, so diReadRunning() is already true while the request is sent. The
    // outcome of the send is not looked at: if nothing answers, timer5 ends the read, unless
    // auto-read is on.
    setDiCaption(stopCaption());
    fadeLabels(Bank::DI);
    DIORead(Inputs);
    restartTimer(m_timers.timer5, kReadTimeoutMs);
}

// timer5 is left running; its tick acts only while a read runs, and startDiRead() arms it afresh.
void IoTest::stopDiRead() {
    setDiCaption(readCaption());
    // Auto-reading ends here although the box stays ticked.
    if (m_timers.timer3)
        m_timers.timer3->stop();
    unfadeLabels(Bank::DI);
}

void IoTest::startDoRead() {
    setDoCaption(stopCaption());
    fadeLabels(Bank::DO);
    DIORead(Outputs);
    restartTimer(m_timers.timer6, kReadTimeoutMs);
}

void IoTest::stopDoRead() {
    setDoCaption(readCaption());
    unfadeLabels(Bank::DO);
}

void IoTest::setDiCaption(const QString &caption) {
    if (m_diCaption == caption)
        return;
    m_diCaption = caption;
    emit diReadCaptionChanged(caption);
}

void IoTest::setDoCaption(const QString &caption) {
    if (m_doCaption == caption)
        return;
    m_doCaption = caption;
    emit doReadCaptionChanged(caption);
}

void IoTest::setAutoRead(bool ticked) {
    if (m_autoRead == ticked)
        return;
    // Stored before the signal, so a slot that sets the same value again returns at once.
    m_autoRead = ticked;
    emit autoReadChanged(ticked);
    if (ticked) {
        // A read already started by hand goes on and merely gains the repeats of timer3.
        restartTimer(m_timers.timer3, kAutoReadMs);
        if (!diReadRunning())
            startDiRead();
    } else {
        if (m_timers.timer3)
            m_timers.timer3->stop();
        if (diReadRunning())
            cmdDIReadClick();
    }
}

// --- Labels ----------------------------------------------------------------------------

bool IoTest::hasColor(Bank bank, int i, const QColor &color) const {
    if (!m_labels)
        return false;
    const DigitalLabel l = m_labels->label(bank, i);
    // A label with buttonFace set matches no colour, whatever its color field holds.
    return !l.buttonFace && l.color == color;
}

void IoTest::fadeLabels(Bank bank) {
    if (!m_labels)
        return;
    for (int i = 0; i < DigitalLabels::count(bank); ++i) {
        const QString caption = m_labels->label(bank, i).caption;
        // Other captions, such as the seconds left of a running pulse, keep their look.
        if (caption == kOff)
            m_labels->setLook(bank, i, kOff, pendingOffColor());
        else if (caption == kOn)
            m_labels->setLook(bank, i, kOn, pendingOnColor());
    }
}

void IoTest::unfadeLabels(Bank bank) {
    if (!m_labels)
        return;
    for (int i = 0; i < DigitalLabels::count(bank); ++i) {
        // The state is read back from the colour alone. Labels in other colours are skipped, so a
        // state written since the fade stands.
        if (hasColor(bank, i, pendingOffColor()))
            m_labels->setState(bank, i, false);
        else if (hasColor(bank, i, pendingOnColor()))
            m_labels->setState(bank, i, true);
    }
}

int IoTest::doPulseEnd(int i) const {
    return i >= 0 && i < int(m_pulseEnd.size()) ? m_pulseEnd[i] : 0;
}

void IoTest::labelDOvalClick(int i) {
    if (!m_labels || !DigitalLabels::contains(Bank::DO, i) || !m_labels->label(Bank::DO, i).enabled)
        return;
    // The port first: with it closed nothing changes.
    if (!m_transport.requireOpen())
        return;
    bool on;
    // The countdown is tested before the caption, because a pulse with one second left shows "1",
    // the same text as an output that is on. Taken for that, it would get the end state 1 instead
    // of 0.
    if (m_labels->pulseLeft(i) != 0) {
        on = false; // a running pulse is always cut short
        m_pulseEnd[i] = 0;
    } else if (m_labels->label(Bank::DO, i).caption != kOn) {
        on = true;
        m_pulseEnd[i] = 0;
    } else {
        on = false;
        // Switching off an output that is on: if a pulse follows, the output goes back to on when
        // it ends.
        m_pulseEnd[i] = 1;
    }
    m_labels->setLook(Bank::DO, i, on ? kOn : kOff, on ? pendingOnColor() : pendingOffColor());
    // Blocks further clicks on this output while the answer is awaited; within this class only
    // timer7Tick() enables it again.
    m_labels->setEnabled(Bank::DO, i, false);
    m_transport.send(doWriteFrame(i, on));
    // One timer serves all outputs, so a click on a second output also extends the wait for the
    // first.
    restartTimer(m_timers.timer7, kSwitchTimeoutMs);
}

// --- Timers ----------------------------------------------------------------------------

void IoTest::timer3Tick() {
    DIORead(Inputs);
}

void IoTest::timer5Tick() {
    if (m_autoRead)
        return; // auto-read keeps the input read going
    if (m_timers.timer5)
        m_timers.timer5->stop();
    if (diReadRunning())
        cmdDIReadClick();
}

void IoTest::timer6Tick() {
    if (m_timers.timer6)
        m_timers.timer6->stop();
    if (doReadRunning())
        cmdDOReadClick();
}

void IoTest::timer7Tick() {
    if (m_timers.timer7)
        m_timers.timer7->stop();
    if (!m_labels)
        return;
    // No echo came: an awaited switch is shown as not done.
    for (int i = 0; i < DigitalLabels::kDoLabels; ++i) {
        // The opposite of unfadeLabels(): here the colour shows the state asked for, not the last
        // one known. An output at "1" that was clicked is light red with "0"; without an echo it
        // goes back to on.
        if (hasColor(Bank::DO, i, pendingOffColor()))
            m_labels->setState(Bank::DO, i, true);
        else if (hasColor(Bank::DO, i, pendingOnColor()))
            m_labels->setState(Bank::DO, i, false);
        m_labels->setEnabled(Bank::DO, i, true);
    }
}

void IoTest::timer13Tick() {
    bool counting = false;
    if (m_labels) {
        for (int i = 0; i < DigitalLabels::kDoLabels; ++i) {
            std::int32_t left = m_labels->pulseLeft(i);
            if (left <= 0)
                continue;
            // A pulse that ends in this tick still counts: with 1 left it drops to 0 and takes its
            // end state, and the timer stops one tick later, when no pulse is found.
            counting = true;
            m_labels->setPulseLeft(i, --left);
            if (left > 0) {
                m_labels->setCaption(Bank::DO, i, QString::number(left)); // colour stays
            } else {
                const bool on = m_pulseEnd[i] == 1;
                m_labels->setState(Bank::DO, i, on);
            }
        }
    }
    if (!counting && m_timers.timer13)
        m_timers.timer13->stop();
}
