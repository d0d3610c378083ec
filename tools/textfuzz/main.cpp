// textfuzz: sends millions of seeded random text packets through the receive
// dispatcher and the text decoders, and stops at the first broken rule.
//   textfuzz [--seed N] [--cases N]
// Built with the tool, run by hand. Built in the sanitizer tree (build-tests/), a read
// out of range aborts with the sanitizer's report; the seed and case count repeat a run.

#include "textfuzz.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    quint32 seed = 1;
    qint64 cases = 5'000'000;
    bool ok = true;
    for (int i = 1; i < args.size() && ok; ++i) {
        if (args.at(i) == QLatin1String("--seed") && i + 1 < args.size())
            seed = args.at(++i).toUInt(&ok);
        else if (args.at(i) == QLatin1String("--cases") && i + 1 < args.size())
            cases = args.at(++i).toLongLong(&ok);
        else
            ok = false;
    }
    if (!ok || cases < 0) {
        std::fprintf(stderr, "usage: textfuzz [--seed N] [--cases N]\n");
        return 2;
    }

    QElapsedTimer clock;
    clock.start();
    const TextFuzzResult r = RunTextFuzz(seed, cases, [&clock](qint64 done) {
        std::fprintf(stderr, "%lld cases, %.1f s\n", static_cast<long long>(done),
                     double(clock.elapsed()) / 1000.0);
    });
    const double seconds = double(clock.elapsed()) / 1000.0;
    if (!r.failure.isEmpty()) {
        std::printf("seed %u, case %lld: %s\npacket: %s\n", seed, static_cast<long long>(r.cases),
                    qPrintable(r.failure), r.packet.toHex(' ').constData());
        return 1;
    }
    std::printf("seed %u: %lld cases in %.1f s, no rule broken\n", seed,
                static_cast<long long>(r.cases), seconds);
    return 0;
}
