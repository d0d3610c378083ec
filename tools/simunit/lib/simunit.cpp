/*
 * Plays a serial device on a pseudo-terminal: bytes written to the slave end arrive at the master,
 * are cut into text commands and binary frames, and are answered from reply tables, rules and a
 * record store. Input runs from onMasterReadable through parseInput to handleText or handleFrame,
 * and their answers through reply, which applies scripted failures and delays. Output then waits
 * in m_out for its pauses and, when pacing is set, in m_paced for its time on the line. Receiving
 * and delayed sending need a running event loop, which waitFor supplies while it waits. An
 * m_masterFd of -1 means there is no line.
 */
#include "simunit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr std::uint8_t kStart = 0x68;
constexpr std::uint8_t kRecordRead = 0x8A;
constexpr std::uint8_t kRecordWrite = 0x8B;
constexpr std::uint8_t kExDevSub = 0x06; // extension-device records
// Set in a request code and cleared in its reply: a read 0x8A is answered as 0x0A, a write 0x8B as
// 0x0B.
constexpr std::uint8_t kReplyBit = 0x80;
constexpr std::uint8_t kPhoneTab = 0x10;
constexpr std::uint8_t kPhoneTabClear = 0x11;
constexpr int kPhoneTabRecordBytes = 162;

// Reads a byte as unsigned. Plain char may be signed, and then 0x8A would come out as -118 and
// spoil both comparisons and length sums.
std::uint8_t at(const QByteArray &b, int i) {
    return static_cast<std::uint8_t>(b[i]);
}

} // namespace

// On failure the constructor returns early with m_error set and m_masterFd at -1, before the
// notifier, the timer connections and the built-in replies exist.
SimUnit::SimUnit(QObject *parent) : QObject(parent) {
    m_masterFd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_masterFd < 0 || ::grantpt(m_masterFd) != 0 || ::unlockpt(m_masterFd) != 0) {
        // errno is read before close(), which may overwrite it.
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        if (m_masterFd >= 0)
            ::close(m_masterFd);
        m_masterFd = -1;
        return;
    }
    const char *name = ::ptsname(m_masterFd);
    m_ptsPath = QString::fromLocal8Bit(name ? name : "");
    // Counts the units of this process, so that several at once get different link names; the
    // process id keeps those of parallel processes apart.
    static std::atomic<int> units{0};
    const QString link = QDir(QDir::tempPath())
                             .filePath(QStringLiteral("ovra-simunit-%1-%2")
                                           .arg(QCoreApplication::applicationPid())
                                           .arg(++units));
    QFile::remove(link); // left by a dead process of the same id
    if (!name || ::symlink(name, QFile::encodeName(link).constData()) != 0) {
        // A missing slave name sets no errno that can be relied on, so ENOENT stands in for it.
        const int err = name ? errno : ENOENT;
        m_error = QStringLiteral("%1: %2").arg(link, QString::fromLocal8Bit(std::strerror(err)));
        ::close(m_masterFd);
        m_masterFd = -1;
        return;
    }
    // Set only once the link exists: the destructor removes whatever path stands here.
    m_slavePath = link;
    // Hold the slave open for the unit's whole life: the master then never sees the
    // hang-up of a closed tool port, and the raw settings stay.
    m_slaveFd = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slaveFd >= 0) {
        // Raw mode also turns echo off. With echo on, the terminal would send the unit's own
        // replies back to the master, where they would be parsed as requests.
        termios tio{};
        if (::tcgetattr(m_slaveFd, &tio) == 0) {
            ::cfmakeraw(&tio); // without this CR turns into LF on the way
            ::tcsetattr(m_slaveFd, TCSANOW, &tio);
        }
    }
    m_notifier = new QSocketNotifier(m_masterFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SimUnit::onMasterReadable);

    m_textQuiet.setSingleShot(true);
    // The quiet timer is restarted as incomplete input grows; when it runs out, parseInput must
    // settle what is left without waiting for more.
    connect(&m_textQuiet, &QTimer::timeout, this, [this] { parseInput(true); });
    m_outTimer.setSingleShot(true);
    m_outTimer.setTimerType(Qt::PreciseTimer); // scripted pauses are timing tests
    connect(&m_outTimer, &QTimer::timeout, this, &SimUnit::pumpOut);
    m_paceTimer.setSingleShot(true);
    m_paceTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_paceTimer, &QTimer::timeout, this, &SimUnit::pumpPaced);
    // Started once and not restarted: m_lineFreeNs and the due times in m_pacedDue are all
    // nanoseconds on this clock.
    m_lineClock.start();

    // The set-up handshake.
    m_textReplies.insert("QZ+SETUP", "QZ_SETUP\r\nOK\r\n");
    m_textReplies.insert("QZ+SETUP=0", "QZ_SETUP=0\r\nOK\r\n");
    // The record store is served by ordinary frame rules, so a later setFrameRule for the same
    // code replaces this handling.
    m_frameRules.insert(kRecordRead, [this](const QByteArray &f) { return serveRead(f); });
    m_frameRules.insert(kRecordWrite, [this](const QByteArray &f) { return serveWrite(f); });
}

