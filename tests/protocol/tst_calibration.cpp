/*
 * Tests the calibration commands for analog inputs and outputs, from the cells they read to the
 * frames they send. A command works on its grid, mostly on the current row, may refuse with a
 * message box, and otherwise sends one frame through the port; a calibration then clears the
 * measured cell. Bench joins the grids to a fake port that records what was sent, and MsgRecorder
 * captures the boxes and answers them. A test sets the cells first, runs the command, then
 * compares its result, the sent frames, the boxes and the cells.
 */
#include "common/tables.h"
#include "fakeframeport.h"
#include "msgrecorder.h"
#include "protocol/calibration.h"

#include <QTest>

#include <functional>

using namespace Calib;

namespace {

// fromHex skips characters that are not hex digits, so a typing slip shortens the expected frame
// instead of raising an error.
QByteArray hex(const char *text) {
    return QByteArray::fromHex(QByteArray(text));
}

// The two calibration tables with their default ranges, and a recording port.
struct Bench {
    // Members are initialised in the order they stand here. The references ai and ao reach into
    // tables, and cmd takes the grids and the port's transport, so tables and port must stay above
    // cmd.
    Tables tables;
    GridModel &ai = *tables.aiCalib;
    GridModel &ao = *tables.aoCalib;
    FakeFramePort port;
    CalibrationCommands cmd{tables.aiCalib, tables.aoCalib, port.transport()};
    QList<ChannelKind> readClicks;
    bool writeRunning = false;

    // Starts both grids with "10V" in the rows from 1 on and row 1 as the current one. Row 0 is
    // left out, so data row r stands for channel index r - 1 in the frames.
    Bench() {
        for (int r = 1; r < ai.rows(); ++r)
            ai.setText(r, kRangeCol, "10V");
        for (int r = 1; r < ao.rows(); ++r)
            ao.setText(r, kRangeCol, "10V");
        ai.setRow(1);
        ao.setRow(1);
        // Both callbacks capture this, so a Bench must stay where it was built: in a copy, cmd
        // would still call the old object. writeRunning is read at each call, so a test can change
        // it later.
        cmd.channelWriteRunning = [this](ChannelKind) { return writeRunning; };
        cmd.clickReadCh = [this](ChannelKind k) { readClicks << k; };
    }

    // Every cell of both tables, to see that a refused command changed none.
    QStringList cells() const {
        // Inputs come before outputs in a fixed order, so two snapshots are equal when no cell
        // text changed between them. Row 0 and column 0 are left out.
        QStringList all;
        for (const GridModel *g : {&ai, &ao})
            for (int r = 1; r < g->rows(); ++r)
                for (int c = 1; c < g->cols(); ++c)
                    all << g->text(r, c);
        return all;
    }

    // Turns a command name from a data row into a call on this bench, so that one test body can
    // run many commands. The returned function holds this and must not outlive the Bench.
    std::function<bool()> command(const QString &name) {
        static const QMap<QString, bool (CalibrationCommands::*)()> map{
            {"readAiValues", &CalibrationCommands::readAiValues},
            {"aiZeroCal", &CalibrationCommands::aiZeroCal},
            {"aiFullCal", &CalibrationCommands::aiFullCal},
            {"aiSetRange", &CalibrationCommands::aiSetRange},
            {"readReference", &CalibrationCommands::readReference},
            {"aoWrite", &CalibrationCommands::aoWrite},
            {"aoZeroCal", &CalibrationCommands::aoZeroCal},
            {"aoFullCal", &CalibrationCommands::aoFullCal},
            {"aoSetRange", &CalibrationCommands::aoSetRange},
        };
        // readRange takes the channel kind as an argument and so does not fit the map's signature;
        // these two names bind the kind instead.
        if (name == "readRangeAi")
            return [this] { return cmd.readRange(KindAI); };
        if (name == "readRangeAo")
            return [this] { return cmd.readRange(KindAO); };
        auto f = map.value(name);
        // value() gives a null pointer for a name that is not in the map. In a debug build a
        // misspelt name stops here rather than at the later call.
        Q_ASSERT(f);
        return [this, f] { return (cmd.*f)(); };
    }
};

} // namespace

