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
constexpr int kDeviceCols = 37;
constexpr int kMaxDevices = 16;
constexpr int kPhoneCols = 3;
constexpr int kMaxPhones = 20;
constexpr int kAiCalibRows = 9; // header row and analog inputs 1..8
constexpr int kAiCalibCols = 5;
constexpr int kAoCalibRows = 3; // header row and analog outputs 1..2
constexpr int kAoCalibCols = 4;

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
          device(new GridModel(kDeviceCols, 1, this)), phone(new GridModel(kPhoneCols, 1, this)),
          aiCalib(new GridModel(kAiCalibCols, kAiCalibRows, this)),
          aoCalib(new GridModel(kAoCalibCols, kAoCalibRows, this)) {}

    std::array<GridModel *, kChannelKinds> channel; // MSGrid1(0..3): ChannelTable
    GridModel *device;                              // MSGrid2: DeviceTable
    GridModel *phone;                               // GridPhoneTab: PhoneTable
    GridModel *aiCalib;                             // MSGridAI: AiCalibTable
    GridModel *aoCalib;                             // MSGridAO: AoCalibTable
};
