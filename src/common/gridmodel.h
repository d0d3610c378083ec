#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

// The data model behind every grid of the tool. It keeps the indexing of a classic
// grid control: row 0 is the header row, column 0 the fixed column, data rows count
// from 1. Codecs read and write cells here without any widget; a GridView shows it.
//
// As a Qt model it exposes the data rows only (model row r-1 is grid row r) and every
// column; the header row's texts are the horizontal header.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class SelectionMode { Free, ByRow };

    explicit GridModel(int cols = 2, int rows = 1, QObject *parent = nullptr);

    // Grid control view ----------------------------------------------------------
    int rows() const { return m_rows; }
    void setRows(int rows); // rows including the header row; at least 1
    int cols() const { return m_cols; }
    void setCols(int cols); // at least 1

    // Text of a cell; empty outside the grid.
    QString text(int row, int col) const;
    // Sets a cell's text; ignored outside the grid.
    void setText(int row, int col, const QString &text);
    bool contains(int row, int col) const;

    // Header row texts (row 0) in one call.
    void setHeader(const QStringList &texts);

    // Current cell and selection (the control's Row, Col, RowSel, ColSel). A row or
    // column outside the grid is clamped into it.
    int row() const { return m_row; }
    int col() const { return m_col; }
    void setRow(int row);
    void setCol(int col);
    int rowSel() const { return m_rowSel; }
    int colSel() const { return m_colSel; }
    void setRowSel(int row);
    void setColSel(int col);

    SelectionMode selectionMode() const { return m_selectionMode; }
    void setSelectionMode(SelectionMode mode);
    bool highlight() const { return m_highlight; }
    void setHighlight(bool on);
    bool focusRect() const { return m_focusRect; }
    void setFocusRect(bool on) { m_focusRect = on; }

    // Column widths and row heights in twips; -1 means the design default.
    int colWidth(int col) const;
    void setColWidth(int col, int twips);
    int rowHeight(int row) const;
    void setRowHeight(int row, int twips);

    // Appends a data row (the control's AddItem): cells from a tab-separated text.
    void addRow(const QStringList &cells = {});
    // Removes a data row (1..rows-1).
    void removeRow(int row);

    // QAbstractTableModel ------------------------------------------------------------
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    void cellChanged(int row, int col);
    void currentChanged(int row, int col);
    void rowsChanged(int rows);
    void layoutSettingsChanged();

private:
    int m_rows = 1;
    int m_cols = 2;
    QVector<QVector<QString>> m_cells; // [row][col]
    QVector<int> m_colWidths;
    QVector<int> m_rowHeights;
    int m_row = 0;
    int m_col = 0;
    int m_rowSel = 0;
    int m_colSel = 0;
    SelectionMode m_selectionMode = SelectionMode::Free;
    bool m_highlight = true;
    bool m_focusRect = true;
};
