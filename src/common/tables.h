#pragma once

#include "common/gridmodel.h"

#include <QObject>

#include <array>

// Channel kinds as the user interface indexes them; on the wire they are the
// sub-codes 2, 3, 1 and 4.
enum ChannelKind { KindDI = 0, KindAI = 1, KindDO = 2, KindAO = 3 };
constexpr int kChannelKinds = 4;

// Column counts of the grids, the fixed column 0 included.
constexpr int kChannelCols[kChannelKinds] = {11, 18, 6, 11};
constexpr int kMaxChannels[kChannelKinds] = {256, 64, 256, 64};
constexpr int kMaxDevices = 16;
constexpr int kPhoneCols = 3;
constexpr int kMaxPhones = 20;
constexpr int kAiCalibRows = 9; // header row and analog inputs 1..8
constexpr int kAiCalibCols = 5;
constexpr int kAoCalibRows = 3; // header row and analog outputs 1..2
constexpr int kAoCalibCols = 4;

// The extension-device grid (MSGrid2): row 0 header, row r holds device slot r - 1. A
// column holds one field of the device record (DevRecord) in the cell form named.
namespace DeviceTable {

enum Column {
    ColMark = 0,    // "*" while a new row is unfinished
    ColDevNo,       // "DEV" and the slot number; not encoded
    ColDevName,     // devSn, ListCell against ComboDevName
    ColAttr,        // devType and cmdType, AttrCell
    ColDevChNum,    // devChNum
    ColPSflg,       // pSflg, ByteCell
    ColNSflg,       // nSflg, ByteCell
    ColValPoint,    // valPoint, first character only
    ColValType,     // ComboValType
    ColValStart,    // valStart
    ColValBytes,    // valBytes
    ColValFormat,   // ComboDataFormat
    ColByteSort,    // ComboByteSort
    ColValHbit,     // ByteCell
    ColValHbit1,    // ByteCell
    ColValLbit,     // ByteCell
    ColValLbit1,    // ByteCell
    ColXieYi,       // ProtocolCell
    ColCheck,       // ComboCheck
    ColCheckBytes,  // ComboCheckBytes
    ColCrcLen,      // cmdCrclen
    ColChFormat,    // ComboChFormat
    ColChStart,     // chStart
    ColChBytes,     // chBytes
    ColChChar,      // ChCharCell
    ColBackPos,     // backPos
    ColBackLen,     // backLen
    ColBackErrPos,  // backErrPos
    ColBackErrLen,  // backErrLen
    ColTailLen,     // tailLen
    ColTailPos,     // ComboTailPos
    ColBackData,    // ByteStringCell, 8 bytes
    ColBackErrData, // ByteStringCell, 8 bytes
    ColTailData,    // ByteStringCell, 8 bytes
    ColCmdLen,      // cmdLen
    ColCmdData,     // ByteStringCell, 40 bytes
    ColDevCode,     // devCode in decimal
    ColumnCount
};
static_assert(ColumnCount == 37);

} // namespace DeviceTable

// The tool's data model: every channel, device, phone number and calibration value
// shown or sent is the text of a cell in one of these grids. Owned by the main window
// for the whole run; codecs and handlers get a reference.
class Tables : public QObject {
    Q_OBJECT
public:
    explicit Tables(QObject *parent = nullptr)
        : QObject(parent), channel{new GridModel(kChannelCols[0], 1, this),
                                   new GridModel(kChannelCols[1], 1, this),
                                   new GridModel(kChannelCols[2], 1, this),
                                   new GridModel(kChannelCols[3], 1, this)},
          device(new GridModel(DeviceTable::ColumnCount, 1, this)),
          phone(new GridModel(kPhoneCols, 1, this)),
          aiCalib(new GridModel(kAiCalibCols, kAiCalibRows, this)),
          aoCalib(new GridModel(kAoCalibCols, kAoCalibRows, this)) {}

    std::array<GridModel *, kChannelKinds> channel; // MSGrid1(0..3): ChannelTable
    GridModel *device;                              // MSGrid2: DeviceTable
    GridModel *phone;                               // GridPhoneTab: PhoneTable
    GridModel *aiCalib;                             // MSGridAI: AiCalibTable
    GridModel *aoCalib;                             // MSGridAO: AoCalibTable
};
