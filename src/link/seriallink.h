#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <QTimer>

// The one serial port of the tool (MSComm1) and its receive pump. Every sender writes
// its whole message in one call and only while the port is open. Widget-free.
class SerialLink : public QObject {
    Q_OBJECT
public:
    enum class OpenError {
        None,
        NoSuchPort,   // no such device, or no port behind its node
        PortInUse,    // held by another program (its lock file or an exclusive open)
        NoPermission, // this account may not read and write the device
        NotSerial,    // the path is no serial device (a file, /dev/null)
        StaleLock,    // a lock file no running program holds, which this account may not remove
        Other,
    };

    static constexpr int kPacketQuietMs = 300; // Timer12
    static constexpr int kWriteTraceMaxBytes = 64 * 1024;

    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    // The port texts offered by the connect dialog: "COM1".."COM8", then the serial
    // devices the system reports, as paths.
    static QStringList portList();

    // SetCommPort: maps the connect dialog's texts onto the port. "COM1".."COM8" open
    // /dev/ttyS0..7, a text beginning with "/" opens that device; any other text
    // leaves the port as it was. The speed text picks the settings ("9600bps" ...);
    // one that matches no row leaves the speed as it was.
    void setCommPort(const QString &portText, const QString &speedText);
    QString portPath() const; // the device that open() will use
    int baudRate() const;

    // Opens the port at baudRate(), no parity, 8 data bits, 1 stop bit (closing it
    // first when open) and throws away input that was pending. DTR is turned off after
    // opening; failing to do so (a pseudo-terminal) is not an open failure. On failure
    // *error says why; *reason names the system's error in Chinese for Other, and the
    // lock file for StaleLock.
    bool open(OpenError *error = nullptr, QString *reason = nullptr);

    // The lock file an open of this device takes: named after the path (without
    // "/dev/", every "/" as "_") in the first of the system's lock folders that holds
    // it or may be written; empty when there is none.
    static QString lockFilePath(const QString &devicePath);
    // Whether a lock file stands at lockPath that no running program of this machine
    // holds: its program has ended, or ended before the last boot, or its number now
    // belongs to another program; or it names no program and is older than 30 s.
    static bool isStaleLockFile(const QString &lockPath);
    // Why an open of the device at path failed, from the port's error and the device
    // itself; lockPath is the lock file the open took. *why as for open()'s *reason.
    static OpenError diagnoseOpenFailure(QSerialPort::SerialPortError qtError, const QString &path,
                                         const QString &lockPath, QString *why);
    // The port's own error text of the last failed open (English, for test output).
    QString lastOpenErrorText() const { return m_openErrorText; }
    void close(); // "关闭串口": closes when open, touches nothing else
    bool isOpen() const;

    // Writes the bytes in one piece when the port is open; returns false (writes
    // nothing) when it is closed or the port refuses the bytes.
    bool write(const QByteArray &bytes);

    // Binary request senders: when the port is closed, nothing is written and
    // connectDialogRequested() is emitted (the closed-port rule); returns whether sent.
    bool sendBinary(const QByteArray &frame);
    // Text-command senders: when closed, writes nothing and shows nothing.
    bool sendText(const QByteArray &ansiBytes);

    // Reads and returns all pending input (the connect dialog throws it away).
    QByteArray readPending();

    // Every byte written since the last call (at most the last kWriteTraceMaxBytes),
    // for traces in tests; never logged.
    QByteArray takeWritten();

signals:
    // One packet: everything received until 300 ms passed without a receive event.
    void packetReceived(const QByteArray &packet);
    // A binary sender found the port closed: the connect dialog is to be shown
    // modeless without owner.
    void connectDialogRequested();
    // The port was lost while open (adapter pulled) and has been closed.
    void portLost();
    void openChanged(bool open);

private:
    void onReadyRead();
    void onPumpTimeout();
    void onError(QSerialPort::SerialPortError error);

    QSerialPort *m_port;
    QTimer m_pump; // Timer12: 300 ms single shot, restarted on every receive event
    QString m_path;
    QString m_openErrorText;
    int m_baud = 9600;
    QByteArray m_written;
};
