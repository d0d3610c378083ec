/*
 * Builds the frames for channel values, outputs, ranges and calibration, and runs the commands
 * that send them from two grids, one for inputs and one for outputs. The commands first require an
 * open transport and, where they act on one channel, take it from the grid's current row. Input is
 * checked before anything is sent. When an exchange object is set, it refuses a command while
 * another exchange runs; requests that expect a reply also open an exchange of their own.
 */
#include "protocol/calibration.h"

#include "protocol/exchange.h"

#include "common/bytes.h"
#include "common/msgbox.h"
#include "protocol/frames.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Calib {

namespace {

// Appends the n low bytes of bits, low byte first.
void appendLittleEndian(QByteArray &a, std::uint64_t bits, int n) {
    // Shifting makes the byte order independent of the machine: 1.0 as a single is 0x3F800000 and
    // goes out as 00 00 80 3F.
    for (int i = 0; i < n; ++i)
        a.append(char((bits >> (8 * i)) & 0xFF));
}

QByteArray channelByte(int ch) {
    return QByteArray(1, char(std::uint8_t(ch)));
}

} // namespace

// Whatever is not exactly "20mA", an empty cell included, counts as the 10 V range.
RangeCode rangeOfCell(const QString &cellText) {
    return cellText == QStringLiteral("20mA") ? RangeCode::Current20mA : RangeCode::Voltage10V;
}

QByteArray AiValuesRequest() {
    return buildFrame(FrameCode::ReadStates, SubCode::AiValues);
}

QByteArray AoWriteFrame(int ch, double value) {
    QByteArray body = channelByte(ch);
    std::uint64_t bits;
    static_assert(sizeof bits == sizeof value);
    // memcpy takes over the bit pattern unchanged, where a cast would convert the number: 10.0
    // becomes 0x4024000000000000, not 10.
    std::memcpy(&bits, &value, sizeof bits);
    appendLittleEndian(body, bits, 8); // IEEE-754 double, little-endian
    return buildFrame(FrameCode::SetOutput, SubCode::AoSet, body);
}

QByteArray RangeSetFrame(bool output, int ch, RangeCode range) {
    QByteArray body = channelByte(ch);
    body.append(char(range));
    return buildFrame(FrameCode::WriteRecord, output ? SubCode::AoRange : SubCode::AiRange, body);
}

// The value of kind is itself the sub-code, so the CalKind enumerators must keep matching SubCode.
// The body is five bytes, the channel and then the single.
QByteArray CalibrationFrame(CalKind kind, int ch, float measured) {
    QByteArray body = channelByte(ch);
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof measured);
    std::memcpy(&bits, &measured, sizeof bits);
    appendLittleEndian(body, bits, 4); // IEEE-754 single, little-endian
    return buildFrame(FrameCode::WriteRecord, static_cast<SubCode>(kind), body);
}

// Plain text ended by a carriage return, not wrapped by buildFrame like the other requests.
QByteArray DconRequest() {
    return QByteArrayLiteral("#00\r");
}

std::optional<double> cellDouble(const QString &text) {
    const double v = LeadingNumber(text);
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<float> cellSingle(const QString &text) {
    const std::optional<double> v = cellDouble(text);
    // The range is tested while the value is still a double, since converting one beyond the float
    // range is undefined. 1e39 is a finite double but exceeds the largest single, about 3.4e38.
    if (!v || std::fabs(*v) > double(std::numeric_limits<float>::max()))
        return std::nullopt; // an overflow, as a conversion to single reports it
    return static_cast<float>(*v);
}

QString titleText() {
    return QStringLiteral("提示");
}
QString noMeasuredText() {
    return QStringLiteral("请设置实测值");
}
QString noOutputText() {
    return QStringLiteral("请设置输出值");
}
QString zeroNotZeroText() {
    return QStringLiteral("输出值不为 0\r\n确定继续进行零校准吗？");
}
QString fullScaleText(int fullScale) {
    return QStringLiteral("输出值必须为满量程值 %1").arg(fullScale);
}
QString noRangeText() {
    return QStringLiteral("请选择通道量程");
}

} // namespace Calib

