#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QSerialPort;

// The one serial port of the tool (MSComm1) and its receive pump. Every sender writes
// its whole message in one call and only while the port is open. Widget-free.
class SerialLink : public QObject {
    Q_OBJECT
public:
    enum class OpenError { None, NoSuchPort, PortInUse, Other };

    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    // SetCommPort: maps the connect dialog's texts onto the port. "COM1".."COM8" open
    // /dev/ttyS0..7, a text beginning with "/" opens that device; any other text
    // leaves the port as it was. The speed text picks the settings ("9600bps" ...).
    void setCommPort(const QString &portText, const QString &speedText);
    QString portPath() const;  // the device that open() will use
    int baudRate() const;

    // Opens the port (closing it first when open). DTR is turned off after opening;
    // failing to do so (a pseudo-terminal) is not an open failure.
    bool open(OpenError *error = nullptr, QString *reason = nullptr);
    void close();              // "关闭串口": closes when open, touches nothing else
    bool isOpen() const;

    // Writes the bytes in one piece when the port is open; returns false (writes
    // nothing) when it is closed.
    bool write(const QByteArray &bytes);

    // Binary request senders: when the port is closed, nothing is written and
    // connectDialogRequested() is emitted (the closed-port rule); returns whether sent.
    bool sendBinary(const QByteArray &frame);
    // Text-command senders: when closed, writes nothing and shows nothing.
    bool sendText(const QByteArray &ansiBytes);

    // Reads and returns all pending input (the connect dialog throws it away).
    QByteArray readPending();

    // Every byte written since the last call, for traces in tests (never logged).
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

    QSerialPort *m_port;
    QTimer m_pump; // Timer12: 300 ms single shot, restarted on every receive event
    QString m_path;
    int m_baud = 9600;
};
