#include "protocol/iotest.h"

#include "common/timers.h"
#include "protocol/exchange.h"
#include "protocol/replyhandler.h"

#include <QTimer>

#include <utility>

namespace {
const QString kOn = QStringLiteral("1");
const QString kOff = QStringLiteral("0");
const QString kExchangeName = QStringLiteral("开关量测试");

void setUp(QTimer &t, const char *name, int ms) {
    t.setObjectName(QString::fromLatin1(name));
    t.setInterval(ms);
}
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

IoTest::IoTest(FrameTransport transport, DigitalLabels *labels, Exchange *exchange, QObject *parent)
    : QObject(parent), m_transport(std::move(transport)), m_labels(labels), m_exchange(exchange),
      m_autoReadTimer(this), m_inputReadTimeout(this), m_outputReadTimeout(this),
      m_switchTimeout(this), m_pulseCountdown(this) {
    setUp(m_autoReadTimer, "inputAutoRead", kAutoReadMs);
    setUp(m_inputReadTimeout, "inputReadTimeout", kReadTimeoutMs);
    setUp(m_outputReadTimeout, "outputReadTimeout", kReadTimeoutMs);
    setUp(m_switchTimeout, "switchTimeout", kSwitchTimeoutMs);
    setUp(m_pulseCountdown, "pulseCountdown", kPulseTickMs);
    connect(&m_autoReadTimer, &QTimer::timeout, this, &IoTest::autoReadTick);
    connect(&m_inputReadTimeout, &QTimer::timeout, this, &IoTest::inputReadTimedOut);
    connect(&m_outputReadTimeout, &QTimer::timeout, this, &IoTest::outputReadTimedOut);
    connect(&m_switchTimeout, &QTimer::timeout, this, &IoTest::switchTimedOut);
    connect(&m_pulseCountdown, &QTimer::timeout, this, &IoTest::pulseTick);
    if (m_exchange) {
        // A reply handled or given up frees the line for the next request of the test.
        auto next = [this] {
            if (!m_holds)
                return;
            sendQueued();
            endExchangeWhenDone();
        };
        connect(m_exchange, &Exchange::replyHandled, this, next);
        connect(m_exchange, &Exchange::replyLost, this, next);
        connect(m_exchange, &Exchange::busyChanged, this, [this](bool busy) {
            if (!busy) {
                m_holds = false; // ended for us (a lost or reopened port): nothing goes out
                m_queue.clear();
            }
        });
    }
}

bool IoTest::beginExchange() {
    if (!m_exchange || m_holds)
        return true;
    m_holds = m_exchange->begin(kExchangeName, kReadTimeoutMs);
    return m_holds;
}

void IoTest::endExchangeWhenDone() {
    if (!m_holds || running())
        return;
    m_holds = false;
    m_exchange->end();
}

bool IoTest::running() const {
    return diReadRunning() || doReadRunning() || m_switchTimeout.isActive() || !m_queue.empty();
}

void IoTest::request(const QByteArray &frame) {
    if (m_exchange && m_exchange->awaiting()) {
        m_queue.push_back(frame);
        return;
    }
    m_transport.send(frame);
}

void IoTest::sendQueued() {
    if (m_queue.empty() || (m_exchange && m_exchange->awaiting()))
        return;
    const QByteArray frame = m_queue.front();
    m_queue.pop_front();
    m_transport.send(frame);
}

void IoTest::stopAll() {
    m_queue.clear();
    if (diReadRunning())
        stopDiRead();
    if (doReadRunning())
        stopDoRead();
    m_inputReadTimeout.stop();
    m_outputReadTimeout.stop();
    endExchangeWhenDone();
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
    if (!m_transport.requireOpen())
        return;
    request(statusReadFrame(ind == Inputs ? SubCode::DiStates : SubCode::DoStates));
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
    if (!beginExchange())
        return;
    setDiCaption(stopCaption());
    fadeLabels(Bank::DI);
    DIORead(Inputs);
    restartTimer(&m_inputReadTimeout, kReadTimeoutMs);
}

void IoTest::stopDiRead() {
    setDiCaption(readCaption());
    // Auto-reading ends here although the box stays ticked.
    m_autoReadTimer.stop();
    unfadeLabels(Bank::DI);
    endExchangeWhenDone();
}

void IoTest::startDoRead() {
    if (!beginExchange())
        return;
    setDoCaption(stopCaption());
    fadeLabels(Bank::DO);
    DIORead(Outputs);
    restartTimer(&m_outputReadTimeout, kReadTimeoutMs);
}

void IoTest::stopDoRead() {
    setDoCaption(readCaption());
    unfadeLabels(Bank::DO);
    endExchangeWhenDone();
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
    m_autoRead = ticked;
    emit autoReadChanged(ticked);
    if (ticked) {
        if (!diReadRunning())
            startDiRead();
        // Refused while another exchange runs: the box stays ticked, nothing is read.
        if (diReadRunning())
            restartTimer(&m_autoReadTimer, kAutoReadMs);
    } else {
        m_autoReadTimer.stop();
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
    // The port first: with it closed nothing changes; nor while another exchange runs.
    if (!m_transport.requireOpen() || !beginExchange())
        return;
    bool on;
    if (m_labels->pulseLeft(i) != 0) {
        on = false; // a running pulse is always cut short
        m_pulseEnd[i] = 0;
    } else if (m_labels->label(Bank::DO, i).caption != kOn) {
        on = true;
        m_pulseEnd[i] = 0;
    } else {
        on = false;
        m_pulseEnd[i] = 1;
    }
    m_labels->setLook(Bank::DO, i, on ? kOn : kOff, on ? pendingOnColor() : pendingOffColor());
    m_labels->setEnabled(Bank::DO, i, false);
    restartTimer(&m_switchTimeout, kSwitchTimeoutMs);
    request(doWriteFrame(i, on));
}

// --- Timers ----------------------------------------------------------------------------

void IoTest::autoReadTick() {
    // Never a second request while one waits: this tick is skipped.
    if (m_exchange && (m_exchange->awaiting() || !m_queue.empty()))
        return;
    DIORead(Inputs);
}

void IoTest::inputReadTimedOut() {
    if (m_autoRead)
        return; // auto-read keeps the input read going
    m_inputReadTimeout.stop();
    if (diReadRunning())
        cmdDIReadClick();
}

void IoTest::outputReadTimedOut() {
    m_outputReadTimeout.stop();
    if (doReadRunning())
        cmdDOReadClick();
}

void IoTest::switchTimedOut() {
    m_switchTimeout.stop();
    endExchangeWhenDone();
    if (!m_labels)
        return;
    // No echo came: an awaited switch is shown as not done.
    for (int i = 0; i < DigitalLabels::kDoLabels; ++i) {
        if (hasColor(Bank::DO, i, pendingOffColor()))
            m_labels->setState(Bank::DO, i, true);
        else if (hasColor(Bank::DO, i, pendingOnColor()))
            m_labels->setState(Bank::DO, i, false);
        m_labels->setEnabled(Bank::DO, i, true);
    }
}

void IoTest::pulseTick() {
    bool counting = false;
    if (m_labels) {
        for (int i = 0; i < DigitalLabels::kDoLabels; ++i) {
            std::int32_t left = m_labels->pulseLeft(i);
            if (left <= 0)
                continue;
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
    if (!counting)
        m_pulseCountdown.stop();
}
