#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QList>
#include <QString>

// A text that a grid column must show whole: a cell on one line, or a title on the
// header row's two lines.
struct GridFit {
    QString grid; // control name
    int col = 0;
    int widthTwips = 0; // the column's design width
    QString text;
    bool title = false;
};

// Every title of the five grids, and the cells whose texts are fixed: the channel and
// device numbers up to "CH256" and "DEV15", and the list texts of the channel tables'
// list columns and of the device table's list columns.
QList<GridFit> gridFits();
// The fits of one grid, by its control name.
QList<GridFit> gridFits(const QString &grid);

// The grids draw in the font of the other controls: a Chinese glyph loses strokes
// below it. Where a column's design width does not hold a text at that size, the
// column grows (the grids scroll sideways), and the header row grows to hold two lines.

// Pixels a column needs to show the fit's text whole in this font, with the style's
// margins: a cell on one line; a title on one line or split onto two.
int fitWidthPx(const QFont &font, const GridFit &fit);
// Height in pixels of a header row that holds lines of titles in this font.
int headerRowPx(const QFont &font, int lines);
// Height in pixels of a data row that holds one line in this font.
int cellRowPx(const QFont &font);
// A title as the header row shows it in a room of the given width: on one line where
// it fits, else on two lines of about equal width, split at a blank or after a "/"
// when such a split fits the room, else between the two characters that make the lines
// most even.
QString headerTitle(const QString &title, const QFontMetrics &fm, int room);
