/*
 * Changes the rows of a channel table and keeps the highlight in step with them. Row 0 holds the
 * titles, so rows() is one more than the number of channels, and the limit and emptiness tests
 * count on that. Adding and picking first enlarge the table, then label and fill the new rows
 * through AddRowFunc.
 */
#include "mainwin/channelrows.h"

#include "common/bytes.h"
#include "common/msgbox.h"
#include "protocol/channelcodec.h"

namespace ChannelRows {

void AddRowFunc(GridModel &grid, ChannelKind k, int sR, int eR, const FillRow &fill) {
    for (int r = sR; r <= eR; ++r) {
        grid.setText(r, 1, QStringLiteral("CH") + QString::number(r));
        if (fill)
            fill(k, r);
    }
}

void highlightRow(GridModel &grid, int r) {
    ChannelCodec::selectRowForTransfer(grid, r);
}

void clearHighlight(GridModel &grid) {
    grid.setFocusRect(false);
    grid.setHighlight(false);
}

int addRow(GridModel &grid, ChannelKind k, const FillRow &fill) {
    const int limit = kMaxChannels[k];
    // With a limit of 32 the table is full at 33 rows; at 32 rows, channel 32 can still be added.
    if (grid.rows() > limit) {
        showMessage(QStringLiteral("通道数量已经最大了，范围 1－") + QString::number(limit),
                    QStringLiteral("提示"), MsgButtons::Ok, MsgIcon::Information);
        return 0;
    }
    const int r = grid.rows();
    grid.setRows(r + 1);
    AddRowFunc(grid, k, r, r, fill);
    highlightRow(grid, r);
    return r;
}

int removeLastRow(GridModel &grid) {
    if (grid.rows() >= 2)
        grid.setRows(grid.rows() - 1);
    const int last = grid.rows() - 1;
    if (last < 1) {
        clearHighlight(grid);
        return 0;
    }
    highlightRow(grid, last);
    return last;
}

void channelPick(GridModel &grid, ChannelKind k, int entry, const FillRow &fill) {
    if (entry < 0)
        return;
    const int ch = entry + 1;
    // Entry 4 means channel 5: a table of 3 rows grows to 6, and rows 3 to 5 all get the same
    // editor texts.
    if (ch >= grid.rows()) {
        const int first = grid.rows();
        grid.setRows(ch + 1);
        AddRowFunc(grid, k, first, ch, fill);
    }
    if (grid.rows() < 2)
        clearHighlight(grid);
    else
        highlightRow(grid, ch);
}

int typedChannelEntry(const QString &text, int entries) {
    // The prefix must be in capitals. "CH7" and "7" both give entry 6, provided the list has at
    // least 7 entries.
    const QString number = text.startsWith(QLatin1String("CH")) ? text.mid(2) : text;
    const std::optional<std::int32_t> n = TextToLong(number);
    if (!n || *n < 1 || *n > entries)
        return -1;
    return *n - 1;
}

} // namespace ChannelRows
