#include "link/seriallink.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 8;
constexpr int kDefaultBaud = 9600;

struct SpeedRow {
    const char *text;
    int baud;
};

constexpr SpeedRow kSpeeds[] = {
    {"1200bps", 1200},   {"2400bps", 2400},   {"4800bps", 4800},
    {"9600bps", 9600},   {"14400bps", 14400}, {"19200bps", 19200},
    {"38400bps", 38400}, {"57600bps", 57600}, {"115200bps", 115200},
};

// "COMn" for n in 1..8 gives n, anything else 0.
int comNumber(const QString &text) {
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        if (text == QStringLiteral("COM%1").arg(n))
            return n;
    }
    return 0;
}

// A few system errors in the user's words; others by their number.
QString systemErrorText(int code) {
    switch (code) {
    case EIO:
        return QStringLiteral("设备输入输出错误");
    case EROFS:
        return QStringLiteral("设备只读");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件太多");
    case ENOMEM:
        return QStringLiteral("内存不足");
    default:
        return QStringLiteral("系统错误 %1").arg(code);
    }
}

// A lock file is taken as stale this long after it was written when it names no program.
constexpr qint64 kUnnamedLockStaleMs = 30000;

// The program of a process, as the system names it ("" when it may not be read).
QString programOf(qint64 pid) {
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    return QFileInfo(exe).fileName();
}

} // namespace

QString SerialLink::lockFilePath(const QString &devicePath) {
    QString name = devicePath.startsWith(QLatin1String("/dev/")) ? devicePath.mid(5) : devicePath;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    // The folders the serial port looks in, in its order.
    const QStringList folders{QStringLiteral("/var/lock"),
                              QStringLiteral("/etc/locks"),
                              QStringLiteral("/var/spool/locks"),
                              QStringLiteral("/var/spool/uucp"),
                              QStringLiteral("/tmp"),
                              QStringLiteral("/var/tmp"),
                              QStringLiteral("/var/lock/lockdev"),
                              QStringLiteral("/run/lock"),
                              QStandardPaths::writableLocation(QStandardPaths::TempLocation)};
    for (const QString &folder : folders) {
        const QFileInfo info(folder);
        const QString file = folder + QStringLiteral("/LCK..") + name;
        if (info.isReadable() && (QFileInfo::exists(file) || info.isWritable()))
            return file;
    }
    return {};
}

bool SerialLink::isStaleLockFile(const QString &lockPath) {
    QFile f(lockPath);
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly))
        return false; // cannot tell: taken as held
    // Lines: the holder's process number, its program, host, machine id and boot id;
    // older writers give the number alone.
    const QList<QByteArray> lines = f.read(4096).split('\n');
    bool numbered = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&numbered);
    if (numbered && pid > 0) {
        const QString host = QString::fromUtf8(lines.value(2));
        const QByteArray machine = lines.value(3);
        bool sameHost = host.isEmpty() || host == QSysInfo::machineHostName();
        if (!machine.isEmpty() && !QSysInfo::machineUniqueId().isEmpty())
            sameHost = machine == QSysInfo::machineUniqueId();
        if (!sameHost)
            return false; // held on another machine, as far as we can tell
        const QByteArray boot = lines.value(4);
        if (!boot.isEmpty() && boot != QSysInfo::bootUniqueId())
            return true;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            return true;
        // The number may have gone to another program since.
        const QString running = programOf(pid);
        return !running.isEmpty() &&
               running != QFileInfo(QString::fromUtf8(lines.value(1))).fileName();
    }
    const qint64 age = QFileInfo(lockPath).lastModified().msecsTo(QDateTime::currentDateTime());
    return qAbs(age) > kUnnamedLockStaleMs;
}

// Qt gives one PermissionError for a lock file held by another program, a lock file it
// may not remove, an exclusive open elsewhere and an access the account lacks, and its
// texts are the system's English ones: the device and its lock file are asked.
SerialLink::OpenError SerialLink::diagnoseOpenFailure(QSerialPort::SerialPortError qtError,
                                                      const QString &path, const QString &lockPath,
                                                      QString *why) {
    using E = SerialLink::OpenError;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (qtError == QSerialPort::DeviceNotFoundError)
        return E::NoSuchPort;
    if (::stat(native.constData(), &st) != 0)
        return errno == EACCES ? E::NoPermission : E::NoSuchPort;
    if (::access(native.constData(), R_OK | W_OK) != 0) {
        if (errno == EACCES || errno == EPERM)
            return E::NoPermission;
        *why = systemErrorText(errno);
        return E::Other;
    }
    // The device may be used: its lock file or an exclusive open keeps it from us. A
    // lock file that no running program holds, left by another account (a root run
    // ended by Ctrl+C), is told as such: the port is free once it is removed.
    if (qtError == QSerialPort::PermissionError) {
        if (!lockPath.isEmpty() && isStaleLockFile(lockPath)) {
            *why = lockPath;
            return E::StaleLock;
        }
        return E::PortInUse;
    }
    // The device node is there but no port answers behind it (a ttyS without hardware).
    if (qtError == QSerialPort::ResourceError)
        return E::NoSuchPort;
    if (!S_ISCHR(st.st_mode))
        return E::NotSerial;
    // A character device that Qt could not set up: a terminal or not?
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        if (code == EBUSY)
            return E::PortInUse;
        if (code == ENXIO || code == ENODEV)
            return E::NoSuchPort;
        *why = systemErrorText(code);
        return E::Other;
    }
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    if (!terminal)
        return E::NotSerial;
    *why = QStringLiteral("不支持的串口设置");
    return E::Other;
}

