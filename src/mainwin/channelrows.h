#pragma once

#include "common/tables.h"

#include <QString>

#include <functional>

// Row handling of a ChannelTable apart from any widget: channels are held without gaps
// (row r is channel r), rows are appended and removed only at the end.
namespace ChannelRows {

// Fills columns 2.. of a row from the page's editors.
using FillRow = std::function<void(ChannelKind, int row)>;

// AddRowFunc: rows sR..eR (they must exist) get "CH" r in column 1 and the editors'
// texts in the further columns; the recipient and link columns stay empty.
void AddRowFunc(GridModel &grid, ChannelKind k, int sR, int eR, const FillRow &fill);

// Whole-row highlight of row r, and no highlight at all.
void highlightRow(GridModel &grid, int r);
void clearHighlight(GridModel &grid);

// Appends one channel filled from the editors and highlights it. At the kind's limit it
// shows "通道数量已经最大了，范围 1－" and the limit, and adds nothing. Returns the new
// row, or 0 when none was added.
int addRow(GridModel &grid, ChannelKind k, const FillRow &fill);

// Cuts the last channel; returns the new last row (0 when no channel is left, the
// highlight then off). Nothing happens on an empty table.
int removeLastRow(GridModel &grid);

// Channel pick of list entry e (channel e + 1): the missing rows up to it are appended
// from the editors, then its row is highlighted.
void channelPick(GridModel &grid, ChannelKind k, int entry, const FillRow &fill);

// The list entry a typed picker text selects: "CH" and a number, or a number alone
// (leading-number and rounding rules); -1 when it lies outside 1..entries.
int typedChannelEntry(const QString &text, int entries);

} // namespace ChannelRows
