/*
 * Exercises SerialLink against SimUnit, which plays the unit on the master side of a
 * pseudo-terminal, so real opens, writes and hang-ups run without hardware. The early cases check
 * how port and speed texts become a device path and a rate, the middle ones how a failed open is
 * turned into an OpenError and a message, and the later ones how bytes travel once the port is
 * open. Written bytes go from the link to the unit and are compared there, while received bytes
 * come back through the packetReceived signal. Each case builds its own link and unit, so the
 * cases share no state and can be run one at a time.
 */
#include "link/handshake.h"
#include "reference.h"
#include "simlink.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <QElapsedTimer>
#include <QSysInfo>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The kernel's line settings with both speeds as numbers (struct termios2), for a
// speed the old termios cannot name (14400).
struct LineSettings {
    // The ioctl fills this struct byte for byte, so the order of the fields, their types and the
    // 19 control characters must match the kernel's layout. A shifted field would make the two
    // speeds at the end read as garbage.
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed;
    speed_t c_ospeed;
};
// _IOR packs the size of the struct into the request number. With 4-byte flags and speeds that
// size is 4*4 + 1 + 19 + 2*4 = 44 bytes, so a change to LineSettings also changes the request, and
// the kernel would no longer recognise it.
const unsigned long kGetLineSettings = _IOR('T', 0x2A, LineSettings);

// A failed QVERIFY in here returns only from this helper; the test is marked as failed but its
// caller runs on. The file is flushed and closed when f goes out of scope, so the code under test
// reads the complete contents.
void writeLockFile(const QString &path, const QByteArray &contents) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contents);
}

// The number of a process that has ended.
qint64 endedProcess() {
    // The child leaves with _exit, which skips the exit handlers and does not flush the output
    // buffers it shares with the test. The waitpid is needed as well: until the parent has
    // collected the child, its number still belongs to a zombie process and would look alive.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// The lines a lock file of a running program holds: number, program, host, machine
// and boot ids.
QByteArray lockLines(qint64 pid, const QByteArray &program, const QByteArray &host,
                     const QByteArray &boot = QSysInfo::bootUniqueId()) {
    // One value per line, in this order. The default for boot is evaluated on each call and gives
    // the current boot; a caller passes another text to imitate a file left from before a restart.
    return QByteArray::number(pid) + '\n' + program + '\n' + host + '\n' +
           QSysInfo::machineUniqueId() + '\n' + boot + '\n';
}

// The kernel's link names the binary that is really running, whatever name it was started under.
// This is the program name that fits the test's own process number in a lock file.
QByteArray ownProgram() {
    return QFileInfo(QFile::symLinkTarget("/proc/self/exe")).fileName().toUtf8();
}

} // namespace