SerialLink::SerialLink(QObject *parent)
    : QObject(parent), m_port(new QSerialPort(this)), m_path(QStringLiteral("/dev/ttyS0")),
      m_baud(kDefaultBaud) {
    m_pump.setSingleShot(true);
    // A coarse timer may fire 5 % early and cut a reply at a 290 ms pause.
    m_pump.setTimerType(Qt::PreciseTimer);
    m_pump.setInterval(kPacketQuietMs);
    connect(&m_pump, &QTimer::timeout, this, &SerialLink::onPumpTimeout);
    connect(m_port, &QSerialPort::readyRead, this, &SerialLink::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialLink::onError);
}

SerialLink::~SerialLink() = default;

QStringList SerialLink::portList() {
    QStringList list;
    for (int n = kFirstPort; n <= kLastPort; ++n)
        list << QStringLiteral("COM%1").arg(n);
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        const QString path = info.systemLocation();
        if (!path.isEmpty() && !list.contains(path))
            list << path;
    }
    return list;
}

void SerialLink::setCommPort(const QString &portText, const QString &speedText) {
    if (const int n = comNumber(portText))
        m_path = QStringLiteral("/dev/ttyS%1").arg(n - 1);
    else if (portText.startsWith(QLatin1Char('/')))
        m_path = portText;
    for (const SpeedRow &row : kSpeeds) {
        if (speedText == QLatin1String(row.text))
            m_baud = row.baud;
    }
}

QString SerialLink::portPath() const {
    return m_path;
}
int SerialLink::baudRate() const {
    return m_baud;
}

bool SerialLink::open(OpenError *error, QString *reason) {
    if (m_port->isOpen())
        close();
    m_port->setPortName(m_path);
    m_port->setBaudRate(m_baud);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);

    if (!m_port->open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError qtError = m_port->error();
        m_openErrorText = m_port->errorString();
        m_port->clearError();
        QString why;
        const OpenError kind = diagnoseOpenFailure(qtError, m_path, lockFilePath(m_path), &why);
        if (error)
            *error = kind;
        if (reason)
            *reason = why;
        return false;
    }
    // DTR off; a pseudo-terminal refuses this and still works.
    m_port->setDataTerminalReady(false);
    m_port->clearError();
    // Input that was pending before the port was ours is no reply to anything.
    m_port->clear(QSerialPort::Input);
    if (error)
        *error = OpenError::None;
    if (reason)
        reason->clear();
    emit openChanged(true);
    return true;
}

void SerialLink::close() {
    if (!m_port->isOpen())
        return;
    m_port->close();
    m_port->clearError();
    emit openChanged(false);
}

bool SerialLink::isOpen() const {
    return m_port->isOpen();
}

bool SerialLink::write(const QByteArray &bytes) {
    if (!m_port->isOpen())
        return false;
    if (m_port->write(bytes) != bytes.size())
        return false;
    // Hand the bytes to the device now, also when the caller does not return to the
    // event loop before the next step (a message box).
    m_port->flush();
    m_written.append(bytes);
    if (m_written.size() > kWriteTraceMaxBytes)
        m_written.remove(0, m_written.size() - kWriteTraceMaxBytes);
    return true;
}

bool SerialLink::sendBinary(const QByteArray &frame) {
    if (!m_port->isOpen()) {
        emit connectDialogRequested();
        return false;
    }
    return write(frame);
}

bool SerialLink::sendText(const QByteArray &ansiBytes) {
    return write(ansiBytes);
}

QByteArray SerialLink::readPending() {
    if (!m_port->isOpen())
        return {};
    return m_port->readAll();
}

QByteArray SerialLink::takeWritten() {
    QByteArray out;
    out.swap(m_written);
    return out;
}

void SerialLink::onReadyRead() {
    // Receive pump, step 1: every arrival restarts the quiet time.
    m_pump.start(kPacketQuietMs);
}

void SerialLink::onPumpTimeout() {
    // Receive pump, step 2: all pending bytes are one packet.
    m_pump.stop();
    if (!m_port->isOpen())
        return;
    const QByteArray packet = m_port->readAll();
    if (packet.isEmpty())
        return;
    emit packetReceived(packet);
}

void SerialLink::onError(QSerialPort::SerialPortError error) {
    // A lost device reports these over and over until the port is closed: close at
    // once, as "关闭串口" does, and tell the owner.
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (!m_port->isOpen())
        return;
    close();
    emit portLost();
}
