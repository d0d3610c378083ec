#include "common/gridmodel.h"

#include <QSignalSpy>
#include <QTest>

class TestGridModel : public QObject {
    Q_OBJECT
private slots:
    void headerRowIsRowZeroAndModelShowsDataRowsOnly() {
        GridModel g(3, 1);
        g.setHeader({"", "A", "B"});
        QCOMPARE(g.rowCount(), 0);
        QCOMPARE(g.headerData(1, Qt::Horizontal).toString(), QString("A"));
        g.addRow({"", "x", "y"});
        QCOMPARE(g.rows(), 2);
        QCOMPARE(g.rowCount(), 1);
        // Model row 0 is grid row 1, so this reads "y" from column 2.
        QCOMPARE(g.data(g.index(0, 2)).toString(), QString("y"));
        QCOMPARE(g.text(1, 1), QString("x"));
    }

    void outsideCellsReadEmptyAndIgnoreWrites() {
        GridModel g(2, 2);
        g.setText(5, 5, "z");
        QCOMPARE(g.text(5, 5), QString());
        QCOMPARE(g.text(-1, 0), QString());
    }

    void cuttingRowsClampsCurrentRow() {
        GridModel g(2, 5);
        g.setRow(4);
        // Only row 0 is left, so the current row drops from 4 to 0.
        g.setRows(1);
        QCOMPARE(g.rows(), 1);
        QCOMPARE(g.row(), 0);
        g.setRows(3);
        QCOMPARE(g.text(2, 1), QString());
    }

    void settingTheSameTextEmitsNothing() {
        GridModel g(2, 2);
        QSignalSpy spy(&g, &GridModel::cellChanged);
        g.setText(1, 1, "a");
        g.setText(1, 1, "a");
        QCOMPARE(spy.count(), 1);
    }

    void removeRowShiftsRowsUp() {
        GridModel g(2, 1);
        g.addRow({"", "1"});
        g.addRow({"", "2"});
        g.addRow({"", "3"});
        // Four rows with the header: removing "2" leaves three, and "3" moves from row 3 to row 2.
        g.removeRow(2);
        QCOMPARE(g.rows(), 3);
        QCOMPARE(g.text(2, 1), QString("3"));
    }

    // Removing the current row when it is the last one moves the current row and the
    // selection's end onto the new last row, and says so; removing every data row
    // leaves the header row current.
    void removingTheLastRowKeepsTheCurrentRowInside() {
        GridModel g(3, 1);
        for (const char *n : {"1", "2", "3"})
            g.addRow({"", n, "x"});
        g.setRow(3);
        g.setRowSel(3);
        QSignalSpy current(&g, &GridModel::currentChanged);
        g.removeRow(3);
        QCOMPARE(g.rows(), 3);
        QCOMPARE(g.row(), 2);
        QCOMPARE(g.rowSel(), 2);
        QVERIFY(g.contains(g.row(), 1));
        QCOMPARE(g.text(g.row(), 1), QString("2"));
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.at(0).at(0).toInt(), 2);
        // A row above the current one: the current row number stays inside.
        g.removeRow(1);
        QCOMPARE(g.row(), 1);
        QCOMPARE(g.text(g.row(), 1), QString("2"));
        g.removeRow(1);
        QCOMPARE(g.rows(), 1);
        QCOMPARE(g.row(), 0);
        QCOMPARE(g.rowSel(), 0);
    }
};

QTEST_GUILESS_MAIN(TestGridModel)
#include "tst_gridmodel.moc"
