#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

class QSocketNotifier;

// A simulated unit on the master side of a pseudo-terminal pair. The tool opens
// slavePath() with its real serial code; the unit records every byte it is sent and
// answers by rules: the set-up handshake, text replies from a table, and binary record
// reads and writes from an in-memory store. Failure modes make it stay silent, split a
// reply with a pause, corrupt a reply's check value or refuse records.
//
// Its frame building, parsing and CRC are its own (written from the message formats),
// so a fault in the tool's codecs is not mirrored here. Qt Core only.
class SimUnit : public QObject {
    Q_OBJECT
public:
    enum class Failure {
        None,
        Silence,    // no reply at all
        SplitReply, // reply in two parts, the second after splitPauseMs
        BadCheck,   // a binary reply's last check byte is flipped
        Refuse,     // record reads answer n = 0, record writes are not stored and answer n = 0
    };

    // A rule answers one good request frame (start byte to check bytes) with the bytes
    // to send back (empty: no answer).
    using FrameRule = std::function<QByteArray(const QByteArray &frame)>;
    // A text rule answers a text command (the bytes as sent, without line end); it
    // returns the reply or an empty array for "not mine".
    using TextRule = std::function<QByteArray(const QByteArray &command)>;

    struct RecordKey {
        std::uint8_t sub = 0;
        std::uint8_t index = 0;
        friend bool operator<(const RecordKey &a, const RecordKey &b) {
            return a.sub != b.sub ? a.sub < b.sub : a.index < b.index;
        }
    };

    static constexpr int kTextQuietMs = 20; // a text command ends after this much quiet
    static constexpr int kDefaultSplitPauseMs = 600;

    explicit SimUnit(QObject *parent = nullptr);
    ~SimUnit() override;

    bool isValid() const { return m_masterFd >= 0; }
    QString errorString() const { return m_error; }
    // The path to open the unit through: a symbolic link to its pseudo-terminal, unique
    // to this unit and process. A serial port's lock file is named after the path it
    // was opened by, and pseudo-terminal numbers are reused at once: a port closed after
    // its unit frees the number before it drops its lock, so a unit of another process
    // that gets the number would find its device locked by a live process.
    QString slavePath() const { return m_slavePath; }
    // The pseudo-terminal itself (/dev/pts/N).
    QString ptsPath() const { return m_ptsPath; }
    // The master side: its line settings (tcgetattr) are those the tool's side set.
    int masterFd() const { return m_masterFd; }

    // --- What the tool sent ---------------------------------------------------------
    QByteArray received() const { return m_received; }
    void clearReceived();
    // Each message recognised in what was received: text commands and good frames.
    QList<QByteArray> requests() const { return m_requests; }
    int badFrames() const { return m_badFrames; }
    // Runs the event loop until received() holds at least n bytes, or the time is up.
    bool waitForBytes(int n, int timeoutMs);
    // Runs the event loop until requests() holds at least n messages, or the time is up.
    bool waitForRequests(int n, int timeoutMs);
    // Runs the event loop until cond() holds, or the time is up.
    bool waitFor(const std::function<bool()> &cond, int timeoutMs);

    // --- Sending scripted bytes -----------------------------------------------------
    // Writes now (after anything still queued); returns false when the master is closed.
    bool send(const QByteArray &bytes);
    // Queues the bytes to go out after delayMs (in order with other queued bytes).
    void sendAfter(const QByteArray &bytes, int delayMs);
    // Sends bytes[0..splitAt) now and the rest after pauseMs.
    void sendSplit(const QByteArray &bytes, int splitAt, int pauseMs);
    bool sendQueueEmpty() const { return m_out.isEmpty() && m_paced.isEmpty(); }

    // Paces the line as a serial line at `baud`, bitsPerByte bits a byte (start, eight
    // data bits, stop: 10): a byte leaves only once the bytes before it have had their
    // time on the line, and the tool's bytes hold the line for theirs, so a reply starts
    // no sooner than its request would have been through. 0 (the default): at once.
    void setPacing(int baud, int bitsPerByte = 10);
    int pacingBaud() const { return m_pacingBaud; }

    // --- Rules ----------------------------------------------------------------------
    // Text replies by exact command. "QZ+SETUP" and "QZ+SETUP=0" are set at start.
    void setTextReply(const QByteArray &command, const QByteArray &reply);
    void removeTextReply(const QByteArray &command);
    // Asked when no text reply matches; the first that answers wins.
    void addTextRule(const TextRule &rule);

