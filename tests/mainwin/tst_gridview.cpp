/*
 * Checks that a grid view and its model stay in step in both directions: model changes show up as
 * widths, titles, current cell, selection and palette, and clicks and keys in the view move the
 * model's current cell. The model and the view's own signals count the header as row 0, while Qt
 * indexes start at the first data row, so grid row 3 is index row 2. The last tests need no window
 * and check format string parsing and the column designs.
 */
#include "common/gridmodel.h"
#include "mainwin/gridfont.h"
#include "mainwin/gridsetup.h"
#include "mainwin/gridview.h"
#include "common/twips.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

// A shown 4-column grid with a header and five data rows.
struct GridFixture {
    // The model starts with four columns and the header row alone; the five added rows make the
    // data rows 1 to 5.
    GridFixture() : model(4, 1), view(&model) {
        model.setHeader({"", "A", "B", "C"});
        for (int r = 1; r <= 5; ++r)
            model.addRow({"", QString("r%1").arg(r), "x", "y"});
        view.resize(400, 300);
        view.show();
        // Cell geometry and simulated clicks depend on a laid-out window, so the tests start after
        // it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    // cellRect answers in the view's coordinates, header included, while mouse events go to the
    // viewport, hence the mapping.
    QPoint cellCentre(int row, int col) const {
        return view.viewport()->mapFrom(&view, view.cellRect(row, col).center());
    }
    // Declared before the view, which holds a pointer to it: the model is built first and
    // destroyed last.
    GridModel model;
    GridView view;
};

class TestGridView : public QObject {
    Q_OBJECT
private slots:
    void headerAndWidthsComeFromTheModel() {
        GridFixture f;
        QCOMPARE(f.view.model()->headerData(2, Qt::Horizontal).toString(), QString("B"));
        // 1440 twips are one inch, ample for the title "A", so the design width is used unchanged.
        f.model.setColWidth(1, 1440);
        QCOMPARE(f.view.columnWidth(1), twipsToPx(1440));
        // A design too small for the grid's font grows: a column to its title, the
        // header row to two lines.
        f.model.setText(0, 2, QStringLiteral("高报警间隔"));
        // 150 twips are about a tenth of an inch, too little for a title of five glyphs.
        f.model.setColWidth(2, 150);
        QVERIFY(f.view.columnWidth(2) > twipsToPx(150));
        QCOMPARE(f.view.columnWidth(2), fitWidthPx(f.view.font(), {{}, 2, 0, "高报警间隔", true}));
        // One line break means the title is shown on two lines, which is what the grown width
        // allows for.
        QCOMPARE(f.view.model()->headerData(2, Qt::Horizontal).toString().count('\n'), 1);
        f.model.setRowHeight(0, kHeaderRowTwips);
        // The taller of the design height and two lines of the font wins, so the result holds for
        // whatever font is in use.
        QCOMPARE(f.view.horizontalHeader()->height(),
                 std::max(twipsToPx(kHeaderRowTwips), headerRowPx(f.view.font(), 2)));
        f.model.setText(0, 3, "Z");
        QCOMPARE(f.view.model()->headerData(3, Qt::Horizontal).toString(), QString("Z"));
    }

    void modelCurrentCellAndSelectionShowInTheView() {
        GridFixture f;
        f.model.setRow(3);
        f.model.setCol(1);
        f.model.setColSel(3);
        // Grid row 3 less the header row gives index row 2; columns are not shifted.
        QCOMPARE(f.view.currentIndex().row(), 2);
        QCOMPARE(f.view.currentIndex().column(), 1);
        const QModelIndexList sel = f.view.selectionModel()->selectedIndexes();
        QCOMPARE(sel.size(), 3); // columns 1..3 of row 3
        for (const QModelIndex &i : sel)
            QCOMPARE(i.row(), 2);

        f.model.setSelectionMode(GridModel::SelectionMode::ByRow);
        // By row, the selection takes in all four columns, column 0 included, whatever column
        // range was set before.
        QCOMPARE(f.view.selectionModel()->selectedIndexes().size(), 4);

        // Back to the header row: nothing current, nothing selected.
        f.model.setRows(1);
        QVERIFY(f.view.selectionModel()->selectedIndexes().isEmpty());
        // With only the header left, the current row falls back from 3 to 0, which has no index in
        // the view.
        QCOMPARE(f.model.row(), 0);
    }

    void clickSetsModelCellAndReportsGridCoordinates() {
        GridFixture f;
        QSignalSpy clicks(&f.view, &GridView::cellClicked);
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.cellCentre(4, 2));
        QCOMPARE(f.model.row(), 4);
        QCOMPARE(f.model.col(), 2);
        // A single click must be reported once, with the header counted: row 4, not index row 3.
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks[0][0].toInt(), 4);
        QCOMPARE(clicks[0][1].toInt(), 2);