SimUnit::~SimUnit() {
    closeMaster();
    if (m_slaveFd >= 0)
        ::close(m_slaveFd);
    if (!m_slavePath.isEmpty())
        QFile::remove(m_slavePath);
}

// Does nothing when the line is closed already, so the destructor may call it after an explicit
// close. Output still queued is dropped, while the slave end and its link stay until destruction.
void SimUnit::closeMaster() {
    if (m_masterFd < 0)
        return;
    // The notifier watches the descriptor, so it has to go before the descriptor is closed.
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_masterFd);
    m_masterFd = -1;
    m_out.clear();
    m_outTimer.stop();
    m_paced.clear();
    m_pacedDue.clear();
    m_paceTimer.stop();
}

// Starts the counts for waitForBytes and waitForRequests afresh. Bytes of a command still
// incomplete stay in m_pending and are parsed later.
void SimUnit::clearReceived() {
    m_received.clear();
    m_requests.clear();
    m_badFrames = 0;
}

// The condition is tested before the time, so one that holds already succeeds even with a timeout
// of 0. Waiting in a nested event loop lets the unit go on receiving and replying on the same
// thread.
bool SimUnit::waitFor(const std::function<bool()> &cond, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        QEventLoop loop;
        QTimer tick;
        tick.setSingleShot(true);
        connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &SimUnit::bytesReceived, &loop, &QEventLoop::quit);
        // Arriving bytes end the loop at once; the tick of at most 10 ms catches conditions that
        // change without any input.
        tick.start(static_cast<int>(qMin<qint64>(left, 10)));
        loop.exec();
    }
    return true;
}

// Counts everything received since the last clearReceived, not just what arrives during the wait.
bool SimUnit::waitForBytes(int n, int timeoutMs) {
    return waitFor([this, n] { return m_received.size() >= n; }, timeoutMs);
}

bool SimUnit::waitForRequests(int n, int timeoutMs) {
    return waitFor([this, n] { return m_requests.size() >= n; }, timeoutMs);
}

bool SimUnit::send(const QByteArray &bytes) {
    if (m_masterFd < 0)
        return false;
    // With pauses pending, the bytes must line up behind them or they would overtake earlier
    // output. No pump is needed here: a waiting entry has m_outTimer running, and its timeout goes
    // on with the queue.
    if (m_out.isEmpty())
        writeMaster(bytes);
    else
        m_out.append({bytes, 0});
    return true;
}

// The delay counts from the moment this entry reaches the head of the queue, not from the call.
// Two entries of 100 ms each therefore go out about 100 and 200 ms after the first call.
void SimUnit::sendAfter(const QByteArray &bytes, int delayMs) {
    m_out.append({bytes, delayMs});
    pumpOut();
}

void SimUnit::sendSplit(const QByteArray &bytes, int splitAt, int pauseMs) {
    // Clamped, so a split outside the data puts everything into one part; writeMaster ignores the
    // empty other one.
    const int cut = qBound(0, splitAt, static_cast<int>(bytes.size()));
    sendAfter(bytes.left(cut), 0);
    sendAfter(bytes.mid(cut), pauseMs);
}