    // Replaces the rule of a request frame code. 0x8A (record read) and 0x8B (record
    // write) are set at start and served from the record store; the phone-table clear
    // (0x8B sub 0x11) empties record (0x10, 0) and acknowledges with 162 zero bytes.
    void setFrameRule(std::uint8_t requestCode, const FrameRule &rule);

    // The record store, keyed by (sub-code, index).
    void setRecord(std::uint8_t sub, std::uint8_t index, const QByteArray &record);
    QByteArray record(std::uint8_t sub, std::uint8_t index) const;
    bool hasRecord(std::uint8_t sub, std::uint8_t index) const;
    void removeRecord(std::uint8_t sub, std::uint8_t index);
    void clearRecords();
    QMap<RecordKey, QByteArray> &records() { return m_records; }

    // Channel counts (DI, AI, DO, AO) the unit reports with its extension devices.
    // Once set, a device read (sub-code 6) answers a stored device with its record
    // followed by the four counts (signed 16-bit, low byte first), and an empty slot
    // with the counts alone; before, an empty slot answers n = 0.
    void setChannelCounts(std::int16_t di, std::int16_t ai, std::int16_t dout, std::int16_t ao);

    // Failure mode for the next `times` replies (-1: until changed).
    void setFailure(Failure mode, int times = -1);
    Failure failure() const { return m_failure; }
    void setSplit(int splitAt, int pauseMs); // for SplitReply; splitAt < 0: the middle
    void setReplyDelayMs(int ms) { m_replyDelayMs = ms; }
    // The reply to the first request that `which` picks (a frame or text command as
    // received) goes out delayMs late, once; every other reply as usual.
    using RequestPick = std::function<bool(const QByteArray &request)>;
    void delayReplyOnce(const RequestPick &which, int delayMs);

    // The device disappears (an adapter pulled): closes the master side.
    void closeMaster();

    // --- The unit's own frame helpers -----------------------------------------------
    static std::uint16_t crc16(const QByteArray &bytes);
    // 0x68, code, L high/low, payload, CRC low byte first.
    static QByteArray frame(std::uint8_t code, const QByteArray &payload);
    // Read reply 0x0A / write acknowledgement 0x0B: sub, index, n (high first), bytes.
    static QByteArray recordReply(std::uint8_t code, std::uint8_t sub, std::uint8_t index,
                                  const QByteArray &bytes);

signals:
    void bytesReceived(const QByteArray &chunk);
    void requestReceived(const QByteArray &request);
    void recordWritten(std::uint8_t sub, std::uint8_t index, const QByteArray &record);

private:
    void onMasterReadable();
    void parseInput(bool quiet);
    void handleText(const QByteArray &command);
    void handleFrame(const QByteArray &frame);
    void reply(const QByteArray &bytes, bool binary);
    bool consumeFailure(Failure mode);
    void writeMaster(const QByteArray &bytes);
    void writeNow(const QByteArray &bytes);
    void pumpOut();
    void pumpPaced();
    QByteArray serveRead(const QByteArray &frame);
    QByteArray serveWrite(const QByteArray &frame);
    static int validFrameLength(const QByteArray &buf, int at);

    int m_masterFd = -1;
    int m_slaveFd = -1;
    QString m_slavePath;
    QString m_ptsPath;
    QString m_error;
    QSocketNotifier *m_notifier = nullptr;

    QByteArray m_received;
    QByteArray m_pending;
    QList<QByteArray> m_requests;
    int m_badFrames = 0;
    QTimer m_textQuiet;

    struct Out {
        QByteArray bytes;
        int delayMs = 0;
    };
    QList<Out> m_out;
    QTimer m_outTimer;

    QMap<QByteArray, QByteArray> m_textReplies;
    QList<TextRule> m_textRules;
    QMap<std::uint8_t, FrameRule> m_frameRules;
    QMap<RecordKey, QByteArray> m_records;

    Failure m_failure = Failure::None;
    int m_failureLeft = -1;
    int m_splitAt = -1;
    int m_splitPauseMs = kDefaultSplitPauseMs;
    int m_replyDelayMs = 0;
    RequestPick m_latePick;
    int m_lateDelayMs = 0;
    bool m_replyLate = false;   // the reply being sent answers the picked request
    QByteArray m_channelCounts; // 8 bytes once set

    // Pacing: bytes waiting for their time on the line, each with the moment (on
    // m_lineClock, ns) its last bit is through.
    static constexpr int kPacedChunkBytes = 8; // written together, as a UART FIFO would
    int m_pacingBaud = 0;
    qint64 m_byteNs = 0; // 0: not paced
    qint64 m_lineFreeNs = 0;
    QElapsedTimer m_lineClock;
    QByteArray m_paced;
    QList<qint64> m_pacedDue;
    QTimer m_paceTimer;
};
