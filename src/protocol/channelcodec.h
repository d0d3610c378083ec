#pragma once

#include "common/tables.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QTimer;
struct FrameTransport;

// Channel-parameter records, byte for byte. Integers are unsigned big-endian, floats
// IEEE-754 singles little-endian. An SMS text is a 16-bit big-endian byte count and a
// 48-byte area of UTF-16 big-endian code units, no terminator, the rest zero.
constexpr int kSmsAreaBytes = 48;
constexpr int kSmsMaxChars = kSmsAreaBytes / 2;

struct DiRecord {
    static constexpr int kSize = 126;
    static constexpr int kFilterTime = 0;   // 8-bit, seconds
    static constexpr int kHighCount = 1;    // 8-bit, 0 = high alarm off
    static constexpr int kHighInterval = 2; // 32-bit BE, seconds
    static constexpr int kHighText = 6;     // count (2) + area (48)
    static constexpr int kLowCount = 56;    // 8-bit
    static constexpr int kLowInterval = 57; // 32-bit BE
    static constexpr int kLowText = 61;     // count (2) + area (48)
    static constexpr int kLinkMask = 111;   // 8-bit OutputLinkMask
    static constexpr int kLinkFlag = 112;   // 8-bit, 1 = linked
    static constexpr int kPhoneMask = 113;  // 24-bit BE PhoneSelectionMask
    static constexpr int kReserved = 116;   // 10 bytes, sent as 0
};

struct AiRecord {
    static constexpr int kSize = 140;
    static constexpr int kFilterTime = 0;
    static constexpr int kHighCount = 1;
    static constexpr int kHighInterval = 2;
    static constexpr int kHighText = 6;
    static constexpr int kLowCount = 56;
    static constexpr int kLowInterval = 57;
    static constexpr int kLowText = 61;
    static constexpr int kRangeCode = 111;  // 8-bit input type
    static constexpr int kUploadBand = 112; // 8-bit, percent
    static constexpr int kPhoneMask = 113;  // 24-bit BE
    static constexpr int kActualMin = 116;  // float LE
    static constexpr int kActualMax = 120;
    static constexpr int kRangeMin = 124;
    static constexpr int kRangeMax = 128;
    static constexpr int kHighLimit = 132;
    static constexpr int kLowLimit = 136;
};

struct DoRecord {
    static constexpr int kSize = 105;
    static constexpr int kPowerOnMode = 0; // 8-bit
    static constexpr int kPulseTime = 1;   // 32-bit BE, seconds
    static constexpr int kHighCommand = 5; // count (2) + area (48)
    static constexpr int kLowCommand = 55; // count (2) + area (48)
};

struct AoRecord {
    static constexpr int kSize = 76;
    static constexpr int kPowerOnMode = 0; // 8-bit
    static constexpr int kPulseTime = 1;   // 32-bit BE
    static constexpr int kCommand = 5;     // count (2) + area (48)
    static constexpr int kRangeCode = 55;  // 8-bit output type
    static constexpr int kActualMin = 56;  // float LE
    static constexpr int kActualMax = 60;
    static constexpr int kRangeMin = 64;
    static constexpr int kRangeMax = 68;
    static constexpr int kDefaultValue = 72;
};

namespace ChannelCodec {

constexpr int kRecordLength[kChannelKinds] = {DiRecord::kSize, AiRecord::kSize, DoRecord::kSize,
                                              AoRecord::kSize};
constexpr int kChannelTimeoutMs = 5000;

// Sub-code of the kind on the wire: 2 DI, 3 AI, 1 DO, 4 AO.
std::uint8_t subCode(ChannelKind k);
// The kind of a channel sub-code (1..4), nullopt for any other.
std::optional<ChannelKind> kindOfSubCode(int subCode);
// "开关量输入", "模拟量输入", "开关量输出", "模拟量输出".
QString kindName(ChannelKind k);
// Header row of the kind's ChannelTable, column 0 (blank) included.
QStringList headerTexts(ChannelKind k);

enum class EncodeError {
    None,
    PortClosed,
    BadChannel,  // outside 1..256, or above 64 for AI and AO
    TextTooLong, // an SMS text above 24 characters (48 bytes)
    BadNumber,   // a number that does not fit its field
};

// Encodes row `row` of the kind's grid as its record (kRecordLength[k] bytes); nullopt
// when a cell does not fit its field (the error says why).
std::optional<QByteArray> encodeRow(ChannelKind k, const GridModel &grid, int row,
                                    EncodeError *error = nullptr);

// Writes the cells of a record into row `row` (columns 2..last; the row must exist).
// A field that does not convert leaves its own cell empty and the rest of the row is
// still written; returns false when some field did not convert or lay outside the
// record.
bool decodeRecord(ChannelKind k, const QByteArray &record, GridModel &grid, int row);

// ChParamWriteFrame of channel ch (index ch - 1).
QByteArray writeFrame(ChannelKind k, int ch, const QByteArray &record);

// Cell text of a single: at most 7 significant digits, '.' as the decimal point,
// exponent form "1E+20" for large or small values; empty when not finite.
QString singleToText(float value);

// SMS texts: editors hold LF line ends, the unit keeps CR LF.
QString toWireText(const QString &cellText);
QString fromWireText(const QString &wireText);

// Shows row r of the grid as the row being transferred: whole-row selection, light
// focus rectangle, highlight, current row r, selection from column 1 to the last.
void selectRowForTransfer(GridModel &grid, int r);

} // namespace ChannelCodec

// Sends channel ch of kind k from its row of the grid: 1 when the frame was sent, 0
// when not (port closed: connect dialog; bad channel or a cell that does not fit: nothing
// sent). Restarts timer1 (the write time-out) after sending.
int writeChParam(int ch, ChannelKind k, GridModel &grid, const FrameTransport &transport,
                 QTimer *timer1, ChannelCodec::EncodeError *error = nullptr);

// Decodes a received record into row r of the kind's grid: grows the grid to row r,
// selects it, writes "CH" r and the cells. Returns false when some field did not
// convert (its cell is left empty).
bool Grid1x_Update(GridModel &grid, ChannelKind k, int r, const QByteArray &record);

// Range column of the calibration tables from a received analog record; only on an
// AI/AO module (moduleType 2) and for channels that have a calibration row.
void GridAI_UpdateRange(GridModel &aiCalib, int moduleType, int ch, const QByteArray &record);
void GridAO_UpdateRange(GridModel &aoCalib, int moduleType, int ch, const QByteArray &record);