// QTest runs the private slots in order of declaration. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row.
class TestSerialLink : public QObject {
    Q_OBJECT
private slots:
    void portTextsMapOntoDevices_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("baud");
        // COM numbers count from 1 and the device numbers from 0, so COM1 is ttyS0 and COM8 is
        // ttyS7.
        QTest::newRow("COM1") << "COM1"
                              << "9600bps"
                              << "/dev/ttyS0" << 9600;
        QTest::newRow("COM8") << "COM8"
                              << "115200bps"
                              << "/dev/ttyS7" << 115200;
        // An absolute path is taken over unchanged as the device.
        QTest::newRow("device path") << "/dev/ttyUSB0"
                                     << "1200bps"
                                     << "/dev/ttyUSB0" << 1200;
        // Texts outside the tables leave the port and the speed as they were.
        QTest::newRow("COM9") << "COM9"
                              << "9600 bps"
                              << "/dev/ttyS2" << 4800;
        // The names are matched with their case. The expected ttyS2 and 4800 in these rows come
        // from the COM3 call the test makes first.
        QTest::newRow("lower case") << "com1"
                                    << ""
                                    << "/dev/ttyS2" << 4800;
        // Without the leading slash the text counts neither as a COM name nor as a device path.
        QTest::newRow("relative path") << "dev/ttyS0"
                                       << "x"
                                       << "/dev/ttyS2" << 4800;
    }
    void portTextsMapOntoDevices() {
        QFETCH(QString, port);
        QFETCH(QString, speed);
        QFETCH(QString, path);
        QFETCH(int, baud);
        SerialLink link;
        // Gives the link known values that differ from those of the accepted rows. A refused text
        // then shows as "still COM3 at 4800", and cannot be confused with a default.
        link.setCommPort("COM3", "4800bps");
        link.setCommPort(port, speed);
        QCOMPARE(link.portPath(), path);
        QCOMPARE(link.baudRate(), baud);
    }

    // Every row of the speed table, and each port number.
    void speedTextsPickTheirRates_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("baud");
        const int rates[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};
        // Nine rates meet eight COM ports, so the last one runs on a device path. For example i =
        // 0 gives COM1, ttyS0 and 1200, i = 7 gives COM8, ttyS7 and 57600, and i = 8 gives
        // /dev/ttyUSB0 at 115200.
        for (int i = 0; i < 9; ++i) {
            const QString port = i < 8 ? QString("COM%1").arg(i + 1) : QString("/dev/ttyUSB0");
            const QString path = i < 8 ? QString("/dev/ttyS%1").arg(i) : QString("/dev/ttyUSB0");
            QTest::newRow(qPrintable(QString::number(rates[i])))
                << port << QString("%1bps").arg(rates[i]) << path << rates[i];
        }
    }
    void speedTextsPickTheirRates() {
        QFETCH(QString, port);
        QFETCH(QString, speed);
        QFETCH(QString, path);
        QFETCH(int, baud);
        SerialLink link;
        link.setCommPort(port, speed);
        QCOMPARE(link.portPath(), path);
        QCOMPARE(link.baudRate(), baud);
    }

    // The port opens with the line the unit expects: the speed of the table, no
    // parity, 8 data bits, 1 stop bit, no flow control. The speed and stop bits as the
    // unit's side of the pseudo-terminal sees them; parity and data bits as the opened
    // port holds them (a pseudo-terminal always runs 8 bits without parity). The
    // connect dialog always asks for 9600.
    void openedPortRunsTheChosenSpeedAnd8N1_data() { speedTextsPickTheirRates_data(); }
    void openedPortRunsTheChosenSpeedAnd8N1() {
        // The table's port and path columns stay unread here, because the port has to be the
        // pseudo-terminal's slave.
        QFETCH(QString, speed);
        QFETCH(int, baud);
        SimUnit unit;
        QVERIFY2(unit.isValid(), qPrintable(unit.errorString()));
        SerialLink link;
        link.setCommPort(unit.slavePath(), speed);
        QVERIFY2(link.open(), qPrintable(link.lastOpenErrorText()));
        LineSettings line{};
        // On Linux a settings request on the master of a pseudo-terminal returns the settings of
        // its slave, which is the side the link has opened.
        QCOMPARE(::ioctl(unit.masterFd(), kGetLineSettings, &line), 0);
        QCOMPARE(int(line.c_ospeed), baud);
        QCOMPARE(int(line.c_ispeed), baud);
        // A cleared CSTOPB means one stop bit. The expected zeros are cast because QCOMPARE wants
        // the same type on both sides.
        QCOMPARE(line.c_cflag & CSTOPB, tcflag_t(0));
        QCOMPARE(line.c_cflag & CRTSCTS, tcflag_t(0));
        // Hardware flow control sits in c_cflag and the XON/XOFF kind in c_iflag, so both words
        // have to be looked at.
        QCOMPARE(line.c_iflag & (IXON | IXOFF), tcflag_t(0));
        // This relies on the link being the QObject parent of its QSerialPort; with another kind
        // of ownership the search would give null.
        const auto *port = link.findChild<QSerialPort *>();
        QVERIFY(port && port->isOpen());
        QCOMPARE(port->portName(), unit.slavePath());
        QCOMPARE(port->baudRate(), baud);
        QCOMPARE(port->parity(), QSerialPort::NoParity);
        QCOMPARE(port->dataBits(), QSerialPort::Data8);
        QCOMPARE(port->stopBits(), QSerialPort::OneStop);
        QCOMPARE(port->flowControl(), QSerialPort::NoFlowControl);
    }

    // A lock file that no running program holds is told apart from one that is held,
    // wherever it lies (here in a folder of the test's own).
    void staleLockFilesAreToldApart_data() {
        QTest::addColumn<QByteArray>("contents"); // empty: no file
        QTest::addColumn<bool>("old");            // written an hour ago
        QTest::addColumn<bool>("stale");
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        const qint64 self = QCoreApplication::applicationPid();
        QTest::newRow("no lock file") << QByteArray() << false << false;
        // The file is an hour old and still not stale: age does not count while the number, the
        // program, the host and the boot all fit a running process.
        QTest::newRow("held by this program")
            << lockLines(self, ownProgram(), host) << true << false;
        QTest::newRow("its program has ended")
            << lockLines(endedProcess(), ownProgram(), host) << false << true;
        // A file with nothing but a padded number has no program, host or boot to compare, so the
        // process number alone decides.
        QTest::newRow("ended, number only") << "    " + QByteArray::number(endedProcess()) + "\n"
                                            << false << true;
        // The number and the program fit the running test; only the boot id differs, and that is
        // enough to make the file stale.
        QTest::newRow("before the last boot")
            << lockLines(self, ownProgram(), host, "another-boot") << false << true;
        // The process number is alive but belongs to this test and not to minicom, so the number
        // must have been given out again.
        QTest::newRow("number now another program's")
            << lockLines(self, "minicom", host) << false << true;
        // The number has ended on this machine, but that says nothing about a process on the host
        // "elsewhere", so the file has to count as held.
        QTest::newRow("on another machine")
            << QByteArray::number(endedProcess()) + "\nminicom\nelsewhere\n"
            << false << false;
        // With no readable number only the age is left to judge by: the same contents count as
        // held when fresh and as stale after an hour.
        QTest::newRow("no number, new") << QByteArray("garbage") << false << false;
        QTest::newRow("no number, old") << QByteArray("garbage") << true << true;
    }
    void staleLockFilesAreToldApart() {
        QFETCH(QByteArray, contents);
        QFETCH(bool, old);
        QFETCH(bool, stale);
        QTemporaryDir dir;
        const QString lock = dir.filePath("LCK..ttyUSB0");
        if (!contents.isEmpty()) {
            writeLockFile(lock, contents);
            if (old) {
                // The time is set only after writeLockFile has closed the file, since a later
                // write would bring it back to now. setFileTime works on an open file only.
                QFile f(lock);
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                      QFileDevice::FileModificationTime));
            }
        }
        QCOMPARE(SerialLink::isStaleLockFile(lock), stale);
    }

    // An open that the port refused for its lock: a stale lock file is named with the
    // way to remove it; a held one keeps the message that another program has the port.
    void staleLockIsNamedWithItsRemedy() {
        // The slave of our own pseudo-terminal can be opened by this account. The permission error
        // passed in below therefore has to be explained by the lock file and not by access rights.
        SimUnit unit;
        QVERIFY2(unit.isValid(), qPrintable(unit.errorString()));
        QTemporaryDir dir;
        const QString lock = dir.filePath("LCK..ttyUSB0");
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        writeLockFile(lock, lockLines(endedProcess(), "ovra", host));
        QString why;
        QCOMPARE(SerialLink::diagnoseOpenFailure(QSerialPort::PermissionError, unit.slavePath(),
                                                 lock, &why),
                 SerialLink::OpenError::StaleLock);
        // For a stale lock the reason carries the path of the lock file, from which openErrorText
        // builds the rm command checked below.
        QCOMPARE(why, lock);
        const QString text = openErrorText(SerialLink::OpenError::StaleLock, "/dev/ttyUSB0",
                                           "/dev/ttyUSB0", "ovra", why);
        QVERIFY2(text.contains("/dev/ttyUSB0") && text.contains("锁文件 " + lock) &&
                     text.contains("sudo rm " + lock),
                 qPrintable(text));
        QVERIFY2(!text.contains("串口已经打开"), qPrintable(text));

        // Overwrites the same file, now with the number, program, host and boot of the running
        // test, so only the holder has changed between the two diagnoses.
        writeLockFile(lock, lockLines(QCoreApplication::applicationPid(), ownProgram(), host));
        // A path left over from the first diagnosis would otherwise be passed on to the message
        // compared below.
        why.clear();
        QCOMPARE(SerialLink::diagnoseOpenFailure(QSerialPort::PermissionError, unit.slavePath(),
                                                 lock, &why),
                 SerialLink::OpenError::PortInUse);
        QCOMPARE(openErrorText(SerialLink::OpenError::PortInUse, "COM1", "/dev/ttyS0", "ovra", why),
                 QString("串口已经打开，请关闭其它程序重试"));
        // Held without any lock file (an exclusive open elsewhere): in use as well.
        QVERIFY(QFile::remove(lock));
        QCOMPARE(SerialLink::diagnoseOpenFailure(QSerialPort::PermissionError, unit.slavePath(),
                                                 lock, &why),
                 SerialLink::OpenError::PortInUse);
    }

    void portListStartsWithTheEightComPorts() {
        const QStringList list = SerialLink::portList();
        QVERIFY(list.size() >= 8);
        QCOMPARE(list.mid(0, 8),
                 (QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}));
        // The entries after the first eight depend on the machine and may be absent; then the loop
        // checks nothing.
        for (const QString &extra : list.mid(8))
            QVERIFY2(extra.startsWith('/'), qPrintable(extra));
    }

    void missingDeviceIsNoSuchPort() {
        QTemporaryDir dir;
        SerialLink link;
        // The folder is new and empty, so the device cannot exist on any machine.
        link.setCommPort(dir.filePath("ttyNONE"), "9600bps");
        // Starts as None, so the comparison below proves that open() itself set the error.
        SerialLink::OpenError error = SerialLink::OpenError::None;
        QString reason;
        QVERIFY(!link.open(&error, &reason));
        QCOMPARE(error, SerialLink::OpenError::NoSuchPort);
        QCOMPARE(openErrorText(error, "COM9", link.portPath(), "ovra", reason),
                 QString("本机没有这个串口，请选择其它串口重试"));
        QVERIFY(!link.isOpen());
    }

    // A device this account may not read and write: the box names the port and the
    // dialout group. Root opens every device, so as root the check runs again in a child
    // process as the account "nobody", on a pseudo-terminal that root owns.
    void deniedDeviceNeedsTheDialoutGroup() {
        SimUnit unit;
        // The variable is set only in the child started below. It tells the child to test the
        // parent's device instead of one of its own.
        QString path = qEnvironmentVariable("OVRA_DENIED_DEVICE");
        if (path.isEmpty()) {
            QVERIFY(unit.isValid());
            path = unit.slavePath();
            if (::geteuid() == 0) {
                QProcess child;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert("OVRA_DENIED_DEVICE", path);
                child.setProcessEnvironment(env);
                // The account "nobody" may have no access to the folder the test was started in,
                // while the temporary folder is open to it.
                child.setWorkingDirectory(QDir::tempPath());
                child.setProcessChannelMode(QProcess::MergedChannels);
                // Dropping the supplementary groups matters as much as the user id, as a group
                // kept from root could still grant access to the device. The last argument makes
                // the child run this one case.
                child.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                        QCoreApplication::applicationFilePath(),
                                        "deniedDeviceNeedsTheDialoutGroup"});
                // The parent's unit has to live through this wait, because the device path
                // vanishes with it.
                QVERIFY2(child.waitForFinished(60000), "child did not finish");
                const QByteArray out = child.readAll();
                QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                         out.constData());
                // The exit code is also 0 when a case was skipped, so the PASS line is what proves
                // that the child really ran the checks.
                QVERIFY2(out.contains("PASS   : TestSerialLink::deniedDeviceNeedsTheDialoutGroup"),
                         out.constData());
                // Root would open the device in spite of its mode, so the parent stops at the
                // child's verdict.
                return;
            }
            // Our own pseudo-terminal, closed to everyone.
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        }
        // Reached by an ordinary account with its own device stripped of all rights, and by the
        // child with the device that root owns.
        SerialLink link;
        link.setCommPort(path, "9600bps");
        SerialLink::OpenError error = SerialLink::OpenError::None;
        QString reason;
        QVERIFY(!link.open(&error, &reason));
        QCOMPARE(error, SerialLink::OpenError::NoPermission);
        const QString text = openErrorText(error, path, link.portPath(), "ovra", reason);
        QVERIFY2(text.contains(path) && text.contains("dialout") && text.contains("ovra"),
                 qPrintable(text));
        // Leaving out the first letter catches both "Permission" and "permission", so no English
        // system text may slip into the message.
        QVERIFY2(!text.contains("ermission"), qPrintable(text));
        QVERIFY(openErrorText(error, "COM1", "/dev/ttyS0", "ovra", reason)
                    .startsWith(QString("没有权限打开串口 COM1（/dev/ttyS0）")));
    }

    void portHeldByAnotherIsPortInUse() {
        SimLink sim;
        QVERIFY(sim.open());
        SerialLink second;
        second.setCommPort(sim.unit.slavePath(), "9600bps");
        SerialLink::OpenError error = SerialLink::OpenError::None;
        QVERIFY(!second.open(&error));
        QCOMPARE(error, SerialLink::OpenError::PortInUse);
        // The holder is not disturbed.
        QVERIFY(sim.link.sendText("QZ+X"));
        // Four bytes are the whole of "QZ+X": the holder's line still carries data after the
        // refused second open.
        QVERIFY(sim.unit.waitForBytes(4, kLoadCeilingMs));
        // Once it lets go, the port opens.
        sim.link.close();
        // The same link object tries again after its failure. error still holds PortInUse from
        // before, so the next line shows that a successful open writes None.
        QVERIFY(second.open(&error));
        QCOMPARE(error, SerialLink::OpenError::None);
    }

    void closedPortRules() {
        SerialLink link;
        QSignalSpy dialog(&link, &SerialLink::connectDialogRequested);
        QSignalSpy opened(&link, &SerialLink::openChanged);
        // On a closed port a text command fails silently, while a binary frame also asks for the
        // connect dialog, so the count goes from 0 to 1.
        QVERIFY(!link.sendText("QZ+LIST"));
        QCOMPARE(dialog.count(), 0);
        QVERIFY(!link.sendBinary(QByteArray::fromHex("688a00020200318c")));
        QCOMPARE(dialog.count(), 1);
        QVERIFY(!link.write("x"));
        link.close(); // closing a closed port does nothing
        QCOMPARE(opened.count(), 0);
        // The refused bytes were not recorded as written either.
        QVERIFY(link.takeWritten().isEmpty());
        QVERIFY(link.readPending().isEmpty());
    }

    void writesGoOutInOnePiece() {
        SimLink sim;
        QVERIFY(sim.open());
        QSignalSpy dialog(&sim.link, &SerialLink::connectDialogRequested);
        const QByteArray frame = QByteArray::fromHex("688a00020200318c");
        QVERIFY(sim.link.sendBinary(frame));
        QVERIFY(sim.link.sendText("QZ+SETUP"));
        QVERIFY(sim.unit.waitForRequests(2, kLoadCeilingMs));
        // Both writes arrive whole and in order, although they were sent without a pause between
        // them.
        QCOMPARE(sim.unit.requests(), (QList<QByteArray>{frame, "QZ+SETUP"}));
        // takeWritten hands over what has been written since the last call and empties the record,
        // which is why the second call finds nothing.
        QCOMPARE(sim.link.takeWritten(), frame + "QZ+SETUP");
        QVERIFY(sim.link.takeWritten().isEmpty());
        QCOMPARE(dialog.count(), 0);
    }

    void handshakeAnswerArrivesAsOnePacket() {
        SimLink sim;
        QVERIFY(sim.open());
        QSignalSpy packets(&sim.link, &SerialLink::packetReceived);
        QVERIFY(sim.link.sendText("QZ+SETUP"));
        QVERIFY(packets.wait(kLoadCeilingMs));
        QCOMPARE(packets.at(0).at(0).toByteArray(), QByteArray("QZ_SETUP\r\nOK\r\n"));
        QVERIFY(sim.link.sendText("QZ+SETUP=0"));
        QVERIFY(packets.wait(kLoadCeilingMs));
        // The spy keeps all packets, so the second answer is at index 1.
        QCOMPARE(packets.at(1).at(0).toByteArray(), QByteArray("QZ_SETUP=0\r\nOK\r\n"));
    }

    // The packet ends only after 300 ms without a receive event.
    void pumpCutsPacketsAtQuiet() {
        SimLink sim;
        QVERIFY(sim.open());
        QSignalSpy packets(&sim.link, &SerialLink::packetReceived);
        QElapsedTimer clock;
        clock.start();
        // The parts go out at about 0, 150 and 300 ms. Both gaps are shorter than the quiet time,
        // so they join into one packet, which ends no earlier than 300 + 300 = 600 ms; the check
        // below allows 20 ms of timer tolerance.
        sim.unit.send("part one,");
        sim.unit.sendAfter("part two,", 150);
        sim.unit.sendAfter("part three", 150);
        QVERIFY(packets.wait(kLoadCeilingMs));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(packets.at(0).at(0).toByteArray(), QByteArray("part one,part two,part three"));
        QVERIFY2(elapsed >= 300 + 300 - 20, qPrintable(QString::number(elapsed)));

        // The first 11 bytes are "first half|". The pause of 600 ms exceeds the quiet time, so the
        // two halves come as separate packets.
        sim.unit.sendSplit("first half|second half", 11, 600);
        QVERIFY(packets.wait(kLoadCeilingMs));
        QCOMPARE(packets.at(1).at(0).toByteArray(), QByteArray("first half|"));
        QVERIFY(packets.wait(kLoadCeilingMs));
        QCOMPARE(packets.at(2).at(0).toByteArray(), QByteArray("second half"));
        // Waits longer than the 300 ms quiet time, so a third packet would have shown up by then.
        QVERIFY(!packets.wait(500));
    }

    void openThrowsAwayOldInput() {
        SimLink sim;
        QVERIFY(sim.unit.isValid());
        // Sent before the link opens, so the bytes are already waiting in the terminal's input
        // when open() runs.
        sim.unit.send("stale bytes");
        QVERIFY(sim.open());
        QSignalSpy packets(&sim.link, &SerialLink::packetReceived);
        QVERIFY(!packets.wait(500));
        // Shows that the silence before came from the discarded input and not from a link that
        // receives nothing.
        sim.unit.send("fresh");
        QVERIFY(packets.wait(kLoadCeilingMs));
        QCOMPARE(packets.at(0).at(0).toByteArray(), QByteArray("fresh"));
    }

    void lostPortClosesOnceWithoutSpinning() {
        SimLink sim;
        QVERIFY(sim.open());
        auto *port = sim.link.findChild<QSerialPort *>();
        QVERIFY(port);
        // The spies are set up after the open, so the single openChanged counted below is the one
        // of the close.
        QSignalSpy errors(port, &QSerialPort::errorOccurred);
        QSignalSpy lost(&sim.link, &SerialLink::portLost);
        QSignalSpy opened(&sim.link, &SerialLink::openChanged);
        QSignalSpy packets(&sim.link, &SerialLink::packetReceived);
        // Closing the master hangs up the slave, much as an unplugged adapter would.
        sim.unit.closeMaster();
        QVERIFY(lost.wait(kLoadCeilingMs));
        QVERIFY(!sim.link.isOpen());
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toBool(), false);

        // Afterwards the event loop is idle: with a 20 ms tick as the only source of
        // events, 200 ms take about ten turns.
        const int errorsAtLoss = int(errors.count());
        QTimer tick;
        tick.start(20);
        int turns = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 200) {
            // This call sleeps until an event arrives. Without the tick an idle loop would never
            // return from it and the time limit would not be looked at again.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ++turns;
        }
        // The limit lies far above the ten expected turns, to bear a slow machine, and far below
        // what a loop woken again and again by the dead port would reach.
        QVERIFY2(turns < 100, qPrintable(QString::number(turns)));
        QVERIFY2(errorsAtLoss < 10, qPrintable(QString::number(errorsAtLoss)));
        // No error came in during the 200 ms, so the dead port is no longer being watched.
        QCOMPARE(int(errors.count()), errorsAtLoss);
        QCOMPARE(lost.count(), 1);
        QCOMPARE(packets.count(), 0);

        // The link is now in the closed-port state.
        QSignalSpy dialog(&sim.link, &SerialLink::connectDialogRequested);
        QVERIFY(!sim.link.sendBinary(QByteArray::fromHex("688a00020200318c")));
        QCOMPARE(dialog.count(), 1);
    }
};

// A core application is enough, as no widgets are involved, and the test runs without a display.
QTEST_GUILESS_MAIN(TestSerialLink)
#include "tst_seriallink.moc"
