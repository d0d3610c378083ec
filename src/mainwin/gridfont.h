#pragma once

#include <QFont>
#include <QList>
#include <QString>

// A text that a grid column must show whole at its design width: a cell on one line, or
// a title wrapped onto the two lines of the header row.
struct GridFit {
    QString grid; // control name, for messages
    int col = 0;
    int widthTwips = 0;
    QString text;
    bool title = false;
};

// Every title of the five grids, and the cells whose texts are fixed: the channel and
// device numbers up to "CH256" and "DEV15", and the list texts of the channel tables'
// list columns and of the device table's short list columns.
QList<GridFit> gridFits();

// Whether the text fits its column in this font, with the style's cell or header margins.
bool textFits(const QFont &font, const GridFit &fit);

// The grids' font: base at the largest pixel size, not above base's own, at which every
// grid fit holds (not below kMinGridFontPx). The rest of the tool keeps base.
constexpr int kMinGridFontPx = 8;
QFont gridFont(const QFont &base);
