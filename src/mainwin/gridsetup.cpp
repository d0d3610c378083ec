/*
 * Builds the header texts, alignments and twips widths of the grids as plain data. Channel and
 * device titles come from the codecs and get widths estimated from their text, while the phone and
 * calibration grids are parsed from format strings whose padding sets the width. applyFormat()
 * writes a format into a GridModel, and applyWidths() then lays the start-up widths over it.
 */
#include "mainwin/gridsetup.h"

#include "protocol/channelcodec.h"
#include "protocol/devrecord.h"

namespace {

constexpr int kNarrowCharTwips = 105; // an ASCII character of the grid font
constexpr int kWideCharTwips = 195;   // a Chinese or full-width character
constexpr int kCellMarginTwips = 120;

// A format made from plain header texts: column 0 blank, every column left-aligned,
// design widths from the texts.
GridFormat formatFromHeaders(const QStringList &headers) {
    GridFormat f;
    // The caller passes the titles from column 1 on; the blank column 0 is put in front here.
    f.headers << QString();
    f.headers << headers;
    for (int c = 0; c < f.headers.size(); ++c) {
        f.alignments << (Qt::AlignLeft | Qt::AlignVCenter);
        f.widths << (c == 0 ? kFixedColTwips : estimateTextTwips(f.headers[c]));
    }
    return f;
}

Qt::Alignment alignmentOf(QChar c) {
    if (c == QLatin1Char('^'))
        return Qt::AlignHCenter | Qt::AlignVCenter;
    if (c == QLatin1Char('>'))
        return Qt::AlignRight | Qt::AlignVCenter;
    // Also the result for a null QChar, which parseFormatString() passes for a column without a
    // mark.
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

int estimateTextTwips(const QString &text) {
    int twips = kCellMarginTwips;
    // Anything outside ASCII counts as wide. "CH" gives 120 + 2 * 105 = 330 twips, two Chinese
    // characters 120 + 2 * 195 = 510.
    for (QChar c : text)
        twips += c.unicode() < 0x80 ? kNarrowCharTwips : kWideCharTwips;
    return twips;
}

GridFormat parseFormatString(const QString &format) {
    GridFormat f;
    const QStringList parts = format.split(QLatin1Char('|'));
    for (int c = 0; c < parts.size(); ++c) {
        QString part = parts[c];
        QChar mark;
        // The test for an empty part comes first, since part[0] needs a character. The mark is
        // removed before measuring, so it adds no width.
        if (!part.isEmpty() && QStringLiteral("<^>").contains(part[0])) {
            mark = part[0];
            part.remove(0, 1);
        }
        f.headers << part.trimmed();
        f.alignments << alignmentOf(mark);
        // The untrimmed part is measured, so padding widens the column: two Chinese characters and
        // six blanks give 120 + 390 + 630 = 1140 twips. A blank column 0 takes the fixed width
        // instead.
        f.widths << (c == 0 && part.trimmed().isEmpty() ? kFixedColTwips : estimateTextTwips(part));
    }
    return f;
}

void applyFormat(GridModel &grid, const GridFormat &format) {
    for (int c = 0; c < format.headers.size() && c < grid.cols(); ++c) {
        grid.setText(0, c, format.headers[c]);
        // A column without a width gets -1, which GridView::applySettings() reads as "no design
        // width".
        grid.setColWidth(c, format.widths.value(c, -1));
    }
}

GridFormat channelGridFormat(ChannelKind kind) {
    // The titles are the channel codec's, column 0 (blank) included.
    const QStringList headers = ChannelCodec::headerTexts(kind);
    // The codec's blank column 0 is dropped because formatFromHeaders() adds its own; otherwise
    // every title would move one column to the right.
    GridFormat f = formatFromHeaders(headers.mid(1));
    // Column 1 holds "CH" and the channel number, up to "CH256".
    if (f.widths.size() > kChannelNoCol)
        f.widths[kChannelNoCol] = kChannelNoColTwips;
    return f;
}

GridFormat deviceGridFormat() {
    // The titles and alignments are the device-record codec's.
    const QStringList &headers = DeviceTable::headerTexts();
    GridFormat f;
    for (int c = 0; c < headers.size(); ++c) {
        f.headers << headers[c];
        f.alignments << DeviceTable::alignment(c);
        // Any column with an empty title gets the narrow fixed width, not only column 0.
        f.widths << (headers[c].isEmpty() ? kFixedColTwips : estimateTextTwips(headers[c]));
    }
    return f;
}

GridFormat phoneGridFormat() {
    return parseFormatString(QStringLiteral(" |^序号      |^电话号码          "));
}

GridFormat aiCalibGridFormat() {
    return parseFormatString(QStringLiteral(" |^输入量程  |^DTU采集值 |^实测值    |^误差（%）"));
}

GridFormat aoCalibGridFormat() {
    return parseFormatString(QStringLiteral(" |^输出量程  |^DTU输出值 |^实测值    "));
}

ColumnWidths channelStartWidths(ChannelKind kind) {
    // No kind lists column 1, so it keeps the kChannelNoColTwips set by channelGridFormat().
    switch (kind) {
    case KindDI:
        return {{2, 600}, {3, 750}, {4, 750}, {5, 2000}, {6, 750}, {7, 750}, {8, 2000}};
    case KindAI: {
        // Covers columns 2 to 16 without a gap: 750 twips for 4 to 11 and 13 to 15, with 2000 at
        // 12 and 16.
        ColumnWidths w{{2, 600}, {3, 1300}};
        for (int c = 4; c <= 11; ++c)
            w.append({c, 750});
        w.append({12, 2000});
        for (int c = 13; c <= 15; ++c)
            w.append({c, 750});
        w.append({16, 2000});
        return w;
    }
    case KindDO:
        return {{2, 960}, {3, 600}, {4, 2000}, {5, 2000}};
    case KindAO: {
        // Covers columns 2 to 10: the loop fills 4 to 8, and the last two are added singly.
        ColumnWidths w{{2, 960}, {3, 1400}};
        for (int c = 4; c <= 8; ++c)
            w.append({c, 750});
        w.append({9, 600});
        w.append({10, 2000});
        return w;
    }
    }
    // A value outside the four kinds changes no width.
    return {};
}

ColumnWidths deviceStartWidths() {
    using namespace DeviceTable;
    // Every column but the mark and devCode, which keep their design width.
    return {{ColDevNo, 600},     {ColDevName, 1800}, {ColAttr, 1800},       {ColDevChNum, 720},
            {ColPSflg, 480},     {ColNSflg, 480},    {ColValPoint, 480},    {ColValType, 720},
            {ColValStart, 480},  {ColValBytes, 480}, {ColValFormat, 1800},  {ColByteSort, 960},
            {ColValHbit, 800},   {ColValHbit1, 800}, {ColValLbit, 800},     {ColValLbit1, 800},
            {ColXieYi, 1400},    {ColCheck, 960},    {ColCheckBytes, 720},  {ColCrcLen, 480},
            {ColChFormat, 3000}, {ColChStart, 900},  {ColChBytes, 720},     {ColChChar, 1400},
            {ColBackPos, 1200},  {ColBackLen, 960},  {ColBackErrPos, 1200}, {ColBackErrLen, 960},
            {ColTailLen, 720},   {ColTailPos, 720},  {ColBackData, 960},    {ColBackErrData, 960},
            {ColTailData, 2800}, {ColCmdLen, 480},   {ColCmdData, 2800}};
}

void applyWidths(GridModel &grid, const ColumnWidths &widths) {
    // Has to run after applyFormat(), which sets the width of each column in its format and would
    // overwrite these.
    for (const auto &[col, twips] : widths)
        grid.setColWidth(col, twips);
}
