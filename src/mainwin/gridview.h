#pragma once

#include "common/gridmodel.h"

#include <QPoint>
#include <QRect>
#include <QTableView>
#include <QVector>

class QIdentityProxyModel;

// Shows a GridModel the way the classic grid control did: the header row (row 0) as
// the horizontal header, column widths from the model's twips (widened where they do
// not hold a title or a fixed text in the grid's font), the model's current
// cell and selection, and the highlight setting. Row and column arguments are grid
// coordinates (data rows from 1).
class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(GridModel *model, QWidget *parent = nullptr);

    GridModel *gridModel() const { return m_grid; }

    // Alignment of each column's cells and header (from the grid's format string).
    void setColumnAlignments(const QVector<Qt::Alignment> &alignments);
    Qt::Alignment columnAlignment(int col) const;

    // Rectangle of a cell in this widget's coordinates (row 0 is the header row);
    // empty when the cell is outside the grid.
    QRect cellRect(int row, int col) const;
    // Grid cell under a point in this widget's coordinates; row 0 on the header,
    // -1 where there is no cell.
    int rowAt(const QPoint &pos) const;
    int colAt(const QPoint &pos) const;

    // Pixels a column needs to show its title on at most two lines and the grid's fixed
    // texts on one: it is shown at least that wide, whatever its design width.
    int neededWidth(int col) const;

signals:
    // A click on a cell, after the model's current row and column were set to it. A
    // click on the header row gives row 0 and leaves the current cell as it was.
    void cellClicked(int row, int col);
    void cellDoubleClicked(int row, int col);
    // The user made another data row current in the view: by the mouse, the arrow or
    // Page keys or Ctrl+Home/End. Emitted after the model's current row was set to it.
    void currentRowChosen(int row);
    // Enter or Return on the current data cell, and F2 on it: the keys that open a
    // cell as a double click does.
    void cellActivated(int row, int col);
    void cellEditRequested(int row, int col);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applySettings();
    void updateNeededWidths();
    void applyCurrent();
    void onViewCurrentChanged(const QModelIndex &current);
    void onViewSelectionChanged();

    GridModel *m_grid;
    QIdentityProxyModel *m_proxy;
    QVector<Qt::Alignment> m_alignments;
    QVector<int> m_neededWidths; // per column, pixels
    bool m_syncing = false;      // applying the model to the view
    bool m_fromView = false;     // passing a user selection to the model
};
