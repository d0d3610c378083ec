#pragma once

#include "common/gridmodel.h"
#include "common/tables.h"
#include "protocol/frametransport.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class Exchange;

// The analog calibration of a unit's I/O module (8 inputs, 2 outputs): the request
// frames, and the commands behind the calibration buttons, which work on the current
// row of AiCalibTable or AoCalibTable. None of these requests has a time-out; replies
// are handled by the reply handler and the dispatcher. Widget-free.

namespace Calib {

// Columns of the calibration tables.
constexpr int kRangeCol = 1;    // "输入量程" / "输出量程"
constexpr int kValueCol = 2;    // AI "DTU采集值" (the module's value), AO "DTU输出值"
constexpr int kMeasuredCol = 3; // "实测值", typed or from the reference module

// RangeCode on the wire.
enum class RangeCode : std::uint8_t { Other = 0, Current20mA = 1, Voltage10V = 2 };

// The range of a range cell: exactly "20mA" is the current range, anything else
// ("10V", "其它", other text) goes out as the voltage range.
RangeCode rangeOfCell(const QString &cellText);

// StatusReadFrame with SubCode AiValues: 68 82 00 01 03, CRC. 7 bytes.
QByteArray AiValuesRequest();
// AoWriteFrame: 68 86 00 0A 10 ch, the output value as an IEEE-754 double little-endian,
// CRC. 16 bytes. ch is the output index (0..1).
QByteArray AoWriteFrame(int ch, double value);
// RangeSetFrame: 68 8B 00 03 sub ch range, CRC (9 bytes); sub is AiRange or AoRange.
QByteArray RangeSetFrame(bool output, int ch, RangeCode range);
// CalibrationFrame: 68 8B 00 06 sub ch, the measured value as an IEEE-754 single
// little-endian, CRC (12 bytes); sub is AiZeroCal, AiFullCal, AoZeroCal or AoFullCal.
enum class CalKind : std::uint8_t { AiZero = 0x0A, AiFull = 0x0B, AoZero = 0x0C, AoFull = 0x0D };
QByteArray CalibrationFrame(CalKind kind, int ch, float measured);
// DconRequest: "#00" and CR, the analog read of the reference module at address 00.
// The only request that ends in CR; no check value.
QByteArray DconRequest();

// A cell's number as it goes into a field: the leading number of the text (0 when there
// is none) rounded to a single or a double; nullopt when it does not fit the field.
std::optional<float> cellSingle(const QString &text);
std::optional<double> cellDouble(const QString &text);

// Texts of the calibration messages (information icon, title "提示").
QString titleText();       // "提示"
QString noMeasuredText();  // "请设置实测值"
QString noOutputText();    // "请设置输出值"
QString zeroNotZeroText(); // "输出值不为 0" CR LF "确定继续进行零校准吗？"
QString fullScaleText(int fullScale); // "输出值必须为满量程值 20" / "... 10"
QString noRangeText();                // "请选择通道量程"

} // namespace Calib

// The calibration buttons' commands. Every command tests the port first: with the port
// closed it asks for the connect dialog and changes nothing. Then it checks its input
// (a refusal shows its message and sends nothing), and sends one request in one piece.
// A value that does not fit its field ends the command silently, as a run-time error
// ends a button. Each returns true when it sent its request.
class CalibrationCommands {
public:
    CalibrationCommands(GridModel *aiCalib, GridModel *aoCalib,
                        FrameTransport transport = FrameTransport());

    void setTransport(FrameTransport transport) { m_transport = std::move(transport); }
    const FrameTransport &transport() const { return m_transport; }
    // The one exchange with the unit: "读采集值", "写输出" and "读实际值" each are one,
    // ended by their reply or 5 s without one; the range and calibration requests, whose
    // replies are not read, are refused while another exchange runs.
    void setExchange(Exchange *exchange) { m_exchange = exchange; }

    // Seams to the channel tables: whether the write toggle of kind k reads "停止", and
    // the Click of the read toggle CmdReadCh k.
    std::function<bool(ChannelKind)> channelWriteRunning;
    std::function<void(ChannelKind)> clickReadCh;

    // AI side.
    bool readAiValues();  // CmdAIRead "读采集值": clears column 2, asks for the values
    bool aiZeroCal();     // CmdAIoffset "零校准"
    bool aiFullCal();     // CmdAIcalib "满度校准"
    bool aiSetRange();    // CmdAIchgSet "设置量程"
    bool readReference(); // CmdAIRead9238 "读实际值": DconRequest
    // AO side.
    bool aoWrite();    // CmdAOWrite "写输出"
    bool aoZeroCal();  // CmdAOoffset "零校准"
    bool aoFullCal();  // CmdAOcalib "满校准"
    bool aoSetRange(); // CmdAOchgSet "设置量程"
    // CmdAIchgRead / CmdAOchgRead "读取量程": the channel-table read of kind KindAI or
    // KindAO. Does nothing while that kind's table is being written (the read would cut
    // the table the write is sending). Returns true when the read toggle was pressed.
    bool readRange(ChannelKind kind);

private:
    // Channel index of the grid's current data row, nullopt when no data row is current.
    static std::optional<int> currentChannel(const GridModel &grid);
    bool calibrate(GridModel &grid, Calib::CalKind kind, int ch, float measured);
    bool busy() const;
    // A request whose reply is read: its own exchange. One whose reply is not read.
    bool sendAwaiting(const QString &what, const QByteArray &frame);
    bool sendUnanswered(const QByteArray &frame);
    // The port, current AO row, measured value and output value the two AO
    // calibrations need; nullopt (after any message) when one is missing.
    struct AoCalInput {
        int ch;
        int row;
        float measured;
        float output;
    };
    std::optional<AoCalInput> aoCalInput();

    GridModel *m_ai;
    GridModel *m_ao;
    FrameTransport m_transport;
    Exchange *m_exchange = nullptr;
};
