// simunit: serves the simulated unit on a pseudo-terminal until stopped.
//   simunit [--link PATH] [--demo [--module 1|2]] [--devices N] [--di N] [--do N]
//           [--ai N] [--ao N] [--baud N] [--trace]
// Prints the device path; with --link also makes PATH a symbolic link to it. With
// --demo the unit holds a ready-made configuration to look at; --module chooses its
// I/O module (1 digital, the default; 2 analog). --devices and the four channel counts
// give the demo unit that many extension devices and channels of each kind, every
// record filled (they imply --demo). --baud paces the unit's line at that rate, ten
// bits a byte, as a real serial line would. --trace prints every request received.

#include "demounit.h"
#include "simunit.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QStringList>

#include <csignal>
#include <memory>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString linkPath;
    bool demo = false;
    bool trace = false;
    int moduleType = 1;
    int baud = 0;
    bool counted = false;
    // Devices, DI, AI, DO, AO: the demo unit's own unless given.
    int counts[5] = {DemoUnit::kDevices, DemoUnit::kDiChannels, DemoUnit::kAiChannels,
                     DemoUnit::kDoChannels, DemoUnit::kAoChannels};
    const QStringList countOptions{"--devices", "--di", "--ai", "--do", "--ao"};
    bool ok = true;
    for (int i = 1; i < args.size() && ok; ++i) {
        const qsizetype count = countOptions.indexOf(args.at(i));
        if (count >= 0 && i + 1 < args.size()) {
            counts[count] = args.at(++i).toInt(&ok);
            counted = demo = true;
        } else if (args.at(i) == QLatin1String("--baud") && i + 1 < args.size()) {
            baud = args.at(++i).toInt(&ok);
        } else if (args.at(i) == QLatin1String("--link") && i + 1 < args.size()) {
            linkPath = args.at(++i);
        } else if (args.at(i) == QLatin1String("--demo")) {
            demo = true;
        } else if (args.at(i) == QLatin1String("--trace")) {
            trace = true;
        } else if (args.at(i) == QLatin1String("--module") && i + 1 < args.size()) {
            moduleType = args.at(++i).toInt();
        } else {
            ok = false;
        }
    }
    if (!ok) {
        std::fprintf(stderr, "usage: simunit [--link PATH] [--demo [--module 1|2]] [--devices N]"
                             " [--di N] [--do N] [--ai N] [--ao N] [--baud N] [--trace]\n");
        return 2;
    }

    SimUnit unit;
    if (!unit.isValid()) {
        std::fprintf(stderr, "simunit: no pseudo-terminal: %s\n", qPrintable(unit.errorString()));
        return 1;
    }
    std::unique_ptr<DemoUnit> demoUnit;
    if (demo)
        demoUnit = std::make_unique<DemoUnit>(unit, moduleType);
    if (counted)
        demoUnit->setCounts(counts[0], counts[1], counts[2], counts[3], counts[4]);
    unit.setPacing(baud);
    if (trace) {
        QObject::connect(&unit, &SimUnit::requestReceived, [](const QByteArray &r) {
            const bool frame = !r.isEmpty() && r.at(0) == '\x68' && SimUnit::crc16(r) == 0;
            std::fprintf(stderr, "<- %s\n",
                         frame ? r.toHex(' ').constData()
                               : r.toPercentEncoding(" =+?,#").constData());
        });
    }
    if (!linkPath.isEmpty()) {
        QFile::remove(linkPath);
        if (!QFile::link(unit.slavePath(), linkPath)) {
            std::fprintf(stderr, "simunit: cannot make the link %s\n", qPrintable(linkPath));
            return 1;
        }
    }
    std::printf("%s\n", qPrintable(unit.slavePath()));
    std::fflush(stdout);

    // Stop cleanly on SIGINT/SIGTERM so the link goes away with the unit.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }
    const int rc = app.exec();
    if (!linkPath.isEmpty())
        QFile::remove(linkPath);
    return rc;
}
