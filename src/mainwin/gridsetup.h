#pragma once

#include "common/gridmodel.h"
#include "common/tables.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// Design of the grids: header texts, column alignments and design widths. Widget-free,
// so the tables can be set up and checked without a window.

constexpr int kHeaderRowTwips = 480;    // height of the header row of every grid
constexpr int kFixedColTwips = 240;     // the blank fixed column 0
constexpr int kChannelNoCol = 1;        // "CH" and the channel number
constexpr int kChannelNoColTwips = 720; // design width of that column: holds "CH256"

struct GridFormat {
    QStringList headers;               // one per column, column 0 first
    QVector<Qt::Alignment> alignments; // one per column
    QVector<int> widths;               // design width in twips, one per column
};

// Reads a grid format string: columns separated by "|", each optionally led by "<"
// (left), "^" (centre) or ">" (right). The header text is the column's text without its
// padding blanks; the padded length gives the design width.
GridFormat parseFormatString(const QString &format);

// Width in twips that a text needs in the grid font (estimate: full-width characters
// twice as wide as others), with the cell margin.
int estimateTextTwips(const QString &text);

// Headers and design widths into the model (columns beyond the model are ignored).
void applyFormat(GridModel &grid, const GridFormat &format);

GridFormat channelGridFormat(ChannelKind kind);
GridFormat deviceGridFormat();
GridFormat phoneGridFormat();
GridFormat aiCalibGridFormat();
GridFormat aoCalibGridFormat();

// Column widths the start-up sets (column, twips); columns not listed keep their design.
using ColumnWidths = QVector<QPair<int, int>>;
ColumnWidths channelStartWidths(ChannelKind kind);
ColumnWidths deviceStartWidths();
void applyWidths(GridModel &grid, const ColumnWidths &widths);
