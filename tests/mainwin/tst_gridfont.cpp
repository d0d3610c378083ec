#include "mainwin/gridfont.h"
#include "mainwin/gridview.h"
#include "mainwin/mainwindow.h"
#include "app/tool.h"
#include "common/gridmodel.h"
#include "common/twips.h"
#include "msgrecorder.h"

#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

// The grids of the started main window: drawn at the size of the other controls, every
// title on at most the header row's two lines, the channel and device numbers and the
// fixed list texts whole on one line, and no column narrower than its design.
class TestGridFont : public QObject {
    Q_OBJECT

    struct Started {
        MsgRecorder boxes;
        QTemporaryDir dir;
        Tool tool{dir.path()};
        Started() { tool.start(); }
        MainWindow &w() { return tool.window(); }
    };

private slots:
    void gridsDrawAtTheSizeOfTheOtherControls() {
        Started s;
        const int labelPx = QFontInfo(s.w().findChild<QLabel *>()->font()).pixelSize();
        const int editorPx =
            QFontInfo(s.w().findChild<QLineEdit *>("TextKinLvBo")->font()).pixelSize();
        qInfo("controls: %s, %d px; grid rows %d px, header row %d px",
              qPrintable(QFontInfo(QApplication::font()).family()), labelPx,
              cellRowPx(QApplication::font()), headerRowPx(QApplication::font(), 2));
        QCOMPARE(editorPx, labelPx);
        const QList<GridView *> grids = s.w().findChildren<GridView *>();
        QCOMPARE(grids.size(), 8);
        for (GridView *g : grids) {
            QCOMPARE(QFontInfo(g->font()).pixelSize(), labelPx);
            QCOMPARE(QFontInfo(g->horizontalHeader()->font()).pixelSize(), labelPx);
        }
    }

    // Measured on the views: the column widths and the header row's height they show,
    // and the titles as the header draws them.
    void gridTextsFitTheirColumns() {
        Started s;
        MainWindow &w = s.w();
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
                // The title as the header draws it: its own text, on one or two lines.
                const QString shown = view->model()->headerData(fit.col, Qt::Horizontal).toString();
                QCOMPARE(QString(shown).remove('\n').remove(' '), QString(fit.text).remove(' '));
                QVERIFY2(shown.count('\n') <= 1, qPrintable(shown));
                const QRect need = fm.boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, shown);
                fits = need.width() <= room.width() && need.height() <= room.height();
            } else {
                fits = fm.horizontalAdvance(fit.text) <= width - 2 * cellMargin - 1;
            }
            if (!fits)
                cut << QStringLiteral("%1 col %2 \"%3\" (%4 x %5 px)")
                           .arg(fit.grid)
                           .arg(fit.col)
                           .arg(fit.text)
                           .arg(width)
                           .arg(fit.title ? view->horizontalHeader()->height()
                                          : view->verticalHeader()->defaultSectionSize());
            ++checked;
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
        QVERIFY(checked > 100);
    }

    // A column keeps its design width where that holds its texts and grows only where it
    // does not; the header row is at least its design height.
    void columnsGrowOnlyWhereTheDesignIsTooNarrow() {
        Started s;
        int grown = 0;
        int kept = 0;
        for (GridView *view : s.w().findChildren<GridView *>()) {
            const GridModel &g = *view->gridModel();
            QVERIFY(view->horizontalHeader()->height() >= twipsToPx(g.rowHeight(0)));
            for (int c = 0; c < g.cols(); ++c) {
                if (g.colWidth(c) < 0)
                    continue;
                const int design = twipsToPx(g.colWidth(c));
                QVERIFY(view->columnWidth(c) >= design);
                if (view->columnWidth(c) == design) {
                    ++kept;
                    continue;
                }
                ++grown;
                qInfo("%s col %d: %d px for %d", qPrintable(view->objectName()), c,
                      view->columnWidth(c), design);
                QCOMPARE(view->columnWidth(c), view->neededWidth(c));
            }
        }
        qInfo("%d columns at their design width, %d grown", kept, grown);
        QVERIFY(kept > grown);
        // Literal cases: "CH" and a number fits its 720 twips; the DI table's filter
        // column "滤波时间" holds two lines of two glyphs in 600 twips.
        auto *di = s.w().findChild<GridView *>("MSGrid1_0");
        QCOMPARE(di->columnWidth(1), twipsToPx(720));
        QCOMPARE(di->columnWidth(2), twipsToPx(600));
    }
};

QTEST_MAIN(TestGridFont)
#include "tst_gridfont.moc"