namespace {

void inform(const QString &text) {
    showMessage(text, Calib::titleText(), MsgButtons::Ok, MsgIcon::Information);
}

} // namespace

using namespace Calib;

CalibrationCommands::CalibrationCommands(GridModel *aiCalib, GridModel *aoCalib,
                                         FrameTransport transport)
    : m_ai(aiCalib), m_ao(aoCalib), m_transport(std::move(transport)) {}

// Row 0 is no channel, so row 1 gives channel 0 and callers add 1 to get back to the row. With no
// valid row chosen the result is empty.
std::optional<int> CalibrationCommands::currentChannel(const GridModel &grid) {
    const int row = grid.row();
    if (row < 1 || row >= grid.rows())
        return std::nullopt;
    return row - 1;
}

// Without an exchange object nothing counts as busy.
bool CalibrationCommands::busy() const {
    return m_exchange && m_exchange->refuseIfBusy();
}

// The exchange is opened before sending, so it is already waiting when the reply arrives. If the
// send fails it must be ended again, or it would go on blocking later commands.
bool CalibrationCommands::sendAwaiting(const QString &what, const QByteArray &frame) {
    if (m_exchange && !m_exchange->beginOneShot(what))
        return false;
    if (m_transport.send(frame))
        return true;
    if (m_exchange)
        m_exchange->end();
    return false;
}

bool CalibrationCommands::sendUnanswered(const QByteArray &frame) {
    return !busy() && m_transport.send(frame);
}

// The busy check comes before the cell is emptied, so a refused press keeps its measurement.
// measured is passed by value and is not touched by the clearing.
bool CalibrationCommands::calibrate(GridModel &grid, CalKind kind, int ch, float measured) {
    if (busy())
        return false;
    // A calibration uses up its measurement: a second press needs a new one.
    grid.setText(ch + 1, kMeasuredCol, QString());
    m_transport.send(CalibrationFrame(kind, ch, measured));
    return true;
}

bool CalibrationCommands::readAiValues() {
    if (!m_transport.requireOpen() || busy())
        return false;
    // Old values go only after both checks have passed, so a refused read leaves them on show.
    for (int r = 1; r < m_ai->rows(); ++r)
        m_ai->setText(r, kValueCol, QString());
    return sendAwaiting(QStringLiteral("读采集值"), AiValuesRequest());
}

bool CalibrationCommands::aiZeroCal() {
    if (!m_transport.requireOpen())
        return false;
    const std::optional<int> ch = currentChannel(*m_ai);
    if (!ch)
        return false;
    // No check for an empty measured value: empty reads 0.
    const std::optional<float> measured = cellSingle(m_ai->text(*ch + 1, kMeasuredCol));
    if (!measured)
        return false;
    return calibrate(*m_ai, CalKind::AiZero, *ch, *measured);
}

bool CalibrationCommands::aiFullCal() {
    if (!m_transport.requireOpen())
        return false;
    const std::optional<int> ch = currentChannel(*m_ai);
    if (!ch)
        return false;
    const QString text = m_ai->text(*ch + 1, kMeasuredCol);
    // Full scale needs this test because an empty cell would otherwise be read as 0 and sent as a
    // measurement.
    if (text.isEmpty()) {
        inform(noMeasuredText());
        return false;
    }
    const std::optional<float> measured = cellSingle(text);
    if (!measured)
        return false;
    return calibrate(*m_ai, CalKind::AiFull, *ch, *measured);
}

bool CalibrationCommands::aiSetRange() {
    if (!m_transport.requireOpen())
        return false;
    const std::optional<int> ch = currentChannel(*m_ai);
    if (!ch)
        return false;
    return sendUnanswered(RangeSetFrame(false, *ch, rangeOfCell(m_ai->text(*ch + 1, kRangeCol))));
}