void SimUnit::pumpOut() {
    while (!m_out.isEmpty() && !m_outTimer.isActive()) {
        Out &next = m_out.first();
        if (next.delayMs > 0) {
            m_outTimer.start(next.delayMs);
            // The entry stays at the head while its pause runs, which keeps m_out non-empty for
            // send(). The zeroed delay makes the next pump write it instead of pausing again.
            next.delayMs = 0;
            return;
        }
        const QByteArray bytes = next.bytes;
        m_out.removeFirst();
        writeMaster(bytes);
    }
}

// A baud rate or bit count of zero or less turns pacing off. At 9600 baud and 10 bits a byte,
// m_byteNs is 10 * 1000000000 / 9600 = 1041666 ns.
void SimUnit::setPacing(int baud, int bitsPerByte) {
    m_pacingBaud = baud > 0 && bitsPerByte > 0 ? baud : 0;
    m_byteNs = m_pacingBaud ? qint64(bitsPerByte) * 1000000000 / m_pacingBaud : 0;
}

void SimUnit::writeMaster(const QByteArray &bytes) {
    if (m_masterFd < 0 || bytes.isEmpty())
        return;
    if (m_byteNs == 0) {
        writeNow(bytes);
        return;
    }
    // Each byte is through one byte time after the one before, from when the line is free.
    const qint64 start = qMax(m_lineClock.nsecsElapsed(), m_lineFreeNs);
    // m_pacedDue holds one due time for each byte of m_paced, so both must grow and shrink
    // together. On a free line at 9600 baud, the eighth byte of a reply is due about 8.33 ms after
    // the start.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        m_pacedDue.append(start + (i + 1) * m_byteNs);
    m_paced.append(bytes);
    m_lineFreeNs = m_pacedDue.last();
    if (!m_paceTimer.isActive())
        pumpPaced();
}

void SimUnit::pumpPaced() {
    const qint64 now = m_lineClock.nsecsElapsed();
    // Due times rise along the list, so the count can stop at the first byte that is not through
    // yet.
    qsizetype due = 0;
    while (due < m_pacedDue.size() && m_pacedDue.at(due) <= now)
        ++due;
    if (due > 0) {
        writeNow(m_paced.left(due));
        m_paced.remove(0, due);
        m_pacedDue.remove(0, due);
    }
    if (m_paced.isEmpty())
        return;
    // Wake when a chunk is through, or the last byte when fewer remain: its time is exact.
    const qint64 wake = m_pacedDue.at(qMin<qsizetype>(kPacedChunkBytes, m_pacedDue.size()) - 1);
    // Rounded up to whole milliseconds, so that the timer does not aim before the due time: 1.2 ms
    // ahead becomes 2.
    const qint64 ms = (wake - now + 999999) / 1000000;
    m_paceTimer.start(int(qMax<qint64>(1, ms)));
}

void SimUnit::writeNow(const QByteArray &bytes) {
    if (m_masterFd < 0)
        return;
    qsizetype done = 0;
    // write() may take only part of the data, so the loop goes on from where it stopped. An
    // interrupted call is repeated; another error ends the write and drops the rest.
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_masterFd, bytes.constData() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        done += n;
    }
}

void SimUnit::setTextReply(const QByteArray &command, const QByteArray &reply) {
    m_textReplies.insert(command, reply);
}

void SimUnit::removeTextReply(const QByteArray &command) {
    m_textReplies.remove(command);
}

void SimUnit::addTextRule(const TextRule &rule) {
    m_textRules.append(rule);
}

void SimUnit::setFrameRule(std::uint8_t requestCode, const FrameRule &rule) {
    m_frameRules.insert(requestCode, rule);
}

void SimUnit::setRecord(std::uint8_t sub, std::uint8_t index, const QByteArray &record) {
    m_records.insert({sub, index}, record);
}

QByteArray SimUnit::record(std::uint8_t sub, std::uint8_t index) const {
    return m_records.value({sub, index});
}

bool SimUnit::hasRecord(std::uint8_t sub, std::uint8_t index) const {
    return m_records.contains({sub, index});
}

void SimUnit::removeRecord(std::uint8_t sub, std::uint8_t index) {
    m_records.remove({sub, index});
}

