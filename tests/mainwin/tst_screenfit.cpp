#include "mainwin/layout.h"
#include "mainwin/mainwindow.h"
#include "app/tool.h"
#include "common/twips.h"
#include "msgrecorder.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr char kProbeArg[] = "--frame-probe";
// Ceiling for a window manager to frame and place the window, and for the probe's run.
constexpr int kFrameWaitMs = 20000;
constexpr int kProbeRunMs = 90000;

QJsonObject rectJson(const QRect &r) {
    return {{"x", r.x()}, {"y", r.y()}, {"w", r.width()}, {"h", r.height()}};
}

QRect jsonRect(const QJsonValue &v) {
    const QJsonObject o = v.toObject();
    return QRect(o["x"].toInt(), o["y"].toInt(), o["w"].toInt(), o["h"].toInt());
}

QString rectText(const QRect &r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The probe, run in a process of its own on the display the test gives it: starts the
// tool, waits until the window manager has framed the window and the frame lies on the
// screen (or the ceiling passes), and prints what it measured as one JSON line.
int runFrameProbe(int argc, char **argv) {
    QApplication app(argc, argv);
    MsgRecorder boxes;
    QTemporaryDir dir;
    Tool tool(dir.path());
    MainWindow &w = tool.window();
    tool.start();
    const auto framed = [&w] { return w.frameGeometry().size() != w.size(); };
    const auto onScreen = [&w] {
        return w.screen()->availableGeometry().contains(w.frameGeometry());
    };
    const bool frameCame = QTest::qWaitFor(framed, kFrameWaitMs);
    // What the frame then shows is the test's to judge.
    if (frameCame && !QTest::qWaitFor(onScreen, kFrameWaitMs))
        qInfo("the frame stays off the screen");
    const QRect bar(w.statusBar()->mapToGlobal(QPoint(0, 0)), w.statusBar()->size());
    const QJsonObject out{{"framed", frameCame},
                          {"frame", rectJson(w.frameGeometry())},
                          {"client", rectJson(w.geometry())},
                          {"available", rectJson(w.screen()->availableGeometry())},
                          {"statusBar", rectJson(bar)}};
    QTextStream(stdout) << QJsonDocument(out).toJson(QJsonDocument::Compact) << Qt::endl;
    return 0;
}

// A process that the test ends when it goes.
struct Child : QProcess {
    ~Child() override {
        if (state() != NotRunning) {
            terminate();
            if (!waitForFinished(5000))
                kill();
            waitForFinished(5000);
        }
    }
};

} // namespace

// The main window's minimum on two screens: one of 1280 x 720 (a 1920 x 1080 screen at
// 150 %), on which 15360 x 11000 twips (1024 x 734 pixels) do not fit in height, and one
// of 1920 x 1080, on which they do.
class TestScreenFit : public QObject {
    Q_OBJECT