        // Moving with the keyboard moves the model's current cell too.
        QTest::keyClick(f.view.viewport(), Qt::Key_Up);
        QCOMPARE(f.model.row(), 3);
    }

    void headerClickLeavesTheCurrentCell() {
        GridFixture f;
        f.model.setRow(2);
        f.model.setCol(1);
        QSignalSpy clicks(&f.view, &GridView::cellClicked);
        const QHeaderView *h = f.view.horizontalHeader();
        // Five pixels right of the section's left edge and halfway down lies inside the title of
        // column 3.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(3) + 5, h->height() / 2));
        QCOMPARE(clicks.size(), 1);
        // The header reports itself as row 0, yet the model's current row stays at 2.
        QCOMPARE(clicks[0][0].toInt(), 0);
        QCOMPARE(clicks[0][1].toInt(), 3);
        QCOMPARE(f.model.row(), 2);
    }

    void cellGeometryMapsBackToTheCell() {
        GridFixture f;
        const QRect r = f.view.cellRect(2, 3);
        QVERIFY(!r.isEmpty());
        // cellRect, rowAt and colAt share one coordinate system, so the centre of a cell must lead
        // back to that cell.
        QCOMPARE(f.view.rowAt(r.center()), 2);
        QCOMPARE(f.view.colAt(r.center()), 3);
        QCOMPARE(f.view.rowAt(f.view.cellRect(0, 1).center()), 0);
        // The last row is 5, so row 9 has no place and gives an empty rectangle.
        QVERIFY(f.view.cellRect(9, 1).isEmpty());
    }

    void highlightOffShowsNoSelectionColour() {
        GridFixture f;
        f.model.setHighlight(false);
        const QPalette p = f.view.palette();
        // With highlighting off, the selection colour equals the background colour, so selected
        // cells do not stand out.
        QCOMPARE(p.color(QPalette::Active, QPalette::Highlight),
                 p.color(QPalette::Active, QPalette::Base));
        f.model.setHighlight(true);
        QVERIFY(f.view.palette().color(QPalette::Active, QPalette::Highlight) !=
                f.view.palette().color(QPalette::Active, QPalette::Base));
    }

    void formatStringGivesHeadersAndAlignments_data() {
        // In a format string "|" parts the columns, "^" centres one, and the padding spaces are
        // not part of the title.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<int>("centred"); // bit c set: column c centred

        QTest::newRow("phone") << QString(" |^序号      |^电话号码          ")
                               << QStringList{"", "序号", "电话号码"} << 0b110;
        QTest::newRow("ai calib") << QString(" |^输入量程  |^DTU采集值 |^实测值    |^误差（%）")
                                  << QStringList{"", "输入量程", "DTU采集值", "实测值", "误差（%）"}
                                  << 0b11110;
        // Left, right and unmarked columns all count as not centred, so no bit is set.
        QTest::newRow("mixed marks") << QString("<a |>b|c") << QStringList{"a", "b", "c"} << 0;
    }

    void formatStringGivesHeadersAndAlignments() {
        QFETCH(QString, format);
        QFETCH(QStringList, headers);
        QFETCH(int, centred);
        const GridFormat f = parseFormatString(format);
        // A mismatch ends the test here, before the loop uses the expected column count as an
        // index range.
        QCOMPARE(f.headers, headers);
        // For 0b110, columns 1 and 2 must be centred and column 0 must not.
        for (int c = 0; c < headers.size(); ++c)
            QCOMPARE(bool(f.alignments[c] & Qt::AlignHCenter), bool(centred & (1 << c)));
        // Padding widens the design width.
        QCOMPARE(f.widths.size(), headers.size());
    }

    void gridDesignsCoverEveryColumn() {
        for (int k = 0; k < kChannelKinds; ++k) {
            const GridFormat f = channelGridFormat(static_cast<ChannelKind>(k));
            QCOMPARE(f.headers.size(), kChannelCols[k]);
            // Start widths may name only columns from 2 up to the last one of that kind, each with
            // a positive width.
            for (const auto &[col, twips] : channelStartWidths(static_cast<ChannelKind>(k)))
                QVERIFY(col > 1 && col < kChannelCols[k] && twips > 0);
        }
        QCOMPARE(deviceGridFormat().headers.size(), DeviceTable::ColumnCount);
        // The size alone would not notice shifted titles; this ties one title to its column
        // constant.
        QCOMPARE(deviceGridFormat().headers.at(DeviceTable::ColDevCode), QString("devCode"));
        QCOMPARE(phoneGridFormat().headers.size(), kPhoneCols);
        QCOMPARE(aiCalibGridFormat().headers.size(), kAiCalibCols);
        QCOMPARE(aoCalibGridFormat().headers.size(), kAoCalibCols);
        for (const auto &[col, twips] : deviceStartWidths())
            QVERIFY(col >= DeviceTable::ColDevNo && col <= DeviceTable::ColCmdData && twips > 0);
        // The loop accepts a list of any length, so the count is what catches a dropped entry.
        QCOMPARE(deviceStartWidths().size(), 35);
    }
};

QTEST_MAIN(TestGridView)
#include "tst_gridview.moc"