void SimUnit::clearRecords() {
    m_records.clear();
}

// The mode applies to the next `times` replies it fits and then clears itself; with 0 or less it
// stays until it is set anew.
void SimUnit::setFailure(Failure mode, int times) {
    m_failure = mode;
    m_failureLeft = times;
}

void SimUnit::setSplit(int splitAt, int pauseMs) {
    m_splitAt = splitAt;
    m_splitPauseMs = pauseMs;
}

// Tells whether this failure is due now and uses up one of its turns, so it must be asked once per
// reply. With times = 2 the first two calls return true and the third false.
bool SimUnit::consumeFailure(Failure mode) {
    if (m_failure != mode || m_failure == Failure::None)
        return false;
    if (m_failureLeft > 0 && --m_failureLeft == 0)
        m_failure = Failure::None;
    return true;
}

// --- Receiving ----------------------------------------------------------------------

void SimUnit::onMasterReadable() {
    char buf[4096];
    const ssize_t n = ::read(m_masterFd, buf, sizeof buf);
    if (n <= 0) {
        // Nothing to read although readable: the slave side is gone for good.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        // A descriptor at its end stays readable, so the notifier would fire without pause if left
        // on.
        m_notifier->setEnabled(false);
        return;
    }
    const QByteArray chunk(buf, static_cast<int>(n));
    if (m_byteNs > 0) {
        // The tool's bytes are on the line for their time too (one line, one way at a time).
        m_lineFreeNs = qMax(m_lineFreeNs, m_lineClock.nsecsElapsed()) + chunk.size() * m_byteNs;
    }
    // Stored before the signal goes out, so a waitFor condition woken by it already sees the
    // bytes.
    m_received.append(chunk);
    m_pending.append(chunk);
    emit bytesReceived(chunk);
    parseInput(false);
}

// Length of a frame with a good check value starting at `at`, else 0 (-1: it may still
// be growing).
int SimUnit::validFrameLength(const QByteArray &buf, int at) {
    const int avail = static_cast<int>(buf.size()) - at;
    if (avail < 4)
        return -1;
    // The length field counts the payload only; start, code, two length bytes and two check bytes
    // add 6. A record read with length 00 02 is thus 8 bytes long. The `::` is needed because the
    // parameter `at` hides the function.
    const int total = ::at(buf, at + 2) * 256 + ::at(buf, at + 3) + 6;
    if (avail < total)
        return -1;
    // Running the CRC over a frame together with its own CRC, low byte first, gives 0 when both
    // agree.
    return crc16(buf.mid(at, total)) == 0 ? total : 0;
}

// Takes complete requests off the front of m_pending. With `quiet` false it stops at input that
// may still grow and starts the quiet timer; with `quiet` true it uses up everything. Every pass
// that does not return removes at least one byte, so the loop ends.
void SimUnit::parseInput(bool quiet) {
    while (!m_pending.isEmpty()) {
        if (at(m_pending, 0) == kStart) {
            const int len = validFrameLength(m_pending, 0);
            if (len > 0) {
                const QByteArray f = m_pending.left(len);
                m_pending.remove(0, len);
                handleFrame(f);
                continue;
            }
            // Text starting with "hell" would look like a frame of 0x6C6C + 6 = 27762 bytes. Only
            // the quiet time shows that the rest is not coming.
            if (len < 0 && !quiet) {
                m_textQuiet.start(kTextQuietMs); // wait for the rest of the frame
                return;
            }
            if (len == 0) {
                // A whole frame with a bad check value: dropped, as a unit does.
                ++m_badFrames;
                m_pending.remove(0, at(m_pending, 2) * 256 + at(m_pending, 3) + 6);
                continue;
            }
            // Never completed: it was text after all (0x68 is also 'h').
        }
        // A text command runs to a CR (the DCON request), to the next "QZ+", or to a
        // good frame; otherwise to the end once the line has been quiet.
        int end = -1;
        const int cr = static_cast<int>(m_pending.indexOf('\r'));
        if (cr >= 0)
            end = cr + 1;
        // The search starts at 1 to pass over the command's own prefix. "QZ+SETUPQZ+SETUP=0" is
        // cut at 8 and gives two commands.
        const int nextCmd = static_cast<int>(m_pending.indexOf("QZ+", 1));
        if (nextCmd > 0 && (end < 0 || nextCmd < end))
            end = nextCmd;
        // A frame may follow text directly. Only one with a good check value cuts the text, since
        // 0x68 alone may be a letter.
        for (int i = 1; i < (end < 0 ? m_pending.size() : end); ++i) {
            if (at(m_pending, i) == kStart && validFrameLength(m_pending, i) > 0) {
                end = i;
                break;
            }
        }
        if (end < 0) {
            if (!quiet) {
                m_textQuiet.start(kTextQuietMs);
                return;
            }
            end = static_cast<int>(m_pending.size());
        }
        QByteArray command = m_pending.left(end);
        m_pending.remove(0, end);
        handleText(command);
    }
}

