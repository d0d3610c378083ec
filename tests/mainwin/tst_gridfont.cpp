#include "mainwin/gridview.h"
#include "mainwin/mainwindow.h"
#include "mainwin/gridfont.h"
#include "app/tool.h"
#include "common/twips.h"
#include "msgrecorder.h"

#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

// The grids at their design widths in their font: every title on the header row's
// two lines, the channel numbers up to CH256 and the fixed list texts on one line.
class TestGridFont : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        const QFont f = gridFont(QApplication::font());
        qInfo("grid font: %s, %d px", qPrintable(QFontInfo(f).family()), QFontInfo(f).pixelSize());
    }

    // Measured on the main window's own grids after the start-up: the column widths the
    // views show, the header row's height, the views' fonts.
    void gridTextsFitTheirColumns() {
        MsgRecorder boxes;
        QTemporaryDir dir;
        Tool tool(dir.path());
        tool.start();
        MainWindow &w = tool.window();
        const int cellMargin = QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
        const int headerMargin = QApplication::style()->pixelMetric(QStyle::PM_HeaderMargin);
        QStringList cut;
        int checked = 0;
        for (const GridFit &fit : gridFits()) {
            auto *view = w.findChild<GridView *>(fit.grid);
            QVERIFY2(view, qPrintable(fit.grid));
            const QFontMetrics fm =
                fit.title ? view->horizontalHeader()->fontMetrics() : view->fontMetrics();
            const int width = view->columnWidth(fit.col);
            bool fits = false;
            if (fit.title) {
                const QRect room(0, 0, width - 2 * headerMargin,
                                 view->horizontalHeader()->height() - 2 * headerMargin);
                // The title as the header draws it, with its line break.
                const QString shown = view->model()->headerData(fit.col, Qt::Horizontal).toString();
                QCOMPARE(QString(shown).remove('\n').remove(' '), QString(fit.text).remove(' '));
                const QRect need = fm.boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, shown);
                fits = need.width() <= room.width() && need.height() <= room.height();
            } else {
                fits = fm.horizontalAdvance(fit.text) <= width - 2 * cellMargin - 1;
            }
            if (!fits)
                cut << QStringLiteral("%1 col %2 \"%3\" (%4 px)")
                           .arg(fit.grid)
                           .arg(fit.col)
                           .arg(fit.text)
                           .arg(width);
            ++checked;
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
        QVERIFY(checked > 100);
    }

    // The widths stay those of the design: the font gave way, not the columns.
    void widthsStayTheDesign() {
        MsgRecorder boxes;
        QTemporaryDir dir;
        Tool tool(dir.path());
        tool.start();
        auto *di = tool.window().findChild<GridView *>("MSGrid1_0");
        auto *dev = tool.window().findChild<GridView *>("MSGrid2");
        QCOMPARE(di->columnWidth(2), twipsToPx(600));
        QCOMPARE(di->columnWidth(5), twipsToPx(2000));
        QCOMPARE(dev->columnWidth(5), twipsToPx(480));
        QCOMPARE(dev->columnWidth(18), twipsToPx(960));
        QCOMPARE(dev->horizontalHeader()->height(), twipsToPx(480));
    }
};

QTEST_MAIN(TestGridFont)
#include "tst_gridfont.moc"