// Qt Test runs the slot whose name ends in _data first, then calls the slot of the same name once
// for each row it made.
class TestCalibration : public QObject {
    Q_OBJECT
private slots:
    // The layout is 68, a command byte, a two-byte length with the high byte first, the payload
    // and two check bytes. In the write of 10 to output 2, the length 000A counts ten bytes: 10,
    // the output index 01 and the double 10.0, low byte first. Calibration frames carry a
    // four-byte single instead, so 20.0 becomes 0000A041.
    void framesAreByteExact_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("analog values") << AiValuesRequest() << hex("68820001032C20");
        QTest::newRow("AO write output 2 = 10") << AoWriteFrame(1, 10.0)
                                                << hex("6886000A10010000000000002440"
                                                       "0383");
        QTest::newRow("AO write output 1 = -2.5") << AoWriteFrame(0, -2.5)
                                                  << withCrc(hex("6886000A1000"
                                                                 "00000000000004C0"));
        QTest::newRow("AI full scale ch 1 = 20")
            << CalibrationFrame(CalKind::AiFull, 0, 20.0f) << hex("688B00060B000000A0413FEE");
        // The first payload byte tells the calibrations apart: 0A and 0B are input zero and full
        // scale, 0C and 0D the same for outputs. The channel index after it counts from 0, so
        // channel 8 is sent as 07.
        QTest::newRow("AI zero ch 8 = -1.5")
            << CalibrationFrame(CalKind::AiZero, 7, -1.5f) << withCrc(hex("688B00060A070000C0BF"));
        QTest::newRow("AO zero ch 1 = 0.5")
            << CalibrationFrame(CalKind::AoZero, 0, 0.5f) << withCrc(hex("688B00060C000000003F"));
        QTest::newRow("AO full ch 2 = 10")
            << CalibrationFrame(CalKind::AoFull, 1, 10.0f) << withCrc(hex("688B00060D0100002041"));
        QTest::newRow("AI range ch 1 20mA")
            << RangeSetFrame(false, 0, RangeCode::Current20mA) << hex("688B0003080001AC3B");
        QTest::newRow("AO range ch 2 10V")
            << RangeSetFrame(true, 1, RangeCode::Voltage10V) << withCrc(hex("688B0003090102"));
        // This request is plain ASCII ended by a carriage return, with no header, length or check
        // bytes.
        QTest::newRow("DCON read") << DconRequest() << QByteArray("#00\r");
    }
    void framesAreByteExact() {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    }

    // The text must match "20mA" exactly to give code 1. The other texts tried here, even an empty
    // cell, fall back to 2, the code of "10V".
    void rangeCellGivesItsCode_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<int>("code");
        QTest::newRow("20mA") << "20mA" << 1;
        QTest::newRow("10V") << "10V" << 2;
        QTest::newRow("other") << "其它" << 2;
        QTest::newRow("case counts") << "20MA" << 2;
        QTest::newRow("blank counts") << " 20mA" << 2;
        QTest::newRow("empty") << "" << 2;
    }
    void rangeCellGivesItsCode() {
        QFETCH(QString, cell);
        QFETCH(int, code);
        QCOMPARE(int(rangeOfCell(cell)), code);
    }

    // Port first: a closed port shows the connect dialog before any input check, and
    // nothing is sent, cleared or asked.
    void closedPortChangesNothing_data() {
        QTest::addColumn<QString>("command");
        // These are the names Bench::command() knows. A new command has to be added in both places
        // to be covered here.
        for (const char *c :
             {"readAiValues", "aiZeroCal", "aiFullCal", "aiSetRange", "readReference", "aoWrite",
              "aoZeroCal", "aoFullCal", "aoSetRange", "readRangeAi", "readRangeAo"})
            QTest::newRow(c) << QString(c);
    }
    void closedPortChangesNothing() {
        QFETCH(QString, command);
        Bench b;
        MsgRecorder boxes;
        b.port.open = false;
        // Filled cells make a wrong clear visible: readAiValues would empty the value column and a
        // calibration the measured one.
        b.ai.setText(1, kValueCol, "1.000");
        b.ai.setText(1, kMeasuredCol, "4.5");
        b.ao.setText(1, kValueCol, "5"); // would ask before a zero calibration
        const QStringList before = b.cells();
        QVERIFY(!b.command(command)());
        QCOMPARE(b.port.dialogs, 1);
        QVERIFY(b.port.sent.isEmpty());
        QVERIFY(boxes.shown.isEmpty());
        // The range reads check the port as well, although they work through clickReadCh and send
        // no frame themselves.
        QVERIFY(b.readClicks.isEmpty());
        QCOMPARE(b.cells(), before);
    }

    // Each row leaves one thing wrong, so the message can come from one check alone. "AO full, no
    // measured value" has the right output 10 for its 10V range, and "AO zero" has output 0 so
    // that the question about a non-zero output does not come up.
    void preconditionsRefuseWithTheirMessage_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("measured");
        QTest::addColumn<QString>("message");
        const QString noMeasured = "请设置实测值";
        QTest::newRow("AI full, no measured value") << "aiFullCal"
                                                    << "10V"
                                                    << ""
                                                    << "" << noMeasured;
        QTest::newRow("AO write, no output value") << "aoWrite"
                                                   << "10V"
                                                   << ""
                                                   << "3"
                                                   << "请设置输出值";
        QTest::newRow("AO zero, no measured value") << "aoZeroCal"
                                                    << "10V"
                                                    << "0"
                                                    << "" << noMeasured;
        QTest::newRow("AO full, no measured value") << "aoFullCal"
                                                    << "10V"
                                                    << "10"
                                                    << "" << noMeasured;
        QTest::newRow("AO full 20mA at 19.99") << "aoFullCal"
                                               << "20mA"
                                               << "19.99"
                                               << "19.9"
                                               << "输出值必须为满量程值 20";
        // For full scale an empty output gets the full-scale message, not the "请设置输出值" that
        // aoWrite shows.
        QTest::newRow("AO full 20mA, no output") << "aoFullCal"
                                                 << "20mA"
                                                 << ""
                                                 << "19.9"
                                                 << "输出值必须为满量程值 20";
        QTest::newRow("AO full 10V at 20") << "aoFullCal"
                                           << "10V"
                                           << "20"
                                           << "9.9"
                                           << "输出值必须为满量程值 10";
        // As a single, 10.001 is still different from 10, unlike the 20.0000001 that passes for 20
        // further down.
        QTest::newRow("AO full 10V at 10.001") << "aoFullCal"
                                               << "10V"
                                               << "10.001"
                                               << "9.9"
                                               << "输出值必须为满量程值 10";
        // Setting a range sends an unrecognised text as the 10V code, but full-scale calibration
        // refuses it, even with an output of 10.
        QTest::newRow("AO full, other range") << "aoFullCal"
                                              << "其它"
                                              << "10"
                                              << "9.9"
                                              << "请选择通道量程";
        QTest::newRow("AO full, range case counts") << "aoFullCal"
                                                    << "10v"
                                                    << "10"
                                                    << "9.9"
                                                    << "请选择通道量程";
    }
    void preconditionsRefuseWithTheirMessage() {
        QFETCH(QString, command);
        QFETCH(QString, range);
        QFETCH(QString, output);
        QFETCH(QString, measured);
        QFETCH(QString, message);
        Bench b;
        MsgRecorder boxes;
        // g refers to the bench's own table, so comparing addresses below tells which one was
        // chosen. The output text is written to the AO table alone.
        GridModel &g = command.startsWith("ai") ? b.ai : b.ao;
        g.setRow(2);
        g.setText(2, kRangeCol, range);
        if (&g == &b.ao)
            g.setText(2, kValueCol, output);
        g.setText(2, kMeasuredCol, measured);
        // Taken after the setup and before the command, so any difference later is the command's
        // doing.
        const QStringList before = b.cells();
        QVERIFY(!b.command(command)());
        QVERIFY(b.port.sent.isEmpty());
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text, message);
        QCOMPARE(boxes.shown[0].title, QString("提示"));
        QCOMPARE(boxes.shown[0].icon, MsgIcon::Information);
        QCOMPARE(boxes.shown[0].buttons, MsgButtons::Ok);
        QCOMPARE(b.cells(), before);
    }

    // Full scale is checked on the output value as a single: any text whose number
    // rounds to exactly 20.0 or 10.0 passes.
    void fullScaleOutputPasses_data() {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("output");
        QTest::newRow("20mA: 20") << "20mA"
                                  << "20";
        QTest::newRow("20mA: 2E1") << "20mA"
                                   << "2E1";
        QTest::newRow("20mA: 20.000") << "20mA"
                                      << "20.000";
        // Singles near 20 are about 0.0000019 apart, so 20.0000001 rounds to exactly 20.0.
        QTest::newRow("20mA: single rounding") << "20mA"
                                               << "20.0000001";
        // The number at the start is read and the unit after it ignored.
        QTest::newRow("20mA: trailing text") << "20mA"
                                             << "20mA";
        QTest::newRow("10V: 10") << "10V"
                                 << "10";
        QTest::newRow("10V: +1e+1") << "10V"
                                    << "+1e+1";
    }
    void fullScaleOutputPasses() {
        QFETCH(QString, range);
        QFETCH(QString, output);
        Bench b;
        MsgRecorder boxes;
        b.ao.setRow(2);
        b.ao.setText(2, kRangeCol, range);
        b.ao.setText(2, kValueCol, output);
        b.ao.setText(2, kMeasuredCol, "19.87");
        QVERIFY(b.cmd.aoFullCal());
        QVERIFY(boxes.shown.isEmpty());
        // The frame carries the measured 19.87, not the output value, with index 1 for row 2. The
        // measured value is not held to the range: the same 19.87 also passes in the 10V rows.
        QCOMPARE(b.port.sent, QList<QByteArray>{CalibrationFrame(CalKind::AoFull, 1, 19.87f)});
        QCOMPARE(b.ao.text(2, kMeasuredCol), QString());
        QCOMPARE(b.ao.text(2, kValueCol), output);
    }

    void calibrationSendsAndClearsTheMeasuredValue_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("measured");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("AI zero row 3")
            << "aiZeroCal" << 3 << "0.013" << CalibrationFrame(CalKind::AiZero, 2, 0.013f);
        // AI zero does not insist on a measurement: an empty cell and a text without a number both
        // go out as 0.0, where the other calibrations refuse an empty cell.
        QTest::newRow("AI zero, empty measured value sends 0")
            << "aiZeroCal" << 1 << "" << withCrc(hex("688B00060A0000000000"));
        QTest::newRow("AI zero, no number reads 0")
            << "aiZeroCal" << 1 << "abc" << CalibrationFrame(CalKind::AiZero, 0, 0.0f);
        QTest::newRow("AI full row 1 at 20")
            << "aiFullCal" << 1 << "20" << hex("688B00060B000000A0413FEE");
        // A plus sign and a leading zero are accepted, so "+09.985" is sent as 9.985, and row 8 as
        // index 7.
        QTest::newRow("AI full row 8, reference text")
            << "aiFullCal" << 8 << "+09.985" << CalibrationFrame(CalKind::AiFull, 7, 9.985f);
        QTest::newRow("AO zero row 2, output 0")
            << "aoZeroCal" << 2 << "0.021" << CalibrationFrame(CalKind::AoZero, 1, 0.021f);
    }
    void calibrationSendsAndClearsTheMeasuredValue() {
        QFETCH(QString, command);
        QFETCH(int, row);
        QFETCH(QString, measured);
        QFETCH(QByteArray, expected);
        Bench b;
        MsgRecorder boxes;
        GridModel &g = command.startsWith("ai") ? b.ai : b.ao;
        g.setRow(row);
        g.setText(row, kMeasuredCol, measured);
        // With output 0, aoZeroCal does not ask for confirmation, which the check for no boxes
        // below depends on.
        if (&g == &b.ao)
            g.setText(row, kValueCol, "0");
        // Another row's measurement is not touched.
        const int other = row == 1 ? 2 : 1;
        g.setText(other, kMeasuredCol, "7");
        QVERIFY(b.command(command)());
        QVERIFY(boxes.shown.isEmpty());
        QCOMPARE(b.port.sent, QList<QByteArray>{expected});
        QCOMPARE(g.text(row, kMeasuredCol), QString());
        QCOMPARE(g.text(other, kMeasuredCol), QString("7"));
        // A second press needs a new measurement (AI zero has no such check).
        if (command != "aiZeroCal") {
            QVERIFY(!b.command(command)());
            QCOMPARE(boxes.shown.size(), 1);
            // The refused press adds a box but no second frame.
            QCOMPARE(b.port.sent.size(), 1);
        }
    }

    void aoZeroAsksWhenTheOutputIsNotZero() {
        // Each answer gets a new bench and recorder, so the Cancel pass leaves no frame, box or
        // cell text behind for the Ok pass.
        for (const MsgResult answer : {MsgResult::Cancel, MsgResult::Ok}) {
            Bench b;
            MsgRecorder boxes(answer);
            b.ao.setText(1, kValueCol, "5");
            b.ao.setText(1, kMeasuredCol, "0.2");
            // The answer decides the result: Cancel returns false and keeps the 0.2 for another
            // try, while Ok sends it as a single and clears the cell.
            QCOMPARE(b.cmd.aoZeroCal(), answer == MsgResult::Ok);
            QCOMPARE(boxes.shown.size(), 1);
            QCOMPARE(boxes.shown[0].text, QString("输出值不为 0\r\n确定继续进行零校准吗？"));
            QCOMPARE(boxes.shown[0].title, QString("提示"));
            QCOMPARE(boxes.shown[0].buttons, MsgButtons::OkCancel);
            QCOMPARE(boxes.shown[0].icon, MsgIcon::Information);
            if (answer == MsgResult::Cancel) {
                QVERIFY(b.port.sent.isEmpty());
                QCOMPARE(b.ao.text(1, kMeasuredCol), QString("0.2"));
            } else {
                QCOMPARE(b.port.sent,
                         QList<QByteArray>{CalibrationFrame(CalKind::AoZero, 0, 0.2f)});
                QCOMPARE(b.ao.text(1, kMeasuredCol), QString());
            }
        }
    }

    // The output write carries the typed value as a double, not a single widened.
    void aoWriteCarriesADouble() {
        Bench b;
        b.ao.setRow(2);
        b.ao.setText(2, kValueCol, "0.1");
        b.ao.setText(2, kMeasuredCol, "0.09");
        QVERIFY(b.cmd.aoWrite());
        QCOMPARE(b.port.sent.size(), 1);
        // With the low byte first, 0.1 as a double is 9A9999999999B93F. Had it passed through a
        // single, the bytes would be 000000A09999B93F.
        QCOMPARE(b.port.sent[0].toHex(' '), withCrc(hex("6886000A1001"
                                                        "9A9999999999B93F"))
                                                .toHex(' '));
        // The cells are not changed.
        QCOMPARE(b.ao.text(2, kValueCol), QString("0.1"));
        QCOMPARE(b.ao.text(2, kMeasuredCol), QString("0.09"));
    }

    // A number that does not fit its field ends the command as a run-time error does:
    // no box, nothing sent, the cells kept.
    void valueTooLargeForItsFieldSendsNothing_data() {
        // Calibration values go out as singles, whose largest is about 3.4E38, so 1E39 is too
        // large. It would fit the double that aoWrite sends, so that row needs 1E400, beyond the
        // double's limit of about 1.8E308.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("measured");
        QTest::newRow("AI zero 1E39") << "aiZeroCal"
                                      << ""
                                      << "1E39";
        QTest::newRow("AI full -1E39") << "aiFullCal"
                                       << ""
                                       << "-1E39";
        QTest::newRow("AO write 1E400") << "aoWrite"
                                        << "1E400"
                                        << "";
        // Zero calibration does not send the output value but still converts it to compare it with
        // 0. The overflow ends the command before the question is asked.
        QTest::newRow("AO zero, output 1E39") << "aoZeroCal"
                                              << "1E39"
                                              << "1";
        // Output 10 fits the bench's default "10V" range and passes the full-scale check, so the
        // measured value is what overflows.
        QTest::newRow("AO full, measured 1E39") << "aoFullCal"
                                                << "10"
                                                << "1E39";
    }
    void valueTooLargeForItsFieldSendsNothing() {
        QFETCH(QString, command);
        QFETCH(QString, output);
        QFETCH(QString, measured);
        Bench b;
        MsgRecorder boxes;
        GridModel &g = command.startsWith("ai") ? b.ai : b.ao;
        if (&g == &b.ao)
            g.setText(1, kValueCol, output);
        g.setText(1, kMeasuredCol, measured);
        const QStringList before = b.cells();
        QVERIFY(!b.command(command)());
        QVERIFY(b.port.sent.isEmpty());
        QVERIFY(boxes.shown.isEmpty());
        QCOMPARE(b.cells(), before);
    }

    // One request without a channel index serves the whole table, so the value column is emptied
    // in all data rows, not just the current one. The measured and range cells must survive.
    void readAiValuesClearsTheValueColumn() {
        Bench b;
        for (int r = 1; r < b.ai.rows(); ++r) {
            b.ai.setText(r, kValueCol, "1.250");
            b.ai.setText(r, kMeasuredCol, "1.3");
        }
        QVERIFY(b.cmd.readAiValues());
        QCOMPARE(b.port.sent, QList<QByteArray>{hex("68820001032C20")});
        for (int r = 1; r < b.ai.rows(); ++r) {
            QCOMPARE(b.ai.text(r, kValueCol), QString());
            QCOMPARE(b.ai.text(r, kMeasuredCol), QString("1.3"));
            QCOMPARE(b.ai.text(r, kRangeCol), QString("10V"));
        }
    }

    // The payload is 08 for inputs or 09 for outputs, then the row less one, then the range code:
    // AI row 6 at 10V gives 08 05 02. A cell with "其它" is sent as code 02 and keeps its own text.
    void setRangeSendsTheCurrentRowsRange_data() {
        QTest::addColumn<bool>("output");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("AI row 1 20mA") << false << 1 << "20mA" << hex("688B0003080001AC3B");
        QTest::newRow("AI row 6 10V") << false << 6 << "10V" << withCrc(hex("688B0003080502"));
        QTest::newRow("AI row 2 other") << false << 2 << "其它" << withCrc(hex("688B0003080102"));
        QTest::newRow("AO row 2 20mA") << true << 2 << "20mA" << withCrc(hex("688B0003090101"));
        QTest::newRow("AO row 1 other") << true << 1 << "其它" << withCrc(hex("688B0003090002"));
    }
    void setRangeSendsTheCurrentRowsRange() {
        QFETCH(bool, output);
        QFETCH(int, row);
        QFETCH(QString, range);
        QFETCH(QByteArray, expected);
        Bench b;
        GridModel &g = output ? b.ao : b.ai;
        g.setRow(row);
        g.setText(row, kRangeCol, range);
        QVERIFY(output ? b.cmd.aoSetRange() : b.cmd.aiSetRange());
        QCOMPARE(b.port.sent, QList<QByteArray>{expected});
        QCOMPARE(g.text(row, kRangeCol), range);
    }

    // "读取量程" presses the channel read toggle of its kind, except while that kind's
    // table is being written.
    void readRangePressesTheChannelRead() {
        Bench b;
        QVERIFY(b.cmd.readRange(KindAI));
        QVERIFY(b.cmd.readRange(KindAO));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(b.readClicks, (QList<ChannelKind>{KindAI, KindAO}));
        b.writeRunning = true;
        QVERIFY(!b.cmd.readRange(KindAI));
        QVERIFY(!b.cmd.readRange(KindAO));
        // Still the two clicks from before: a refused call must not press the toggle.
        QCOMPARE(b.readClicks.size(), 2);
        // readRange leaves the reading to clickReadCh, so no frame comes from the command itself,
        // and with the port open no connect dialog appears.
        QVERIFY(b.port.sent.isEmpty());
        QCOMPARE(b.port.dialogs, 0);
    }

    void writeRunningIsAskedForItsOwnKind() {
        Bench b;
        // Replaces the bench's callback, which ignores its argument, with one that reports a
        // running write for outputs alone. If readRange asked about the wrong kind, one of the two
        // calls below would fail.
        b.cmd.channelWriteRunning = [](ChannelKind k) { return k == KindAO; };
        QVERIFY(b.cmd.readRange(KindAI));
        QVERIFY(!b.cmd.readRange(KindAO));
        QCOMPARE(b.readClicks, QList<ChannelKind>{KindAI});
    }
};

// Message boxes go to the recorder and no widget is created, so a QCoreApplication is enough and
// the test runs without a display.
QTEST_GUILESS_MAIN(TestCalibration)
#include "tst_calibration.moc"