// Holds back the reply to the first later request that `which` accepts. The pick is cleared on
// that match, so it works once.
void SimUnit::delayReplyOnce(const RequestPick &which, int delayMs) {
    m_latePick = which;
    m_lateDelayMs = delayMs;
}

void SimUnit::handleText(const QByteArray &command) {
    m_requests.append(command);
    emit requestReceived(command);
    // Decided anew for each request, so a mark left by a request that got no reply does not reach
    // the next one.
    m_replyLate = m_latePick && m_latePick(command);
    if (m_replyLate)
        m_latePick = {};
    QByteArray key = command;
    if (key.endsWith('\r'))
        key.chop(1);
    QByteArray answer = m_textReplies.value(key);
    // A fixed reply goes before the rules, even an empty one: registering an empty reply keeps the
    // unit silent for that command. The table is searched without the final CR, whereas rules get
    // the command as received. The first rule with a non-empty answer wins.
    if (!m_textReplies.contains(key)) {
        for (const TextRule &rule : m_textRules) {
            answer = rule(command);
            if (!answer.isEmpty())
                break;
        }
    }
    if (!answer.isEmpty())
        reply(answer, false);
}

void SimUnit::handleFrame(const QByteArray &frame) {
    m_requests.append(frame);
    emit requestReceived(frame);
    m_replyLate = m_latePick && m_latePick(frame);
    if (m_replyLate)
        m_latePick = {};
    const auto rule = m_frameRules.value(at(frame, 1));
    // Without a rule for its code, a frame goes unanswered but still counts in m_requests.
    if (!rule)
        return;
    const QByteArray answer = rule(frame);
    if (!answer.isEmpty())
        reply(answer, true);
}

// The order matters: silence comes before everything else, and a late reply skips the bad check
// value and the split, leaving those failures for a later reply.
void SimUnit::reply(const QByteArray &bytes, bool binary) {
    if (consumeFailure(Failure::Silence))
        return;
    if (m_replyLate) {
        // Out of turn: not queued behind the replies that follow it.
        m_replyLate = false;
        QTimer::singleShot(m_lateDelayMs, this, [this, bytes] { send(bytes); });
        return;
    }
    QByteArray out = bytes;
    // Text has no check value, so only a binary reply uses up this failure. Inverting the last
    // byte, the high half of the CRC, makes the check fail and leaves the length right.
    if (binary && consumeFailure(Failure::BadCheck))
        out[out.size() - 1] = char(at(out, static_cast<int>(out.size()) - 1) ^ 0xFF);
    if (consumeFailure(Failure::SplitReply)) {
        // A negative split position means the middle: 9 bytes go out as 4 and 5.
        const int cut = m_splitAt < 0 ? static_cast<int>(out.size()) / 2 : m_splitAt;
        sendAfter(out.left(cut), m_replyDelayMs);
        sendAfter(out.mid(cut), m_splitPauseMs);
        return;
    }
    sendAfter(out, m_replyDelayMs);
}

// --- Record store -------------------------------------------------------------------

