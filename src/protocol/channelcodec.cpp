/*
 * Converts between a row of a channel table and the fixed-length binary record that holds one
 * channel's parameters. A field list per channel kind gives each column's type and byte offset,
 * and encoding and decoding both walk that list, so a layout change there reaches both directions.
 * writeChParam checks the port and channel, encodes the row, sends it and starts the reply timer;
 * Grid1x_Update goes the other way, from a record to a row. Channels count from 1 in the tables
 * and from 0 on the wire. The last two functions copy just the range code into the calibration
 * tables.
 */
#include "protocol/channelcodec.h"

#include "common/bytes.h"
#include "common/codelists.h"
#include "common/timers.h"
#include "protocol/frametransport.h"
#include "protocol/recordframe.h"

#include <QTimer>

#include <cmath>
#include <cstring>
#include <vector>

namespace ChannelCodec {

namespace {

// The type fixes both the byte count and the conversion. A new type needs a case in fieldSize,
// encodeField and decodeField, which otherwise fall through to their final returns.
enum class FieldType {
    Byte,       // 8-bit number
    LongBE,     // 32-bit big-endian number
    SingleLE,   // IEEE-754 single, little-endian
    Sms,        // 16-bit count + 48-byte UTF-16 BE area
    List,       // 8-bit index into a code list
    PhoneMask,  // 24-bit big-endian PhoneSelectionMask
    OutputLink, // OutputLinkMask byte, then the link flag byte
};

// Ties a table column to a place in the record. The list function is set for FieldType::List
// alone; the other types do not call it.
struct Field {
    int column;
    FieldType type;
    int offset;
    const QStringList &(*list)() = nullptr;
};

// One table per kind, in column order: where each cell lives in the record.
const std::vector<Field> &fields(ChannelKind k) {
    // Column 1 is absent from these lists because it holds the channel label, which Grid1x_Update
    // writes and no field carries.
    static const std::vector<Field> di = {
        {2, FieldType::Byte, DiRecord::kFilterTime},
        {3, FieldType::Byte, DiRecord::kHighCount},
        {4, FieldType::LongBE, DiRecord::kHighInterval},
        {5, FieldType::Sms, DiRecord::kHighText},
        {6, FieldType::Byte, DiRecord::kLowCount},
        {7, FieldType::LongBE, DiRecord::kLowInterval},
        {8, FieldType::Sms, DiRecord::kLowText},
        {9, FieldType::PhoneMask, DiRecord::kPhoneMask},
        {10, FieldType::OutputLink, DiRecord::kLinkMask},
    };
    // Each column number must match the index of its heading in headerTexts, or values would
    // appear under the wrong title.
    static const std::vector<Field> ai = {
        {2, FieldType::Byte, AiRecord::kFilterTime},
        {3, FieldType::List, AiRecord::kRangeCode, &CodeLists::ainType},
        {4, FieldType::Byte, AiRecord::kUploadBand},
        {5, FieldType::SingleLE, AiRecord::kActualMin},
        {6, FieldType::SingleLE, AiRecord::kActualMax},
        {7, FieldType::SingleLE, AiRecord::kRangeMin},
        {8, FieldType::SingleLE, AiRecord::kRangeMax},
        {9, FieldType::Byte, AiRecord::kHighCount},
        {10, FieldType::LongBE, AiRecord::kHighInterval},
        {11, FieldType::SingleLE, AiRecord::kHighLimit},
        {12, FieldType::Sms, AiRecord::kHighText},
        {13, FieldType::Byte, AiRecord::kLowCount},
        {14, FieldType::LongBE, AiRecord::kLowInterval},
        {15, FieldType::SingleLE, AiRecord::kLowLimit},
        {16, FieldType::Sms, AiRecord::kLowText},
        {17, FieldType::PhoneMask, AiRecord::kPhoneMask},
    };
    static const std::vector<Field> dout = {
        {2, FieldType::List, DoRecord::kPowerOnMode, &CodeLists::koutMode},
        {3, FieldType::LongBE, DoRecord::kPulseTime},
        {4, FieldType::Sms, DoRecord::kHighCommand},
        {5, FieldType::Sms, DoRecord::kLowCommand},
    };
    static const std::vector<Field> ao = {
        {2, FieldType::List, AoRecord::kPowerOnMode, &CodeLists::aoutMode},
        {3, FieldType::List, AoRecord::kRangeCode, &CodeLists::aoutType},
        {4, FieldType::SingleLE, AoRecord::kActualMin},
        {5, FieldType::SingleLE, AoRecord::kActualMax},
        {6, FieldType::SingleLE, AoRecord::kRangeMin},
        {7, FieldType::SingleLE, AoRecord::kRangeMax},
        {8, FieldType::SingleLE, AoRecord::kDefaultValue},
        {9, FieldType::LongBE, AoRecord::kPulseTime},
        {10, FieldType::Sms, AoRecord::kCommand},
    };
    // KindAO leaves the switch to reach the final return, so even a value outside the enum yields
    // a table instead of running off the end of the function.
    switch (k) {
    case KindDI:
        return di;
    case KindAI:
        return ai;
    case KindDO:
        return dout;
    case KindAO:
        break;
    }
    return ao;
}

// Bytes a field occupies in the record.
int fieldSize(FieldType t) {
    switch (t) {
    case FieldType::Byte:
    case FieldType::List:
        return 1;
    case FieldType::OutputLink:
        return 2;
    case FieldType::PhoneMask:
        return 3;
    case FieldType::LongBE:
    case FieldType::SingleLE:
        return 4;
    case FieldType::Sms:
        // The area has a fixed size, so the field takes 2 + 48 = 50 bytes however short the text
        // is.
        return 2 + kSmsAreaBytes;
    }
    return 1;
}

// Plain char may be signed. The cast makes 0xFF read as 255 rather than -1, which the shifts and
// sums in decodeField rely on.
std::uint8_t at(const QByteArray &a, int p) {
    return std::uint8_t(a[p]);
}

// --- encoding ----------------------------------------------------------------------

bool encodeField(const Field &f, const QString &text, QByteArray &rec, EncodeError *error) {
    // Values are stored in place at fixed offsets, so rec must already have the record's full
    // length. After a false return it may be partly filled, and encodeRow drops it.
    const int p = f.offset;
    switch (f.type) {
    case FieldType::Byte:
        rec[p] = char(ValToByte(text));
        return true;
    case FieldType::LongBE:
        // Negative or out-of-range numbers store nothing: the field goes out as 0.
        PutLongBE(text, rec, p);
        return true;
    case FieldType::SingleLE:
        // A number that cannot be stored rejects the whole row, unlike a LongBE field, which lets
        // the row go out with 0.
        if (PutSingle(text, rec, p))
            return true;
        *error = EncodeError::BadNumber;
        return false;
    case FieldType::List:
        // The mask cuts the index to one byte, so an index of -1 would go out as 255.
        rec[p] = char(ComboIndexOf(f.list(), text) & 0xFF);
        return true;
    case FieldType::Sms: {
        // The length is checked after line breaks are converted, because each lone LF takes two
        // characters on the wire: 20 characters including two such breaks count as 22.
        const QString wire = toWireText(text);
        if (wire.size() > kSmsMaxChars) {
            *error = EncodeError::TextTooLong;
            return false;
        }
        // The text starts after the two count bytes. The returned count is in bytes, two per
        // UTF-16 unit, which is why it is compared with the area size and not with the character
        // limit.
        const std::optional<int> count = StrToUcs2BE(rec, wire, p + 2);
        if (!count || *count > kSmsAreaBytes) {
            *error = EncodeError::TextTooLong;
            return false;
        }
        rec[p] = 0; // the count's high byte is always 0
        rec[p + 1] = char(*count);
        return true;
    }
    case FieldType::PhoneMask: {
        const std::optional<std::int32_t> v = TextToLong(text);
        if (!v || *v < 0) {
            *error = EncodeError::BadNumber;
            return false;
        }
        // 65793 is 0x010101 and is stored as 01 01 01. Higher bits are dropped without an error,
        // so 16777217 is stored as 1.
        const std::uint32_t m = std::uint32_t(*v) & 0xFFFFFF; // low 24 bits, high first
        rec[p] = char(m >> 16);
        rec[p + 1] = char((m >> 8) & 0xFF);
        rec[p + 2] = char(m & 0xFF);
        return true;
    }
    case FieldType::OutputLink: {
        // The first character alone decides the link flag, and the mask is parsed separately.
        // "是,5" gives mask 5 and flag 1; "是" gives mask 0 and flag 1.
        const bool linked = text.startsWith(QStringLiteral("是"));
        std::int32_t mask = 0;
        // A mask is read only if something follows the comma, so "是," counts as linked with mask 0
        // rather than as a bad number.
        if (text.size() > 2 && text[1] == QLatin1Char(',')) {
            const std::optional<std::int32_t> v = TextToLong(text.mid(2));
            if (!v || *v < 0) {
                *error = EncodeError::BadNumber;
                return false;
            }
            // Reduces the mask to one byte: 260 is stored as 4.
            mask = *v % 256;
        }
        rec[p] = char(mask);               // OutputLinkMask
        rec[p + 1] = char(linked ? 1 : 0); // link flag
        return true;
    }
    }
    return false;
}

// --- decoding ----------------------------------------------------------------------

// The cell text of a field; nullopt when the cell is not to be written (an SMS text
// with count 0). An unconvertible value gives the empty text and clears *ok.
std::optional<QString> decodeField(const Field &f, const QByteArray &rec, bool *ok) {
    // The caller must have checked that the whole field lies inside rec. *ok is only ever cleared
    // here, so one flag can collect failures over all fields of a record.
    const int p = f.offset;
    switch (f.type) {
    case FieldType::Byte:
        return QString::number(at(rec, p));
    case FieldType::List:
        return ComboItemText(f.list(), at(rec, p));
    case FieldType::LongBE: {
        const std::optional<std::int32_t> v = GetLongBE(rec, p);
        if (!v) {
            *ok = false;
            return QString();
        }
        return QString::number(*v);
    }
    case FieldType::SingleLE: {
        // Each byte is widened to 32 bits before shifting, so a top byte of 0x80 or more does not
        // shift into the sign bit of an int. 00 00 20 41 becomes 0x41200000, which is 10.
        const std::uint32_t bits =
            std::uint32_t(at(rec, p)) | (std::uint32_t(at(rec, p + 1)) << 8) |
            (std::uint32_t(at(rec, p + 2)) << 16) | (std::uint32_t(at(rec, p + 3)) << 24);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        // singleToText returns an empty text for infinity and NaN, so the cell is blanked as well
        // as reported through *ok.
        if (!std::isfinite(v))
            *ok = false;
        return singleToText(v);
    }
    case FieldType::Sms: {
        // Only the count's low byte counts; 0 leaves the cell as it is.
        const int count = at(rec, p + 1);
        if (count == 0)
            return std::nullopt;
        // A larger count would read past this field's area, so the cell is emptied instead; *ok is
        // not cleared for this case.
        if (count > kSmsAreaBytes)
            return QString();
        const std::optional<QString> s = Ucs2BEToStr(rec, p + 2, count);
        if (!s) {
            *ok = false;
            return QString();
        }
        return fromWireText(*s);
    }
    case FieldType::PhoneMask:
        // High byte first, the reverse of the encoder: 01 00 02 gives 65536 + 0 + 2 = 65538.
        return QString::number(at(rec, p) * 65536 + at(rec, p + 1) * 256 + at(rec, p + 2));
    case FieldType::OutputLink: {
        const int mask = at(rec, p);
        // The flag must be exactly 1 for the link to show. Otherwise the mask is ignored, so a row
        // sent with "否,5" comes back as an empty cell.
        if (at(rec, p + 1) != 1)
            return QString();
        // A zero mask is shown without a number, and that text encodes back to the same two bytes,
        // 00 01.
        return mask != 0 ? QStringLiteral("是,") + QString::number(mask) : QStringLiteral("是");
    }
    }
    return QString();
}

} // namespace

std::uint8_t subCode(ChannelKind k) {
    // The array is indexed by the enum value, so its order must follow ChannelKind.
    static constexpr std::uint8_t codes[kChannelKinds] = {
        RecordFrame::kDiParam, RecordFrame::kAiParam, RecordFrame::kDoParam, RecordFrame::kAoParam};
    return codes[k];
}

std::optional<ChannelKind> kindOfSubCode(int code) {
    // The inverse of subCode. A code that belongs to no channel table gives nullopt, so callers
    // can tell such records apart.
    switch (code) {
    case RecordFrame::kDoParam:
        return KindDO;
    case RecordFrame::kDiParam:
        return KindDI;
    case RecordFrame::kAiParam:
        return KindAI;
    case RecordFrame::kAoParam:
        return KindAO;
    default:
        return std::nullopt;
    }
}

QString kindName(ChannelKind k) {
    switch (k) {
    case KindDI:
        return QStringLiteral("开关量输入");
    case KindAI:
        return QStringLiteral("模拟量输入");
    case KindDO:
        return QStringLiteral("开关量输出");
    case KindAO:
        break;
    }
    return QStringLiteral("模拟量输出");
}

QStringList headerTexts(ChannelKind k) {
    // A text's index is its column number; the empty first entry stands for column 0.
    switch (k) {
    case KindDI:
        return {QString(),
                QStringLiteral("通道"),
                QStringLiteral("滤波时间"),
                QStringLiteral("高报警次数"),
                QStringLiteral("高报警间隔"),
                QStringLiteral("高报警内容"),
                QStringLiteral("低报警次数"),
                QStringLiteral("低报警间隔"),
                QStringLiteral("低报警内容"),
                QStringLiteral("号码表选择"),
                QStringLiteral("关联输出")};
    case KindAI:
        return {QString(),
                QStringLiteral("通道"),
                QStringLiteral("滤波时间"),
                QStringLiteral("输入类型"),
                QStringLiteral("变化上传范围"),
                QStringLiteral("实际最小值"),
                QStringLiteral("实际最大值"),
                QStringLiteral("量程最小值"),
                QStringLiteral("量程最大值"),
                QStringLiteral("高报警次数"),
                QStringLiteral("高报警间隔"),
                QStringLiteral("高报警阈值"),
                QStringLiteral("高报警内容"),
                QStringLiteral("低报警次数"),
                QStringLiteral("低报警间隔"),
                QStringLiteral("低报警阈值"),
                QStringLiteral("低报警内容"),
                QStringLiteral("号码表选择")};
    case KindDO:
        return {QString(),
                QStringLiteral("通道"),
                QStringLiteral("上电保持"),
                QStringLiteral("脉冲时间"),
                QStringLiteral("指令控制高内容"),
                QStringLiteral("指令控制低内容")};
    case KindAO:
        break;
    }
    return {QString(),
            QStringLiteral("通道"),
            QStringLiteral("上电保持"),
            QStringLiteral("输出类型"),
            QStringLiteral("实际最小值"),
            QStringLiteral("实际最大值"),
            QStringLiteral("量程最小值"),
            QStringLiteral("量程最大值"),
            QStringLiteral("上电默认值"),
            QStringLiteral("脉冲时间"),
            QStringLiteral("短信指令内容")};
}

std::optional<QByteArray> encodeRow(ChannelKind k, const GridModel &grid, int row,
                                    EncodeError *error) {
    EncodeError dummy = EncodeError::None;
    // encodeField writes through its error pointer without testing it, so a null argument is
    // replaced by a local that is thrown away.
    EncodeError *err = error ? error : &dummy;
    *err = EncodeError::None;
    QByteArray rec(kRecordLength[k], '\0'); // bytes no column fills go out as 0
    for (const Field &f : fields(k)) {
        // Stops at the first cell that fails. The fields are in column order, so the error belongs
        // to the leftmost bad cell, and no partial record is returned.
        if (!encodeField(f, grid.text(row, f.column), rec, err))
            return std::nullopt;
    }
    return rec;
}

bool decodeRecord(ChannelKind k, const QByteArray &record, GridModel &grid, int row) {
    bool ok = true;
    for (const Field &f : fields(k)) {
        // The test covers the field's full size, so decodeField never reads past the end. Unlike
        // encoding, a failure does not stop the loop: fields that do fit are still shown, and
        // false reports the incomplete result.
        if (f.offset + fieldSize(f.type) > record.size()) {
            ok = false; // a short record: the field's bytes are not there
            continue;
        }
        if (const std::optional<QString> text = decodeField(f, record, &ok))
            grid.setText(row, f.column, *text);
    }
    return ok;
}

QByteArray writeFrame(ChannelKind k, int ch, const QByteArray &record) {
    // Turns the 1-based channel into the wire index: channel 1 goes out as 0 and channel 256 as
    // 255, the largest value a byte can hold.
    return RecordFrame::writeRequest(subCode(k), std::uint8_t(ch - 1), record);
}

QString singleToText(float value) {
    if (!std::isfinite(value))
        return QString();
    // Seven significant digits hide the noise of widening a single: 0.1f becomes 0.10000000149 as
    // a double but shows as 0.1. Large values switch to an exponent, so 12345678 shows as
    // 1.234568E+07.
    return QString::number(double(value), 'G', 7);
}

QString toWireText(const QString &cellText) {
    QString s = cellText;
    // Existing CR LF pairs are reduced first; otherwise the next step would turn them into CR CR
    // LF.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s;
}

QString fromWireText(const QString &wireText) {
    // Cells use LF alone, so a text typed with CR LF comes back with LF after a round trip. A CR
    // without an LF stays as it is.
    QString s = wireText;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

// Makes r the current row and spans the selection from column 1 to the last column, so the user
// sees which channel is being transferred. The previous selection is not restored.
void selectRowForTransfer(GridModel &grid, int r) {
    grid.setSelectionMode(GridModel::SelectionMode::ByRow);
    grid.setFocusRect(true); // light focus rectangle
    grid.setHighlight(true);
    grid.setRow(r);
    grid.setCol(1);
    grid.setRowSel(r);
    grid.setColSel(grid.cols() - 1);
}

} // namespace ChannelCodec

// Returns 1 once the frame has been handed to the transport, and 0 with the reason in *error
// otherwise. It does not wait for the device's reply.
int writeChParam(int ch, ChannelKind k, GridModel &grid, const FrameTransport &transport,
                 QTimer *timer1, ChannelCodec::EncodeError *error) {
    using ChannelCodec::EncodeError;
    EncodeError dummy = EncodeError::None;
    EncodeError *err = error ? error : &dummy;
    *err = EncodeError::None;
    // Tested first, so a closed port leaves the table's selection untouched.
    if (!transport.requireOpen()) {
        *err = EncodeError::PortClosed;
        return 0;
    }
    if (ch < 1 || ch > 256) {
        *err = EncodeError::BadChannel;
        return 0;
    }
    ChannelCodec::selectRowForTransfer(grid, ch);
    // The kind's own limit is tested only after the row is selected, so a channel between that
    // limit and 256 moves the selection before it is refused.
    if (ch > kMaxChannels[k]) {
        *err = EncodeError::BadChannel;
        return 0;
    }
    // The 1-based channel doubles as the row number, since row 0 holds no channel.
    const std::optional<QByteArray> rec = ChannelCodec::encodeRow(k, grid, ch, err);
    if (!rec)
        return 0;
    transport.send(ChannelCodec::writeFrame(k, ch, *rec));
    // Started after the send, so the time-out runs from this frame; the refusals above leave the
    // timer alone.
    restartTimer(timer1, ChannelCodec::kChannelTimeoutMs);
    return 1;
}

bool Grid1x_Update(GridModel &grid, ChannelKind k, int r, const QByteArray &record) {
    if (r < 1)
        return false;
    // The row count includes row 0, so showing channel 5 needs 6 rows. The table grows before the
    // row is selected and written, and it never shrinks here.
    if (r >= grid.rows())
        grid.setRows(r + 1);
    ChannelCodec::selectRowForTransfer(grid, r);
    grid.setText(r, 1, QStringLiteral("CH") + QString::number(r));
    return ChannelCodec::decodeRecord(k, record, grid, r);
}

namespace {

// rangeOfCell and aoFullCal compare these texts exactly, so a changed spelling here would alter
// the range that is sent and make the AO full calibration refuse the row.
QString rangeName(int code) {
    switch (code) {
    case 0:
        return QStringLiteral("其它");
    case 1:
        return QStringLiteral("20mA");
    case 2:
        return QStringLiteral("10V");
    default:
        return QString();
    }
}

constexpr int kAnalogModule = 2;
// Must stay equal to Calib::kRangeCol, the column from which the calibration commands read the
// range.
constexpr int kRangeColumn = 1;

} // namespace

void GridAI_UpdateRange(GridModel &aiCalib, int moduleType, int ch, const QByteArray &record) {
    // ch is the 1-based row here. Unlike Grid1x_Update, a channel beyond the table is ignored and
    // adds no row. Reading offset n needs n + 1 bytes, hence the <= in the size test.
    if (moduleType != kAnalogModule || ch < 1 || ch >= aiCalib.rows() ||
        record.size() <= AiRecord::kRangeCode)
        return;
    const int code = std::uint8_t(record[AiRecord::kRangeCode]);
    if (code <= 10) // codes 3..10 show nothing, 11 and above leave the cell alone
        aiCalib.setText(ch, kRangeColumn, rangeName(code));
}

void GridAO_UpdateRange(GridModel &aoCalib, int moduleType, int ch, const QByteArray &record) {
    if (moduleType != kAnalogModule || ch < 1 || ch >= aoCalib.rows() ||
        record.size() <= AoRecord::kRangeCode)
        return;
    const int code = std::uint8_t(record[AoRecord::kRangeCode]);
    // Unlike the AI table, every code above 2 rewrites the cell as "其它". aoFullCal then asks for a
    // range, while aoSetRange would send that text as the voltage range.
    aoCalib.setText(ch, kRangeColumn, code <= 2 ? rangeName(code) : QStringLiteral("其它"));
}
