/*
 * Works out in live pixels how wide grid columns and how high grid rows must be, and breaks long
 * titles onto two lines. gridFits() collects texts from the grid formats and the code lists,
 * tagging them with grid name, column and design width in twips; fitWidthPx() then turns one such
 * fit into pixels. fitWidthPx() and headerTitle() both measure with splitWidth(), so a column as
 * wide as the first asks for has room for the break the second picks. Margins come from the
 * application's style, so a QApplication must exist.
 */
#include "mainwin/gridfont.h"

#include "common/codelists.h"
#include "common/tables.h"
#include "mainwin/gridsetup.h"
#include "protocol/devrecord.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>

namespace {

// Indexed by the ChannelKind value, so the order must follow the enum: gridFits() pairs MSGrid1_0
// with KindDI, MSGrid1_1 with KindAI, MSGrid1_2 with KindDO and MSGrid1_3 with KindAO.
const char *const kChannelGridNames[] = {"MSGrid1_0", "MSGrid1_1", "MSGrid1_2", "MSGrid1_3"};

// A start-up width wins over the format's own width; a column found in neither gives 0.
int widthOf(const GridFormat &format, const ColumnWidths &start, int col) {
    for (const auto &[c, twips] : start) {
        if (c == col)
            return twips;
    }
    return format.widths.value(col, 0);
}

void addTitles(QList<GridFit> &fits, const QString &grid, const GridFormat &format,
               const ColumnWidths &start) {
    for (int c = 1; c < format.headers.size(); ++c) {
        if (!format.headers[c].isEmpty())
            fits.append({grid, c, widthOf(format, start, c), format.headers[c], true});
    }
}

void addCells(QList<GridFit> &fits, const QString &grid, const GridFormat &format,
              const ColumnWidths &start, int col, const QStringList &texts) {
    for (const QString &t : texts)
        fits.append({grid, col, widthOf(format, start, col), t, false});
}

// The widest of the splits of a title onto two lines, the break at position i (a blank
// there is dropped).
int splitWidth(const QString &title, const QFontMetrics &fm, int i) {
    // i must lie in 1 to size - 1, so that neither line is empty. For "AB CD", i = 2 measures "AB"
    // and "CD"; i = 3 measures "AB " with its blank and "CD".
    const bool blank = title[i] == QLatin1Char(' ');
    return std::max(fm.horizontalAdvance(title.left(i)),
                    fm.horizontalAdvance(title.mid(blank ? i + 1 : i)));
}

// Height of lines of Latin and Chinese text: the Chinese glyphs come from a fallback
// font, whose lines may be taller than the grid font's own.
int linesHeightPx(const QFont &font, int lines) {
    QStringList sample;
    for (int i = 0; i < lines; ++i)
        sample << QStringLiteral("Hg通道");
    // The large rectangle is only a frame to lay out in: without a wrap flag, lines break at the
    // newlines alone.
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop,
                      sample.join(QLatin1Char('\n')))
        .height();
}

int headerMargin() {
    return QApplication::style()->pixelMetric(QStyle::PM_HeaderMargin);
}

// The item text margin on both sides of a cell, and the grid line.
int cellMargins() {
    // The delegate's text margin is the focus frame margin plus 1 on either side: a style margin
    // of 2 gives 2 * 3 + 1 = 7 pixels.
    return 2 * (QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 1;
}

} // namespace

