#include "mainwin/layout.h"
#include "mainwin/mainwindow.h"
#include "app/tool.h"
#include "common/twips.h"
#include "msgrecorder.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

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