    static QScreen *screenOfWidth(int width) {
        for (QScreen *s : QGuiApplication::screens())
            if (s->geometry().width() == width)
                return s;
        return nullptr;
    }

private slots:
    // The real window under a real window manager, whose frame comes only after the
    // window is mapped: the outer window, frame included, lies inside the screen's
    // available area, and is the design's 15360 x 11000 twips where that fits.
    void frameFitsTheScreenUnderAWindowManager_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<double>("scale");
        QTest::newRow("1920x1080 at 100 %") << QSize(1920, 1080) << 1.0;
        QTest::newRow("1920x1080 at 150 %") << QSize(1920, 1080) << 1.5;
        QTest::newRow("1366x768 at 100 %") << QSize(1366, 768) << 1.0;
        QTest::newRow("1366x768 at 150 %") << QSize(1366, 768) << 1.5;
    }
    void frameFitsTheScreenUnderAWindowManager() {
        QFETCH(QSize, screen);
        QFETCH(double, scale);
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        const QString openbox = QStandardPaths::findExecutable("openbox");
        if (xvfb.isEmpty() || openbox.isEmpty()) {
            // scripts/setup.sh installs both; in CI their absence is a failure.
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("Xvfb and openbox are needed (scripts/setup.sh installs them)");
            QSKIP("Xvfb or openbox is not installed (scripts/setup.sh installs them)");
        }

        // Xvfb picks a free display and writes its number to the descriptor given.
        Child server;
        server.start(xvfb, {"-displayfd", "1", "-screen", "0",
                            QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                            "-nolisten", "tcp"});
        QVERIFY(server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine() || server.state() == QProcess::NotRunning,
                                 kFrameWaitMs);
        const QByteArray number = server.readLine().trimmed();
        QVERIFY2(!number.isEmpty(), server.readAllStandardError().constData());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", ":" + QString::fromLatin1(number));

        // openbox runs its start-up command once it manages the screen.
        QTemporaryDir dir;
        const QString ready = dir.filePath("openbox-ready");
        Child wm;
        wm.setProcessEnvironment(env);
        wm.start(openbox, {"--sm-disable", "--startup", "touch " + ready});
        QVERIFY(wm.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), kFrameWaitMs);

        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_SCALE_FACTOR", QString::number(scale));
        // The X platform's desktop-bus connection keeps a buffer to the end of the
        // process, which the leak check would report as the probe's failure.
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        Child probe;
        probe.setProcessEnvironment(env);
        probe.start(QCoreApplication::applicationFilePath(), {kProbeArg});
        QVERIFY(probe.waitForFinished(kProbeRunMs));
        QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0,
                 probe.readAllStandardError().constData());
        const QJsonObject got = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
        qInfo("%s", QJsonDocument(got).toJson(QJsonDocument::Compact).constData());
        QVERIFY2(got["framed"].toBool(), "the window manager framed no window");

        const QRect frame = jsonRect(got["frame"]);
        const QRect avail = jsonRect(got["available"]);
        const QRect bar = jsonRect(got["statusBar"]);
        QVERIFY(jsonRect(got["client"]).height() < frame.height());
        QVERIFY2(avail.contains(frame), qPrintable(rectText(frame) + " on " + rectText(avail)));
        // The status bar, where a lost port is told, shows whole.
        QVERIFY2(avail.contains(bar), qPrintable(rectText(bar) + " on " + rectText(avail)));
        // The design minimum is the outer size, lowered to the screen only where needed.
        const QSize design(twipsToPxCeil(kMinWindowWidthTwips),
                           twipsToPxCeil(kMinWindowHeightTwips));
        QCOMPARE(frame.size(), design.boundedTo(avail.size()));
    }

    void minimumKeepsTheWindowOnTheScreen_data() {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("minWidth");
        QTest::addColumn<bool>("heightLowered");
        QTest::newRow("1280x720") << 1280 << twipsToPxCeil(kMinWindowWidthTwips) << true;
        QTest::newRow("1920x1080") << 1920 << twipsToPxCeil(kMinWindowWidthTwips) << false;
    }
    void minimumKeepsTheWindowOnTheScreen() {
        QFETCH(int, screenWidth);
        QFETCH(int, minWidth);
        QFETCH(bool, heightLowered);
        QScreen *screen = screenOfWidth(screenWidth);
        QVERIFY(screen);
        MsgRecorder boxes;
        QTemporaryDir dir;
        Tool tool(dir.path());
        MainWindow &w = tool.window();
        w.setScreen(screen);
        tool.start();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect avail = screen->availableGeometry();
        const int designHeight = twipsToPxCeil(kMinWindowHeightTwips);

        // The start size and the minimum: the design's, lowered to the screen only where
        // it does not fit.
        QCOMPARE(w.frameGeometry().width(), minWidth);
        QCOMPARE(w.frameGeometry().height(), heightLowered ? avail.height() : designHeight);
        w.resize(300, 200);
        QTRY_COMPARE(w.frameGeometry().width(), minWidth);
        QCOMPARE(w.frameGeometry().height(), heightLowered ? avail.height() : designHeight);

        // The status bar, where failures are told, lies on the screen.
        QVERIFY(avail.contains(w.frameGeometry()));
        const QRect bar(w.statusBar()->mapToGlobal(QPoint(0, 0)), w.statusBar()->size());
        QVERIFY2(avail.contains(bar), qPrintable(QString("%1,%2 %3x%4")
                                                     .arg(bar.x())
                                                     .arg(bar.y())
                                                     .arg(bar.width())
                                                     .arg(bar.height())));
    }
};

int main(int argc, char **argv) {
    if (argc > 1 && qstrcmp(argv[1], kProbeArg) == 0)
        return runFrameProbe(argc, argv);
    // Two offscreen screens side by side, set before the application starts.
    QTemporaryDir dir;
    const QString config = dir.filePath("screens.json");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(R"({"screens": [
        {"name": "small", "x": 0, "y": 0, "width": 1280, "height": 720, "logicalDpi": 96},
        {"name": "large", "x": 1280, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96}
    ]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestScreenFit t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_screenfit.moc"