QByteArray SimUnit::serveRead(const QByteArray &f) {
    // 68 8A 00 02 sub index CRC
    if (f.size() < 8)
        return {};
    const std::uint8_t sub = at(f, 4);
    const std::uint8_t index = at(f, 5);
    const bool refused = consumeFailure(Failure::Refuse);
    QByteArray rec = refused ? QByteArray() : m_records.value({sub, index});
    // The channel counts travel behind the stored extension-device record, at whatever index was
    // read. They are added to the reply alone, so the stored record does not grow with repeated
    // reads.
    if (sub == kExDevSub && !refused && !m_channelCounts.isEmpty())
        rec += m_channelCounts;
    return recordReply(kRecordRead & ~kReplyBit, sub, index, rec);
}

void SimUnit::setChannelCounts(std::int16_t di, std::int16_t ai, std::int16_t dout,
                               std::int16_t ao) {
    m_channelCounts.clear();
    // Low byte first, unlike the length fields of a frame: 256 becomes 00 01. The four counts take
    // 8 bytes.
    for (std::int16_t c : {di, ai, dout, ao}) {
        m_channelCounts.append(char(std::uint16_t(c) & 0xFF));
        m_channelCounts.append(char(std::uint16_t(c) >> 8));
    }
}

QByteArray SimUnit::serveWrite(const QByteArray &f) {
    // 68 8B L sub index record CRC
    if (f.size() < 8)
        return {};
    const std::uint8_t sub = at(f, 4);
    const std::uint8_t index = at(f, 5);
    // Six bytes stand before the record (start, code, two for length, sub, index) and two check
    // bytes after it, hence size minus 8. A 162-byte record comes in a frame of 170.
    const QByteArray rec = f.mid(6, f.size() - 8);
    // Checked before anything is stored: a refused write changes no record, emits no recordWritten
    // and is answered with an empty one.
    if (consumeFailure(Failure::Refuse))
        return recordReply(kRecordWrite & ~kReplyBit, sub, index, {});
    if (sub == kPhoneTabClear) {
        // A command, not a record: the phone table (sub 0x10) is emptied and the
        // acknowledgement carries the now empty 162-byte table.
        m_records.remove({kPhoneTab, 0});
        return recordReply(kRecordWrite & ~kReplyBit, sub, index,
                           QByteArray(kPhoneTabRecordBytes, '\0'));
    }
    m_records.insert({sub, index}, rec);
    emit recordWritten(sub, index, rec);
    // The acknowledgement repeats the record as stored.
    return recordReply(kRecordWrite & ~kReplyBit, sub, index, rec);
}

// --- Frames -------------------------------------------------------------------------

std::uint16_t SimUnit::crc16(const QByteArray &bytes) {
    // The CRC-16 of Modbus: start value 0xFFFF, bits taken lowest first, polynomial 0xA001 in
    // reflected form. The text "123456789" gives 0x4B37.
    std::uint16_t reg = 0xFFFF;
    for (char c : bytes) {
        reg ^= static_cast<std::uint8_t>(c);
        for (int i = 0; i < 8; ++i) {
            // The lowest bit has to be read before the shift drops it, as it decides whether the
            // polynomial is applied.
            const bool low = reg & 1;
            reg >>= 1;
            if (low)
                reg ^= 0xA001;
        }
    }
    return reg;
}

QByteArray SimUnit::frame(std::uint8_t code, const QByteArray &payload) {
    QByteArray f;
    f.append(char(kStart));
    f.append(char(code));
    f.append(char((payload.size() >> 8) & 0xFF));
    f.append(char(payload.size() & 0xFF));
    f.append(payload);
    const std::uint16_t c = crc16(f);
    // Low byte first, which validFrameLength relies on for its result of 0.
    f.append(char(c & 0xFF));
    f.append(char(c >> 8));
    return f;
}

// The payload carries a length of its own for the record, besides the frame's. An empty record
// read gives 68 0A 00 04 sub index 00 00 and the CRC, 10 bytes in all.
QByteArray SimUnit::recordReply(std::uint8_t code, std::uint8_t sub, std::uint8_t index,
                                const QByteArray &bytes) {
    QByteArray p;
    p.append(char(sub));
    p.append(char(index));
    p.append(char((bytes.size() >> 8) & 0xFF));
    p.append(char(bytes.size() & 0xFF));
    p.append(bytes);
    return frame(code, p);
}
