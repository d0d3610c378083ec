#pragma once

#include "common/gridmodel.h"
#include "common/tables.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <Qt>

#include <cstdint>
#include <functional>

// One extension-device protocol template as the unit keeps it: 104 bytes, every
// field an unsigned byte or a run of bytes, back to back. The same bytes travel in
// the device write request, the device read reply and a devTab row.
struct DevRecord {
    static constexpr int kSize = 104;

    // Offsets of the fields (names as the devTab columns).
    static constexpr int pSflg = 0;        // byte marking a positive value; 0 none
    static constexpr int nSflg = 1;        // byte marking a negative value; 0 none
    static constexpr int valPoint = 2;     // decimals to insert, 0..4
    static constexpr int valType = 3;      // ComboValType
    static constexpr int valStart = 4;     // position of the value in the reply
    static constexpr int valBytes = 5;     // length of one channel's value
    static constexpr int valFormat = 6;    // ComboDataFormat; 1 and 3 are character formats
    static constexpr int byteSort = 7;     // ComboByteSort
    static constexpr int valHbit = 8;      // digital on value, high byte
    static constexpr int valHbit1 = 9;     // digital on value, low byte
    static constexpr int valLbit = 10;     // digital off value, high byte
    static constexpr int valLbit1 = 11;    // digital off value, low byte
    static constexpr int cmdXieyi = 12;    // 0 Modbus RTU, 1 DCON, 2 + s custom (s: check start)
    static constexpr int cmdCheck = 13;    // ComboCheck
    static constexpr int cmdCrcbytes = 14; // ComboCheckBytes
    static constexpr int cmdCrclen = 15;   // bytes covered by the check; 0 all
    static constexpr int devChNum = 16;    // channels of this kind on the device
    static constexpr int chFormat = 17;    // ComboChFormat
    static constexpr int chStart = 18;     // position of the channel number; 0 none
    static constexpr int chBytes = 19;     // bytes of the channel number; 0 none
    static constexpr int backPos = 20;     // position of the good-reply bytes
    static constexpr int backLen = 21;     // good-reply byte count, at most 8
    static constexpr int backErrPos = 22;  // position of the error-reply bytes
    static constexpr int backErrLen = 23;  // error-reply byte count, at most 8
    static constexpr int tailLen = 24;     // tail byte count, at most 8
    static constexpr int tailPos = 25;     // ComboTailPos
    static constexpr int devType = 26;     // ComboDevType
    static constexpr int devSn = 27;       // position in ComboDevName; 0 user-defined
    static constexpr int chChar = 28;      // 8 channel characters
    static constexpr int backData = 36;    // 8 good-reply bytes
    static constexpr int backErrData = 44; // 8 error-reply bytes
    static constexpr int tailData = 52;    // 8 tail bytes
    static constexpr int cmdLen = 60;      // command byte count, at most 40
    static constexpr int cmdType = 61;     // ComboDataRW
    static constexpr int devCode = 62;     // key of the user template in devTab; 0 none
    static constexpr int reserved = 63;    // always 0
    static constexpr int cmdData = 64;     // 40 command bytes

    static constexpr int kChCharLen = 8;
    static constexpr int kRunLen = 8; // backData, backErrData, tailData
    static constexpr int kCmdDataLen = 40;

    // Data formats 1 "16进制(ASCII码)" and 3 "10进制(ASCII码)" are character formats: the
    // grid shows such a record's bytes as characters where it can.
    static bool isCharFormat(std::uint8_t valFormat) { return valFormat == 1 || valFormat == 3; }
};

// The extension-device grid (MSGrid2); its columns are in common/tables.h.
namespace DeviceTable {

// Header texts of columns 0..36 (column 0 blank).
const QStringList &headerTexts();
// Alignment of a column's cells as the grid's format string gives it.
Qt::Alignment alignment(int col);
// Label of column 1 for a row: "DEV" followed by the slot number row - 1.
QString devNoLabel(int row);
// Item 0 of the device-model list: a user-defined device.
QString otherDeviceName();

} // namespace DeviceTable

// Cell forms: the text in which a DeviceTable cell holds a record field. The suffix
// ",A" marks a cell (or its first piece) that holds characters instead of hex pairs.
namespace DevCells {

// NumberCell: decimal text. ValToByte: rounded, modulo 256; bad or negative 0.
std::uint8_t numberCellToByte(const QString &text);
QString numberCell(std::uint8_t value);

// ListCell: exact item text; a text that is no item gives 0, an index beyond the
// list the empty text.
std::uint8_t listCellToByte(const QString &text, const QStringList &items);
QString listCell(const QStringList &items, int index);

// ByteCell: empty (0), HH, or one character followed by ",A".
std::uint8_t byteCellToByte(const QString &text);
QString byteCellHex(std::uint8_t b);  // HH, "00" for 0
QString byteCellChar(std::uint8_t b); // empty for 0, "c,A", else HH (also for the comma)

// ChCharCell: eight HH joined by ",", or eight characters joined by "," and ",A".
QByteArray chCharCellToBytes(const QString &text); // always 8 bytes
QString chCharCellHex(const QByteArray &chars8);
// Character form; falls back to the hex form when a byte cannot be a character.
QString chCharCellChar(const QByteArray &chars8);

// ByteStringCell: "HH HH " or text followed by ",A"; at most width bytes are kept,
// the rest of the field is 0.
QByteArray byteStringCellToBytes(const QString &text, int width);
QString byteStringCellHex(const QByteArray &run, int n);
// Characters when every byte of the run can be one (33..127, not the comma), else hex.
QString byteStringCellCharsOrHex(const QByteArray &run, int n);

// AttrCell: ComboDevType item, ",", ComboDataRW item.
void attrCellToBytes(const QString &text, std::uint8_t &devType, std::uint8_t &cmdType);
QString attrCell(std::uint8_t devType, std::uint8_t cmdType);

// ProtocolCell: ComboXieYi item; "自定义" alone or followed by "," and the check start.
std::uint8_t protocolCellToByte(const QString &text);
QString protocolCell(std::uint8_t cmdXieyi, std::uint8_t cmdCheck);

// Column 36: the rounded number when it lies in 0..255, else 0.
std::uint8_t devCodeCellToByte(const QString &text);

} // namespace DevCells

// Encodes columns 2..36 of DeviceTable row `row` into a fresh 104-byte record.
// comboDevName is the device-model list ("其它设备" and the devName rows). Never
// fails: a cell that cannot be converted leaves its field 0.
QByteArray Grid2xToBytes(const GridModel &grid, int row, const QStringList &comboDevName);

// Name of the user template with a devCode; empty when there is none.
using UserDevNameLookup = std::function<QString(int devCode)>;

// Writes a received record into DeviceTable row `row` (1..16, slot row - 1): grows the
// table when needed, selects the row as a whole and writes columns 1..36. Column 0 is
// left alone. A record shorter than 104 bytes reads as zeros past its end.
void Grid2x_Update(GridModel &grid, int row, const QByteArray &record,
                   const QStringList &comboDevName, const UserDevNameLookup &getUserDevName = {});