QList<GridFit> gridFits() {
    QList<GridFit> fits;
    for (int k = 0; k < kChannelKinds; ++k) {
        const auto kind = static_cast<ChannelKind>(k);
        const GridFormat f = channelGridFormat(kind);
        const ColumnWidths w = channelStartWidths(kind);
        const QString name = QString::fromLatin1(kChannelGridNames[k]);
        addTitles(fits, name, f, w);
        // The highest channel number has the most digits, so it stands for the shorter ones as
        // well.
        addCells(fits, name, f, w, kChannelNoCol, {QStringLiteral("CH%1").arg(kMaxChannels[k])});
    }
    const GridFormat di = channelGridFormat(KindDI);
    // Column 10 is not among the DI start-up widths, so widthOf() falls back to the format here.
    addCells(fits, QStringLiteral("MSGrid1_0"), di, channelStartWidths(KindDI), 10,
             {QStringLiteral("是,255")});
    const GridFormat ai = channelGridFormat(KindAI);
    addCells(fits, QStringLiteral("MSGrid1_1"), ai, channelStartWidths(KindAI), 3,
             CodeLists::ainType());
    const GridFormat dout = channelGridFormat(KindDO);
    addCells(fits, QStringLiteral("MSGrid1_2"), dout, channelStartWidths(KindDO), 2,
             CodeLists::koutMode());
    const GridFormat ao = channelGridFormat(KindAO);
    addCells(fits, QStringLiteral("MSGrid1_3"), ao, channelStartWidths(KindAO), 2,
             CodeLists::aoutMode());
    addCells(fits, QStringLiteral("MSGrid1_3"), ao, channelStartWidths(KindAO), 3,
             CodeLists::aoutType());

    const GridFormat dev = deviceGridFormat();
    const ColumnWidths dw = deviceStartWidths();
    const QString grid2 = QStringLiteral("MSGrid2");
    addTitles(fits, grid2, dev, dw);
    addCells(fits, grid2, dev, dw, DeviceTable::ColDevNo, {DeviceTable::devNoLabel(16)});
    addCells(fits, grid2, dev, dw, DeviceTable::ColValType, CodeLists::valType());
    addCells(fits, grid2, dev, dw, DeviceTable::ColValFormat, CodeLists::dataFormat());
    addCells(fits, grid2, dev, dw, DeviceTable::ColByteSort, CodeLists::byteSort());
    addCells(fits, grid2, dev, dw, DeviceTable::ColCheck, CodeLists::check());

    // These grids have no start-up widths and no fixed cell texts, so their titles are listed with
    // the widths of the format strings.
    addTitles(fits, QStringLiteral("GridPhoneTab"), phoneGridFormat(), {});
    addTitles(fits, QStringLiteral("MSGridAI"), aiCalibGridFormat(), {});
    addTitles(fits, QStringLiteral("MSGridAO"), aoCalibGridFormat(), {});
    return fits;
}

QList<GridFit> gridFits(const QString &grid) {
    QList<GridFit> fits = gridFits();
    // Names are compared exactly; a grid name without fits gives an empty list.
    fits.erase(std::remove_if(fits.begin(), fits.end(),
                              [&grid](const GridFit &f) { return f.grid != grid; }),
               fits.end());
    return fits;
}

int fitWidthPx(const QFont &font, const GridFit &fit) {
    const QFontMetrics fm(font);
    if (!fit.title)
        return fm.horizontalAdvance(fit.text) + cellMargins();
    // The narrowest split counts: a title 100 pixels wide whose splits need 80, 55 and 70 gives
    // 55. Starting from the full width covers titles of one character, which have no split.
    int need = fm.horizontalAdvance(fit.text);
    for (int i = 1; i < fit.text.size(); ++i)
        need = std::min(need, splitWidth(fit.text, fm, i));
    return need + 2 * headerMargin();
}

int headerRowPx(const QFont &font, int lines) {
    return linesHeightPx(font, lines) + 2 * headerMargin();
}

int cellRowPx(const QFont &font) {
    // The focus frame's margins above and below, and the grid line.
    return linesHeightPx(font, 1) +
           2 * QApplication::style()->pixelMetric(QStyle::PM_FocusFrameVMargin) + 1;
}

QString headerTitle(const QString &title, const QFontMetrics &fm, int room) {
    if (fm.horizontalAdvance(title) <= room)
        return title;
    // plain is the narrowest break at any position, mark the narrowest at a blank or just after a
    // "/". Equal widths keep the earlier break.
    int plain = -1;
    int plainWidth = 0;
    int mark = -1;
    int markWidth = 0;
    for (int i = 1; i < title.size(); ++i) {
        const int width = splitWidth(title, fm, i);
        if (plain < 0 || width < plainWidth) {
            plain = i;
            plainWidth = width;
        }
        const bool blank = title[i] == QLatin1Char(' ');
        if ((blank || title[i - 1] == QLatin1Char('/')) && (mark < 0 || width < markWidth)) {
            mark = i;
            markWidth = width;
        }
    }
    // With a room of 60, a mark width of 58 wins even over a plain width of 50; at 65 it does not
    // fit and plain is used. If neither fits, plain still cuts off least.
    const int at = mark >= 0 && markWidth <= room ? mark : plain;
    // Only a title of fewer than two characters has no break position.
    if (at < 0)
        return title;
    const bool blank = title[at] == QLatin1Char(' ');
    return title.left(at) + QLatin1Char('\n') + title.mid(blank ? at + 1 : at);
}
