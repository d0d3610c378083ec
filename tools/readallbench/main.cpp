// readallbench: times the connect-time read-all of a fully loaded unit, by hand.
//   readallbench [--baud N] [--devices N] [--di N] [--do N] [--ai N] [--ao N]
// Starts the simulated unit (the simunit program next to this one) with 16 extension
// devices, 256 DI, 256 DO, 64 AI and 64 AO channels unless told otherwise, its line
// paced at 9600 baud, ten bits a byte; runs the whole tool in this process (offscreen
// unless a platform is set), presses "连接" and waits for "结束". Prints the wall time,
// the protocol's bound, their ratio, the tool's CPU time and its peak memory, against
// the targets: ratio at most 1.02, CPU under 2 % of the wall time, memory under 100 MB.
// Exit status 0 when every target is met, 3 when one is missed, 1 when the read-all
// did not complete.

#include "common/msgbox.h"
#include "link/connectdialog.h"
#include "link/handshake.h"
#include "link/linkstate.h"
#include "link/seriallink.h"
#include "mainwin/mainwindow.h"
#include "protocol/readalltail.h"
#include "app/tool.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int kBitsPerByte = 10; // start bit, eight data bits, stop bit
constexpr int kStallMs = 15000;  // no packet for this long: the read-all has halted
constexpr double kRatioTarget = 1.02;
constexpr double kCpuShareTarget = 0.02;
constexpr double kMemoryTargetMb = 100;

double cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double peakMemoryMb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0; // kilobytes on Linux
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    int baud = 9600;
    // Devices, DI, AI, DO, AO: a fully loaded unit.
    int counts[5] = {16, 256, 64, 256, 64};
    const QStringList countOptions{"--devices", "--di", "--ai", "--do", "--ao"};
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const qsizetype count = countOptions.indexOf(args.at(i));
        bool ok = i + 1 < args.size();
        if (ok && count >= 0)
            counts[count] = args.at(++i).toInt(&ok);
        else if (ok && args.at(i) == QLatin1String("--baud"))
            baud = args.at(++i).toInt(&ok);
        else
            ok = false;
        if (!ok || baud <= 0) {
            std::fprintf(stderr, "usage: readallbench [--baud N] [--devices N] [--di N] [--do N]"
                                 " [--ai N] [--ao N]\n");
            return 2;
        }
    }

    // The unit, in its own process: its work is not the tool's CPU time.
    QProcess sim;
    const QString simProgram = QDir(app.applicationDirPath()).filePath("simunit");
    QStringList simArgs{"--demo", "--baud", QString::number(baud)};
    for (int k = 0; k < 5; ++k)
        simArgs << countOptions.at(k) << QString::number(counts[k]);
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(simProgram, simArgs);
    if (!sim.waitForStarted() || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "readallbench: cannot start %s\n", qPrintable(simProgram));
        return 1;
    }
    const QString port = QString::fromLocal8Bit(sim.readLine()).trimmed();

    // A program folder of its own, so the working database of build/ stays untouched.
    QTemporaryDir programDir;
    QDir(programDir.path()).mkpath("src");
    QFile::copy(QDir(app.applicationDirPath()).filePath("src/src.mdb"),
                QDir(programDir.path()).filePath("src/src.mdb"));
    QStringList boxes;
    setMessageHandler([&boxes](const MsgRequest &r) {
        boxes << r.title + ": " + r.text;
        return MsgResult::Ok;
    });

    Tool tool(programDir.path());
    tool.start();
    MainWindow &w = tool.window();
    LinkState &state = w.linkState();
    ConnectDialog *dialog = tool.connectDialogs().dialog();
    if (!dialog) {
        std::fprintf(stderr, "readallbench: no connect dialog\n");
        return 1;
    }
    dialog->combo1()->setEditText(port);

    qint64 rxBytes = 0;
    int packets = 0;
    QElapsedTimer clock;
    QElapsedTimer sinceLastPacket;
    qint64 wallMs = -1;
    // A loop of its own: the application's quit would first close the windows, and the
    // connect dialog refuses that until it has closed itself.
    QEventLoop run;
    QObject::connect(&w.link(), &SerialLink::packetReceived, &app, [&](const QByteArray &p) {
        rxBytes += p.size();
        ++packets;
        sinceLastPacket.restart();
    });
    QObject::connect(&state, &LinkState::progressChanged, &app, [&] {
        if (wallMs < 0 && state.progressText() == QStringLiteral("结束")) {
            wallMs = clock.elapsed();
            run.quit();
        }
    });
    QTimer stall;
    QObject::connect(&stall, &QTimer::timeout, &app, [&] {
        if (sinceLastPacket.elapsed() > kStallMs)
            run.quit();
    });
    stall.start(1000);

    std::printf("Read-all of %d devices, %d DI, %d DO, %d AI, %d AO at %d baud (%d bits a "
                "byte)...\n",
                counts[0], counts[1], counts[3], counts[2], counts[4], baud, kBitsPerByte);
    std::fflush(stdout);
    w.link().takeWritten();
    const double cpuStart = cpuSeconds();
    clock.start();
    sinceLastPacket.start();
    dialog->command1Click(0); // "连接"
    run.exec();
    const double cpu = cpuSeconds() - cpuStart;
    const qint64 txBytes = w.link().takeWritten().size();
    const double memoryMb = peakMemoryMb();

    const Tables &t = w.tables();
    const bool complete =
        wallMs >= 0 && t.device->rows() == counts[0] + 1 &&
        t.channel[KindDI]->rows() == counts[1] + 1 && t.channel[KindAI]->rows() == counts[2] + 1 &&
        t.channel[KindDO]->rows() == counts[3] + 1 && t.channel[KindAO]->rows() == counts[4] + 1;
    w.link().close();
    sim.terminate();
    sim.waitForFinished(3000);

    if (!complete) {
        std::printf("The read-all did not complete: it stopped at \"%s\" (%d packets).\n",
                    qPrintable(state.progressText()), packets);
        return 1;
    }
    const double wireMs = double(txBytes + rxBytes) * kBitsPerByte * 1000.0 / baud;
    // Every reply is handled once the line has been quiet this long after it.
    const double quietMs = double(packets) * SerialLink::kPacketQuietMs;
    const double pacingMs =
        Handshake::kFirstSetupMs + Handshake::kAfterAnswerMs + ReadAllTail::kInfoRequestDelayMs;
    const double boundMs = wireMs + quietMs + pacingMs;
    const double wall = wallMs / 1000.0;
    const double ratio = wallMs / boundMs;
    const double cpuShare = cpu / wall;

    std::printf("  requests and replies: %lld bytes sent, %lld received, %d replies\n",
                static_cast<long long>(txBytes), static_cast<long long>(rxBytes), packets);
    std::printf("  bound: %.3f s = %.3f s on the line + %.3f s of quiet + %.3f s of pacing\n",
                boundMs / 1000, wireMs / 1000, quietMs / 1000, pacingMs / 1000);
    const bool ratioMet = ratio <= kRatioTarget;
    const bool cpuMet = cpuShare < kCpuShareTarget;
    const bool memoryMet = memoryMb < kMemoryTargetMb;
    std::printf("wall time  %9.3f s\n", wall);
    std::printf("bound      %9.3f s\n", boundMs / 1000);
    std::printf("ratio      %9.4f     target <= %.2f  %s\n", ratio, kRatioTarget,
                ratioMet ? "met" : "MISSED");
    std::printf("CPU time   %9.3f s   %.2f %% of the wall time, target < %.0f %%  %s\n", cpu,
                100 * cpuShare, 100 * kCpuShareTarget, cpuMet ? "met" : "MISSED");
    std::printf("peak memory %8.1f MB  target < %.0f MB  %s\n", memoryMb, kMemoryTargetMb,
                memoryMet ? "met" : "MISSED");
    for (const QString &b : boxes)
        std::printf("message shown: %s\n", qPrintable(b));
    return ratioMet && cpuMet && memoryMet ? 0 : 3;
}
