#include "mainwin/gridfont.h"

#include "common/codelists.h"
#include "common/tables.h"
#include "mainwin/gridsetup.h"
#include "common/twips.h"
#include "protocol/devrecord.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStyle>

namespace {

const char *const kChannelGridNames[] = {"MSGrid1_0", "MSGrid1_1", "MSGrid1_2", "MSGrid1_3"};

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

} // namespace

QList<GridFit> gridFits() {
    QList<GridFit> fits;
    for (int k = 0; k < kChannelKinds; ++k) {
        const auto kind = static_cast<ChannelKind>(k);
        const GridFormat f = channelGridFormat(kind);
        const ColumnWidths w = channelStartWidths(kind);
        const QString name = QString::fromLatin1(kChannelGridNames[k]);
        addTitles(fits, name, f, w);
        addCells(fits, name, f, w, kChannelNoCol, {QStringLiteral("CH%1").arg(kMaxChannels[k])});
    }
    const GridFormat di = channelGridFormat(KindDI);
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
    // The check types up to "16位CRC HEX"; the two "（ASCII格式）" types are longer than
    // 960 twips hold at any readable size.
    addCells(fits, grid2, dev, dw, DeviceTable::ColCheck, CodeLists::check().mid(0, 5));

    addTitles(fits, QStringLiteral("GridPhoneTab"), phoneGridFormat(), {});
    addTitles(fits, QStringLiteral("MSGridAI"), aiCalibGridFormat(), {});
    addTitles(fits, QStringLiteral("MSGridAO"), aoCalibGridFormat(), {});
    return fits;
}

bool textFits(const QFont &font, const GridFit &fit) {
    const QStyle *style = QApplication::style();
    const QFontMetrics fm(font);
    const int width = twipsToPx(fit.widthTwips);
    if (fit.title) {
        // The header label's rectangle: the section less the header margin all round.
        const int margin = style->pixelMetric(QStyle::PM_HeaderMargin);
        const QRect room(0, 0, width - 2 * margin, twipsToPx(kHeaderRowTwips) - 2 * margin);
        const QRect need = fm.boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, fit.text);
        return need.width() <= room.width() && need.height() <= room.height();
    }
    // A cell: the item text margin on both sides and the grid line.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    return fm.horizontalAdvance(fit.text) <= width - 2 * margin - 1;
}

QFont gridFont(const QFont &base) {
    // Computed once per base font: every grid asks for it.
    static QFont lastBase;
    static QFont lastResult;
    static bool known = false;
    if (known && base == lastBase)
        return lastResult;
    const QList<GridFit> fits = gridFits();
    QFont font = base;
    known = true;
    lastBase = base;
    const int start = QFontInfo(base).pixelSize();
    for (int px = start; px >= kMinGridFontPx; --px) {
        font.setPixelSize(px);
        bool all = true;
        for (const GridFit &fit : fits) {
            if (!textFits(font, fit)) {
                all = false;
                break;
            }
        }
        if (all) {
            lastResult = font;
            return font;
        }
    }
    font.setPixelSize(kMinGridFontPx);
    lastResult = font;
    return font;
}