bool CalibrationCommands::readReference() {
    if (!m_transport.requireOpen())
        return false;
    if (!sendAwaiting(QStringLiteral("读实际值"), DconRequest()))
        return false;
    // Comes after sendAwaiting has succeeded, when the exchange this text reply belongs to is
    // open.
    if (m_exchange)
        m_exchange->textRequestSent(QByteArrayLiteral(">"));
    return true;
}

bool CalibrationCommands::aoWrite() {
    if (!m_transport.requireOpen())
        return false;
    const std::optional<int> ch = currentChannel(*m_ao);
    if (!ch)
        return false;
    const QString text = m_ao->text(*ch + 1, kValueCol);
    if (text.isEmpty()) {
        inform(noOutputText());
        return false;
    }
    const std::optional<double> value = cellDouble(text);
    if (!value)
        return false;
    return sendAwaiting(QStringLiteral("写输出"), AoWriteFrame(*ch, *value));
}

// Collects what both output calibrations need. Only the measured cell is tested for being empty;
// an empty output cell reads as 0, which passes for zero calibration and is refused for full
// scale.
std::optional<CalibrationCommands::AoCalInput> CalibrationCommands::aoCalInput() {
    if (!m_transport.requireOpen())
        return std::nullopt;
    const std::optional<int> ch = currentChannel(*m_ao);
    if (!ch)
        return std::nullopt;
    const int row = *ch + 1;
    const QString text = m_ao->text(row, kMeasuredCol);
    if (text.isEmpty()) {
        inform(noMeasuredText());
        return std::nullopt;
    }
    const std::optional<float> measured = cellSingle(text);
    const std::optional<float> output = cellSingle(m_ao->text(row, kValueCol));
    if (!measured || !output)
        return std::nullopt;
    return AoCalInput{*ch, row, *measured, *output};
}

bool CalibrationCommands::aoZeroCal() {
    const std::optional<AoCalInput> in = aoCalInput();
    if (!in)
        return false;
    // An output of 0 goes ahead without a question; with another value, any answer but Ok sends
    // nothing.
    if (in->output != 0.0f && showMessage(zeroNotZeroText(), titleText(), MsgButtons::OkCancel,
                                          MsgIcon::Information) != MsgResult::Ok)
        return false;
    return calibrate(*m_ao, CalKind::AoZero, in->ch, in->measured);
}

bool CalibrationCommands::aoFullCal() {
    const std::optional<AoCalInput> in = aoCalInput();
    if (!in)
        return false;
    // The output must sit exactly at full scale, compared as a single.
    const QString range = m_ao->text(in->row, kRangeCol);
    // Unlike rangeOfCell, an unknown range is refused here and not taken as 10 V, because the
    // expected output depends on it.
    int fullScale = 0;
    if (range == QStringLiteral("20mA")) {
        fullScale = 20;
    } else if (range == QStringLiteral("10V")) {
        fullScale = 10;
    } else {
        inform(noRangeText());
        return false;
    }
    // 10 and 20 are exact as singles, so the plain comparison is sound: with 20mA, "20.0" passes
    // and "19.99" is refused.
    if (in->output != static_cast<float>(fullScale)) {
        inform(fullScaleText(fullScale));
        return false;
    }
    return calibrate(*m_ao, CalKind::AoFull, in->ch, in->measured);
}

bool CalibrationCommands::aoSetRange() {
    if (!m_transport.requireOpen())
        return false;
    const std::optional<int> ch = currentChannel(*m_ao);
    if (!ch)
        return false;
    return sendUnanswered(RangeSetFrame(true, *ch, rangeOfCell(m_ao->text(*ch + 1, kRangeCol))));
}

// Hands the read to the clickReadCh hook and sends nothing itself. An unset channelWriteRunning
// counts as no write running, while an unset clickReadCh makes the call return false.
bool CalibrationCommands::readRange(ChannelKind kind) {
    if (!m_transport.requireOpen())
        return false;
    if (channelWriteRunning && channelWriteRunning(kind))
        return false;
    if (!clickReadCh)
        return false;
    clickReadCh(kind);
    return true;
}
