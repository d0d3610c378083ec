/*
 * Stores the grid as a vector of text rows and translates between two row numberings: grid row r
 * is model row r - 1, and grid row 0 reaches a view only as the horizontal header. setText is the
 * one place that writes a given text into a cell, so addRow and setHeader share its range check
 * and signals. Row changes are bracketed by Qt's begin and end calls, while a column change resets
 * the model. Only after that are the current cell and the selection pulled back into a smaller
 * grid.
 */
#include "common/gridmodel.h"

#include <algorithm>

GridModel::GridModel(int cols, int rows, QObject *parent) : QAbstractTableModel(parent) {
    // At least one row and one column exist from here on, so the upper bounds m_rows - 1 and
    // m_cols - 1 used for clamping are never negative.
    m_cols = std::max(1, cols);
    m_rows = std::max(1, rows);
    m_cells = QVector<QVector<QString>>(m_rows, QVector<QString>(m_cols));
    m_colWidths = QVector<int>(m_cols, -1);
    m_rowHeights = QVector<int>(m_rows, -1);
}

void GridModel::setRows(int rows) {
    rows = std::max(1, rows);
    if (rows == m_rows)
        return;
    if (rows > m_rows) {
        // Model row numbers, one below the grid's: growing from 3 to 5 rows inserts model rows 2
        // to 3, and shrinking from 5 to 3 removes the same two.
        beginInsertRows(QModelIndex(), m_rows - 1, rows - 2);
        m_cells.resize(rows, QVector<QString>(m_cols));
        m_rowHeights.resize(rows, -1);
        m_rows = rows;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), rows - 1, m_rows - 2);
        m_cells.resize(rows);
        m_rowHeights.resize(rows);
        m_rows = rows;
        endRemoveRows();
    }
    // Done after the end call, since setRow emits currentChanged and its listeners then find the
    // new size.
    if (m_row >= m_rows)
        setRow(m_rows - 1);
    if (m_rowSel >= m_rows)
        m_rowSel = m_rows - 1;
    emit rowsChanged(m_rows);
}

void GridModel::setCols(int cols) {
    cols = std::max(1, cols);
    if (cols == m_cols)
        return;
    beginResetModel();
    for (auto &r : m_cells)
        r.resize(cols);
    m_colWidths.resize(cols, -1);
    m_cols = cols;
    endResetModel();
    if (m_col >= m_cols)
        setCol(m_cols - 1);
    if (m_colSel >= m_cols)
        m_colSel = m_cols - 1;
}

bool GridModel::contains(int row, int col) const {
    return row >= 0 && row < m_rows && col >= 0 && col < m_cols;
}

QString GridModel::text(int row, int col) const {
    return contains(row, col) ? m_cells[row][col] : QString();
}

void GridModel::setText(int row, int col, const QString &text) {
    // An equal text ends here without a signal, so a cellChanged listener that writes the same
    // value back does not loop.
    if (!contains(row, col) || m_cells[row][col] == text)
        return;
    m_cells[row][col] = text;
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, col, col);
    } else {
        const QModelIndex i = index(row - 1, col);
        emit dataChanged(i, i);
    }
    emit cellChanged(row, col);
}

void GridModel::setHeader(const QStringList &texts) {
    for (int c = 0; c < texts.size() && c < m_cols; ++c)
        setText(0, c, texts[c]);
}

void GridModel::setRow(int row) {
    row = std::clamp(row, 0, m_rows - 1);
    // The selection collapses onto the row even when the row itself is unchanged, so a caller
    // selecting a range calls setRow first and setRowSel after it.
    m_rowSel = row;
    if (row == m_row)
        return;
    m_row = row;
    emit currentChanged(m_row, m_col);
}

void GridModel::setCol(int col) {
    col = std::clamp(col, 0, m_cols - 1);
    m_colSel = col;
    if (col == m_col)
        return;
    m_col = col;
    emit currentChanged(m_row, m_col);
}

void GridModel::setRowSel(int row) {
    m_rowSel = std::clamp(row, 0, m_rows - 1);
    emit layoutSettingsChanged();
}

void GridModel::setColSel(int col) {
    m_colSel = std::clamp(col, 0, m_cols - 1);
    emit layoutSettingsChanged();
}

void GridModel::setSelectionMode(SelectionMode mode) {
    m_selectionMode = mode;
    emit layoutSettingsChanged();
}

void GridModel::setHighlight(bool on) {
    m_highlight = on;
    emit layoutSettingsChanged();
}

int GridModel::colWidth(int col) const {
    return col >= 0 && col < m_cols ? m_colWidths[col] : -1;
}

void GridModel::setColWidth(int col, int twips) {
    if (col < 0 || col >= m_cols)
        return;
    m_colWidths[col] = twips;
    emit layoutSettingsChanged();
}

int GridModel::rowHeight(int row) const {
    return row >= 0 && row < m_rows ? m_rowHeights[row] : -1;
}

void GridModel::setRowHeight(int row, int twips) {
    if (row < 0 || row >= m_rows)
        return;
    m_rowHeights[row] = twips;
    emit layoutSettingsChanged();
}

void GridModel::addRow(const QStringList &cells) {
    // The row is added empty first, so rowsChanged arrives before the texts; each non-empty text
    // then raises its own cellChanged. Cells beyond the last column are dropped.
    setRows(m_rows + 1);
    for (int c = 0; c < cells.size() && c < m_cols; ++c)
        setText(m_rows - 1, c, cells[c]);
}

void GridModel::removeRow(int row) {
    if (row < 1 || row >= m_rows)
        return;
    beginRemoveRows(QModelIndex(), row - 1, row - 1);
    m_cells.removeAt(row);
    m_rowHeights.removeAt(row);
    --m_rows;
    endRemoveRows();
    if (m_row >= m_rows)
        setRow(m_rows - 1);
    if (m_rowSel >= m_rows)
        m_rowSel = m_rows - 1;
    emit rowsChanged(m_rows);
}

int GridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_rows - 1;
}

int GridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_cols;
}

QVariant GridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return text(index.row() + 1, index.column());
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return text(0, section);
    // The vertical header shows the grid row number: model section 0 reads 1.
    return section + 1;
}
