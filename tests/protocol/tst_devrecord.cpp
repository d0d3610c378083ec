/*
 * Checks both directions of the device table codec: Grid2xToBytes turns one grid row into a
 * 104-byte record, and Grid2x_Update writes a record back into a row. The encode table sets cells
 * and compares the whole record, the decode table sets bytes and compares one cell, and a literal
 * record pins the layout both ways. The round-trip tests decode and encode again to show which
 * values survive and which are dropped. A cell may show bytes as hex or as characters marked by a
 * trailing ",A", and many cases turn on that choice.
 */
#include "common/codelists.h"
#include "common/gridmodel.h"
#include "common/tables.h"
#include "protocol/devrecord.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

using R = DevRecord;
using namespace DeviceTable;

// Cells of one row, and bytes expected at record offsets (all other bytes 0).
using Cells = QList<QPair<int, QString>>;
using Bytes = QList<QPair<int, QByteArray>>;

// The position in this list is the devSn byte: ModelA is 1, ModelB is 2. Entry 0 is also what a
// record with neither a model nor a known devCode shows.
const QStringList kModels{QStringLiteral("其它设备"), QStringLiteral("ModelA"),
                          QStringLiteral("ModelB")};

QByteArray recordWith(const Bytes &bytes) {
    QByteArray rec(R::kSize, '\0');
    for (const auto &[offset, b] : bytes)
        rec.replace(offset, b.size(), b);
    return rec;
}

// Builds a header row and one device row, so the row under test is 1. Cells not listed stay empty,
// which is why an expected record can list just the bytes its cells produce.
QByteArray encodeCells(const Cells &cells, const QStringList &models = kModels) {
    GridModel g(DeviceTable::ColumnCount, 2);
    for (const auto &[col, text] : cells)
        g.setText(1, col, text);
    return Grid2xToBytes(g, 1, models);
}

QStringList rowOf(const GridModel &g, int row) {
    QStringList r;
    for (int c = 0; c < g.cols(); ++c)
        r << g.text(row, c);
    return r;
}

// Knows one code, 5; the empty string for the others tells the decoder there is no such template,
// and it falls back to entry 0 of the models.
QString userName(int code) {
    return code == 5 ? QStringLiteral("MyDev") : QString();
}

// Only the grid row links the two halves, so a byte comes back only if its cell text can carry it.
// The grid starts with the header alone and the decoder adds row 1. devCode has its own column, so
// it survives even where the lookup finds no name.
QByteArray roundTrip(const QByteArray &rec, const UserDevNameLookup &lookup = {}) {
    GridModel g(DeviceTable::ColumnCount, 1);
    Grid2x_Update(g, 1, rec, kModels, lookup);
    return Grid2xToBytes(g, 1, kModels);
}

} // namespace

Q_DECLARE_METATYPE(Cells)
Q_DECLARE_METATYPE(Bytes)

class TestDevRecord : public QObject {
    Q_OBJECT
private slots:
    void tableHasThirtySevenNamedColumns() {
        const QStringList h = headerTexts();
        QCOMPARE(h.size(), 37);
        QCOMPARE(h[0], QString());
        QCOMPARE(h[ColDevNo], QStringLiteral("设备号"));
        QCOMPARE(h[ColValHbit], QStringLiteral("开关量H 取值1"));
        QCOMPARE(h[ColXieYi], QStringLiteral("通信协议/校验开始"));
        QCOMPARE(h[ColCmdData], QStringLiteral("采集指令"));
        QCOMPARE(h[ColDevCode], QStringLiteral("devCode"));
        QCOMPARE(alignment(ColDevChNum) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(alignment(ColBackPos) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }

    void emptyRowEncodesAsZeros() {
        QCOMPARE(encodeCells({}), QByteArray(R::kSize, '\0'));
        // Column 0 and the label column are not encoded.
        QCOMPARE(encodeCells({{ColMark, "*"}, {ColDevNo, "DEV5"}}), QByteArray(R::kSize, '\0'));
    }

    // Each row names the cells set and the bytes expected from them. The comparison covers the
    // whole record, so it also catches a cell that writes into another field; an empty expected
    // list means the text encodes as 0.
    void encodesCell_data() {
        QTest::addColumn<Cells>("cells");
        QTest::addColumn<Bytes>("expected");
        auto hex = [](const char *h) { return QByteArray::fromHex(h); };

        // The cell is split at the comma and each part is looked up in its own list: 开出 is entry 2
        // for devType, 下置（写） is entry 1 for cmdType. A missing or unknown part gives 0.
        QTest::newRow("attr type and direction")
            << Cells{{ColAttr, "开出,下置（写）"}}
            << Bytes{{R::devType, hex("02")}, {R::cmdType, hex("01")}};
        QTest::newRow("attr without comma")
            << Cells{{ColAttr, "模拟入"}} << Bytes{{R::devType, hex("01")}};
        QTest::newRow("attr unknown texts") << Cells{{ColAttr, "x,y"}} << Bytes{};
        QTest::newRow("protocol DCON")
            << Cells{{ColXieYi, "DCON"}} << Bytes{{R::cmdXieyi, hex("01")}};
        QTest::newRow("protocol custom")
            << Cells{{ColXieYi, "自定义"}} << Bytes{{R::cmdXieyi, hex("02")}};
        // The number after the comma is added to the protocol's list position: 自定义 is 2, so
        // "自定义,3" gives 2 + 3 = 5. The sum is kept in one byte, so 2 + 254 = 256 becomes 0.
        QTest::newRow("protocol custom start 3")
            << Cells{{ColXieYi, "自定义,3"}} << Bytes{{R::cmdXieyi, hex("05")}};
        QTest::newRow("protocol modbus plus 3")
            << Cells{{ColXieYi, "Modbus RTU,3"}} << Bytes{{R::cmdXieyi, hex("03")}};
        QTest::newRow("protocol custom start 254 wraps")
            << Cells{{ColXieYi, "自定义,254"}} << Bytes{};
        QTest::newRow("valPoint digit")
            << Cells{{ColValPoint, "3"}} << Bytes{{R::valPoint, hex("03")}};
        QTest::newRow("valPoint first char")
            << Cells{{ColValPoint, "1x9"}} << Bytes{{R::valPoint, hex("01")}};
        QTest::newRow("valPoint 12 reads 1")
            << Cells{{ColValPoint, "12"}} << Bytes{{R::valPoint, hex("01")}};
        // Plain number cells wrap at 256: 300 - 256 = 44 = 0x2C. Halves round to the even
        // neighbour (2.5 gives 2), while a negative number or plain text gives 0, not a wrapped
        // 255.
        QTest::newRow("number modulo 256")
            << Cells{{ColDevChNum, "300"}} << Bytes{{R::devChNum, hex("2C")}};
        QTest::newRow("number half to even")
            << Cells{{ColValStart, "2.5"}} << Bytes{{R::valStart, hex("02")}};
        QTest::newRow("number negative") << Cells{{ColValBytes, "-1"}} << Bytes{};
        QTest::newRow("number text") << Cells{{ColChStart, "abc"}} << Bytes{};
        // A byte cell holds hex unless a second piece "A" follows: "~,A" is the character ~ (7E),
        // and "A,A" is the letter A (41), not 0A. A different second piece, as in "7e,B", leaves
        // the first one as hex.
        QTest::newRow("byte hex") << Cells{{ColPSflg, "7E"}} << Bytes{{R::pSflg, hex("7E")}};
        QTest::newRow("byte char") << Cells{{ColPSflg, "~,A"}} << Bytes{{R::pSflg, hex("7E")}};
        QTest::newRow("byte one digit") << Cells{{ColNSflg, "5"}} << Bytes{{R::nSflg, hex("05")}};
        QTest::newRow("byte letter A as char")
            << Cells{{ColValHbit, "A,A"}} << Bytes{{R::valHbit, hex("41")}};
        QTest::newRow("byte second piece not A")
            << Cells{{ColValLbit1, "7e,B"}} << Bytes{{R::valLbit1, hex("7E")}};
        // Eight channel pieces plus a ninth "A" select character form. A lone "A" is instead the
        // hex value 0A for the first channel, and a ninth "B" leaves the eight pieces as hex.
        // Channels not given are 0.
        QTest::newRow("chChar empty chars") << Cells{{ColChChar, ",,,,,,,,A"}} << Bytes{};
        QTest::newRow("chChar two pairs")
            << Cells{{ColChChar, "30,31"}} << Bytes{{R::chChar, hex("3031")}};
        QTest::newRow("chChar eight pairs") << Cells{{ColChChar, "01,02,03,04,05,06,07,FF"}}
                                            << Bytes{{R::chChar, hex("01020304050607FF")}};
        QTest::newRow("chChar characters") << Cells{{ColChChar, "0,1,2,3,4,5,6,7,A"}}
                                           << Bytes{{R::chChar, hex("3031323334353637")}};
        QTest::newRow("chChar nine pieces not A") << Cells{{ColChChar, "1,2,3,4,5,6,7,8,B"}}
                                                  << Bytes{{R::chChar, hex("0102030405060708")}};
        QTest::newRow("chChar lone A is hex")
            << Cells{{ColChChar, "A"}} << Bytes{{R::chChar, hex("0A")}};
        QTest::newRow("run hex pairs")
            << Cells{{ColBackData, "01 03 "}} << Bytes{{R::backData, hex("0103")}};
        QTest::newRow("run char") << Cells{{ColBackData, "!,A"}} << Bytes{{R::backData, hex("21")}};
        // The field is 8 bytes wide, so text and hex beyond that are cut: of the ten letters A to
        // J, A to H remain.
        QTest::newRow("run chars cut to width") << Cells{{ColBackErrData, "ABCDEFGHIJ,A"}}
                                                << Bytes{{R::backErrData, hex("4142434445464748")}};
        QTest::newRow("run hex cut to width") << Cells{{ColTailData, "01 02 03 04 05 06 07 08 09 "}}
                                              << Bytes{{R::tailData, hex("0102030405060708")}};
        // One token longer than two digits spoils the whole run: the valid 01 in front of it is
        // dropped as well.
        QTest::newRow("run long token zeroes field") << Cells{{ColCmdData, "01 123 "}} << Bytes{};
        QTest::newRow("run hex before other piece")
            << Cells{{ColTailData, "0D 0A,X"}} << Bytes{{R::tailData, hex("0D0A")}};
        // The count has its own cell and is not derived from the run: 6 is stored although eight
        // bytes follow.
        QTest::newRow("cmdLen apart from run")
            << Cells{{ColCmdLen, "6"}, {ColCmdData, "01 02 03 04 05 06 07 08 "}}
            << Bytes{{R::cmdLen, hex("06")}, {R::cmdData, hex("0102030405060708")}};
        QTest::newRow("devCode 12") << Cells{{ColDevCode, "12"}} << Bytes{{R::devCode, hex("0C")}};
        // devCode does not wrap as the plain number cells do: 300 gives 0, not 44.
        QTest::newRow("devCode 300 is 0") << Cells{{ColDevCode, "300"}} << Bytes{};
        QTest::newRow("devCode half to even")
            << Cells{{ColDevCode, "2.5"}} << Bytes{{R::devCode, hex("02")}};
        QTest::newRow("list exact")
            << Cells{{ColCheck, "16位CRC HEX"}} << Bytes{{R::cmdCheck, hex("03")}};
        QTest::newRow("list case counts") << Cells{{ColCheck, "16位crc hex"}} << Bytes{};
        QTest::newRow("list tail position")
            << Cells{{ColTailPos, "数据之后（数据和校验之间）"}} << Bytes{{R::tailPos, hex("02")}};
        // This list item contains a comma itself, so the cell must be matched whole and not split
        // first, as the attr cell is.
        QTest::newRow("list with commas in item")
            << Cells{{ColChFormat, "格式符跟随通道号(A0～A7,B0～B7)"}}
            << Bytes{{R::chFormat, hex("01")}};
        QTest::newRow("model name")
            << Cells{{ColDevName, "ModelB"}} << Bytes{{R::devSn, hex("02")}};
        // A user template's name is not in the models list, so devSn stays 0; the decoder finds
        // the name again through devCode.
        QTest::newRow("user template name") << Cells{{ColDevName, "mine"}} << Bytes{};
    }

    void encodesCell() {
        QFETCH(Cells, cells);
        QFETCH(Bytes, expected);
        QCOMPARE(encodeCells(cells).toHex(' '), recordWith(expected).toHex(' '));
    }

    // One example template written from the byte table, every field a value of its own,
    // against the row that shows it (hex form, data format "16进制"): encoded byte for
    // byte, decoded cell for cell.
    void literalRecordEncodesAndDecodes() {
        // One text per column, in column order. The encoder is fed from column 2 on, because it
        // ignores columns 0 and 1; the first two texts are what the decoder is expected to leave
        // there: an empty mark and the label of row 1.
        const QStringList row{"",
                              "DEV0",
                              "ModelB",
                              "模拟出,下置（写）",
                              "8",
                              "2B",
                              "2D",
                              "3",
                              "离散位",
                              "20",
                              "6",
                              "16进制",
                              "2-1-4-3",
                              "FF",
                              "81",
                              "10",
                              "21",
                              "自定义,3",
                              "异或和 HEX（ASCII格式）",
                              "2 字节高前低后",
                              "22",
                              "格式符加上通道号(00001～00128,10001～10032)",
                              "9",
                              "10",
                              "30,31,32,33,34,35,36,37",
                              "11",
                              "4",
                              "12",
                              "5",
                              "1",
                              "数据之后（数据和校验之间）",
                              "01 03 0A 0B ",
                              "81 83 85 87 89 ",
                              "0D ",
                              "7",
                              "01 03 00 00 00 02 C4 ",
                              "42"};
        // The bytes can be checked by hand against the row: valStart 20 is 14 hex, cmdCrclen 22 is
        // 16 hex and devCode 42 is 2A hex. The literal gives 64 + 7 = 71 bytes, and 33 zeros fill
        // the command field up to 104.
        const QByteArray record =
            QByteArray::fromHex("2B 2D 03 02 14 06 00 01" // 0: pSflg nSflg valPoint valType
                                                          //    valStart valBytes valFormat byteSort
                                "FF 81 10 21"             // 8: valHbit valHbit1 valLbit valLbit1
                                "05 06 03 16" // 12: cmdXieyi (2 + 3) cmdCheck cmdCrcbytes cmdCrclen
                                "08 02 09 0A" // 16: devChNum chFormat chStart chBytes
                                "0B 04 0C 05 01 02" // 20: backPos backLen backErrPos backErrLen
                                                    //     tailLen tailPos
                                "03 02"             // 26: devType devSn
                                "30 31 32 33 34 35 36 37" // 28: chChar
                                "01 03 0A 0B 00 00 00 00" // 36: backData
                                "81 83 85 87 89 00 00 00" // 44: backErrData
                                "0D 00 00 00 00 00 00 00" // 52: tailData
                                "07 01 2A 00"             // 60: cmdLen cmdType devCode reserved
                                "01 03 00 00 00 02 C4") + // 64: cmdData, 40 bytes
            QByteArray(33, '\0');
        QCOMPARE(record.size(), 104);

        GridModel g(DeviceTable::ColumnCount, 2);
        for (int c = 2; c < DeviceTable::ColumnCount; ++c)
            g.setText(1, c, row[c]);
        QCOMPARE(Grid2xToBytes(g, 1, kModels).toHex(' '), record.toHex(' '));

        GridModel shown(DeviceTable::ColumnCount, 1);
        Grid2x_Update(shown, 1, record, kModels);
        QCOMPARE(rowOf(shown, 1), row);
    }

    void zeroRecordDecodesToDefaults() {
        GridModel g(DeviceTable::ColumnCount, 1);
        Grid2x_Update(g, 1, QByteArray(R::kSize, '\0'), kModels);
        QCOMPARE(g.rows(), 2);
        // Number cells read "0", so that is the filler and the cells that differ are set below.
        // Format byte 0 is a hex form, hence the two-digit "00" for sign and match bytes, while
        // the runs are empty because their counts are 0.
        QStringList expected(DeviceTable::ColumnCount, QStringLiteral("0"));
        expected[ColMark] = QString();
        expected[ColDevNo] = "DEV0";
        expected[ColDevName] = "其它设备";
        expected[ColAttr] = "开入,采集（读）";
        for (int c : {ColPSflg, ColNSflg, ColValHbit, ColValHbit1, ColValLbit, ColValLbit1})
            expected[c] = "00";
        expected[ColChChar] = "00,00,00,00,00,00,00,00";
        for (int c : {ColBackData, ColBackErrData, ColTailData, ColCmdData})
            expected[c] = QString();
        expected[ColValType] = "整数";
        expected[ColValFormat] = "16进制";
        expected[ColByteSort] = "1-2-3-4";
        expected[ColXieYi] = "Modbus RTU";
        expected[ColCheck] = "无";
        expected[ColCheckBytes] = "无";
        expected[ColChFormat] = "无格式符(00～7F,'0'～'7')";
        expected[ColTailPos] = QString();
        QCOMPARE(rowOf(g, 1), expected);
        // The row is selected whole.
        QCOMPARE(g.selectionMode(), GridModel::SelectionMode::ByRow);
        QVERIFY(g.highlight());
        QCOMPARE(g.row(), 1);
        QCOMPARE(g.col(), 1);
        QCOMPARE(g.colSel(), DeviceTable::ColumnCount - 1);
    }

    // Bytes not listed are 0, so a record without a format byte is in hex form; formats 1 and 3
    // ask for characters. The column goes through int() because a streamed value must have the
    // type its data column was added with.
    void decodesCell_data() {
        QTest::addColumn<Bytes>("record");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("text");
        auto hex = [](const char *h) { return QByteArray::fromHex(h); };
        const QByteArray fmtHexAscii = hex("01");
        const QByteArray fmtDecAscii = hex("03");

        QTest::newRow("char form sign")
            << Bytes{{R::valFormat, fmtHexAscii}, {R::pSflg, hex("2B")}} << int(ColPSflg) << "+,A";
        QTest::newRow("char form sign unprintable")
            << Bytes{{R::valFormat, fmtHexAscii}, {R::pSflg, hex("0D")}} << int(ColPSflg) << "0D";
        QTest::newRow("char form sign zero")
            << Bytes{{R::valFormat, fmtHexAscii}} << int(ColPSflg) << "";
        QTest::newRow("hex form sign") << Bytes{{R::pSflg, hex("2B")}} << int(ColPSflg) << "2B";
        // The comma separates the pieces of a cell, so it cannot be shown as a character and falls
        // back to hex; the cases here show the same for the blank, 0D and 80.
        QTest::newRow("char form comma sign is hex")
            << Bytes{{R::valFormat, fmtHexAscii}, {R::nSflg, hex("2C")}} << int(ColNSflg) << "2C";
        QTest::newRow("char form match byte")
            << Bytes{{R::valFormat, fmtDecAscii}, {R::valHbit, hex("31")}} << int(ColValHbit)
            << "1,A";
        QTest::newRow("char form match byte blank is hex")
            << Bytes{{R::valFormat, fmtDecAscii}, {R::valLbit, hex("20")}} << int(ColValLbit)
            << "20";
        QTest::newRow("char form match byte high is hex")
            << Bytes{{R::valFormat, fmtDecAscii}, {R::valLbit1, hex("80")}} << int(ColValLbit1)
            << "80";
        // One unprintable byte turns the whole command to hex. With cmdLen 3 instead of 4 the same
        // data ends before the 0D and reads "#01,A".
        QTest::newRow("char form command unprintable") << Bytes{{R::valFormat, fmtDecAscii},
                                                                {R::cmdLen, hex("04")},
                                                                {R::cmdData, hex("2330310D")}}
                                                       << int(ColCmdData) << "23 30 31 0D ";
        QTest::newRow("char form command printable") << Bytes{{R::valFormat, fmtDecAscii},
                                                              {R::cmdLen, hex("03")},
                                                              {R::cmdData, hex("2330310D")}}
                                                     << int(ColCmdData) << "#01,A";
        QTest::newRow("char form command with comma is hex") << Bytes{{R::valFormat, fmtDecAscii},
                                                                      {R::cmdLen, hex("03")},
                                                                      {R::cmdData, hex("412C42")}}
                                                             << int(ColCmdData) << "41 2C 42 ";
        QTest::newRow("hex form command")
            << Bytes{{R::cmdLen, hex("02")}, {R::cmdData, hex("4142")}} << int(ColCmdData)
            << "41 42 ";
        QTest::newRow("tail hex in hex form")
            << Bytes{{R::tailLen, hex("02")}, {R::tailData, hex("0D0A")}} << int(ColTailData)
            << "0D 0A ";
        QTest::newRow("tail hex in char form") << Bytes{{R::valFormat, fmtHexAscii},
                                                        {R::tailLen, hex("02")},
                                                        {R::tailData, hex("0D0A")}}
                                               << int(ColTailData) << "0D 0A ";
        // The tail does not follow the format byte: 0D 0A is hex in both forms, and 41 42 is text
        // even in hex form.
        QTest::newRow("tail chars in hex form")
            << Bytes{{R::tailLen, hex("02")}, {R::tailData, hex("4142")}} << int(ColTailData)
            << "AB,A";
        // Zero channels become empty pieces, so two characters give "0,1", six empty pieces and
        // the final "A". A comma or a non-zero control byte in one channel turns all eight to hex.
        QTest::newRow("char form channel characters")
            << Bytes{{R::valFormat, fmtHexAscii}, {R::chChar, hex("3031")}} << int(ColChChar)
            << "0,1,,,,,,,A";
        QTest::newRow("char form channel comma is hex")
            << Bytes{{R::valFormat, fmtHexAscii}, {R::chChar, hex("302C")}} << int(ColChChar)
            << "30,2C,00,00,00,00,00,00";
        QTest::newRow("char form channel control is hex")
            << Bytes{{R::valFormat, fmtHexAscii}, {R::chChar, hex("0001")}} << int(ColChChar)
            << "00,01,00,00,00,00,00,00";
        QTest::newRow("hex form channels")
            << Bytes{{R::chChar, hex("3031")}} << int(ColChChar) << "30,31,00,00,00,00,00,00";
        // The start number is the byte minus 2, 5 - 2 = 3, and is shown just when a check is set:
        // without one the 3 is lost and the cell reads plain 自定义.
        QTest::newRow("custom with check")
            << Bytes{{R::cmdXieyi, hex("05")}, {R::cmdCheck, hex("01")}} << int(ColXieYi)
            << "自定义,3";
        QTest::newRow("custom without check")
            << Bytes{{R::cmdXieyi, hex("05")}} << int(ColXieYi) << "自定义";
        QTest::newRow("DCON") << Bytes{{R::cmdXieyi, hex("01")}} << int(ColXieYi) << "DCON";
        // A count above the field width (8, or 40 for the command) makes the run blank instead of
        // cutting it to the width, while the count cell keeps showing the 9.
        QTest::newRow("run count above width empties run")
            << Bytes{{R::backLen, hex("09")}, {R::backData, hex("01")}} << int(ColBackData) << "";
        QTest::newRow("run count above width still shown")
            << Bytes{{R::backLen, hex("09")}} << int(ColBackLen) << "9";
        QTest::newRow("cmdLen above 40 empties command")
            << Bytes{{R::cmdLen, hex("29")}, {R::cmdData, hex("01")}} << int(ColCmdData) << "";
        QTest::newRow("check beyond list")
            << Bytes{{R::cmdCheck, hex("07")}} << int(ColCheck) << "";
        QTest::newRow("value type 3 beyond list")
            << Bytes{{R::valType, hex("03")}} << int(ColValType) << "";
        QTest::newRow("model beyond list") << Bytes{{R::devSn, hex("03")}} << int(ColDevName) << "";
        QTest::newRow("model") << Bytes{{R::devSn, hex("01")}} << int(ColDevName) << "ModelA";
        // The name is picked in order: a non-zero devSn selects the model, otherwise devCode is
        // looked up, and if that finds nothing entry 0 is shown.
        QTest::newRow("user template")
            << Bytes{{R::devCode, hex("05")}} << int(ColDevName) << "MyDev";
        QTest::newRow("unknown user template")
            << Bytes{{R::devCode, hex("06")}} << int(ColDevName) << "其它设备";
        QTest::newRow("model wins over code")
            << Bytes{{R::devSn, hex("02")}, {R::devCode, hex("05")}} << int(ColDevName) << "ModelB";
        QTest::newRow("attr") << Bytes{{R::devType, hex("03")}, {R::cmdType, hex("01")}}
                              << int(ColAttr) << "模拟出,下置（写）";
        QTest::newRow("devCode decimal")
            << Bytes{{R::devCode, hex("FF")}} << int(ColDevCode) << "255";
    }

    void decodesCell() {
        QFETCH(Bytes, record);
        QFETCH(int, col);
        QFETCH(QString, text);
        GridModel g(DeviceTable::ColumnCount, 1);
        Grid2x_Update(g, 1, recordWith(record), kModels, userName);
        QCOMPARE(g.text(1, col), text);
    }

    void slotsFillRowsInOrderAndKeepColumnZero() {
        GridModel g(DeviceTable::ColumnCount, 1);
        // Updating the row just past the end appends it, so the slots are filled in order, slot s
        // going to row s + 1. devChNum gets a different number per slot so that a row written in
        // the wrong place would show.
        for (int slot = 0; slot < 16; ++slot) {
            QByteArray rec(R::kSize, '\0');
            rec[R::devChNum] = static_cast<char>(slot + 1);
            Grid2x_Update(g, slot + 1, rec, kModels);
            QCOMPARE(g.rows(), slot + 2);
            QCOMPARE(g.row(), slot + 1);
        }
        for (int row = 1; row <= 16; ++row) {
            QCOMPARE(g.text(row, ColDevNo), QStringLiteral("DEV%1").arg(row - 1));
            QCOMPARE(g.text(row, ColDevChNum), QString::number(row));
        }
        // An existing row is overwritten cell by cell; column 0 is left alone.
        g.setText(3, ColMark, "*");
        g.setText(3, ColDevCode, "99");
        Grid2x_Update(g, 3, QByteArray(R::kSize, '\0'), kModels);
        QCOMPARE(g.text(3, ColMark), QStringLiteral("*"));
        QCOMPARE(g.text(3, ColDevCode), QStringLiteral("0"));
        QCOMPARE(g.rows(), 17);
    }

    // Only pSflg, the byte at offset 0, is present; the missing 103 bytes count as 0, so a short
    // record is still accepted.
    void shortRecordReadsAsZeros() {
        GridModel g(DeviceTable::ColumnCount, 1);
        Grid2x_Update(g, 1, QByteArray::fromHex("2B"), kModels);
        QCOMPARE(g.text(1, ColPSflg), QStringLiteral("2B"));
        QCOMPARE(g.text(1, ColCmdLen), QStringLiteral("0"));
    }

    // Every byte a sign, match, channel or run byte can hold survives decode then
    // encode in character form: what the cell cannot carry as a character is hex.
    void everyByteSurvivesCharacterForm_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("16进制(ASCII码)") << 1;
        QTest::newRow("10进制(ASCII码)") << 3;
        QTest::newRow("16进制") << 0;
    }

    void everyByteSurvivesCharacterForm() {
        QFETCH(int, format);
        for (int v = 0; v < 256; ++v) {
            QByteArray rec(R::kSize, '\0');
            rec[R::valFormat] = static_cast<char>(format);
            for (int off : {R::pSflg, R::nSflg, R::valHbit, R::valHbit1, R::valLbit, R::valLbit1})
                rec[off] = static_cast<char>(v);
            rec[R::chChar + 3] = static_cast<char>(v);
            rec[R::chChar + 4] = 'x';
            // The counts must be set, as bytes past a count are not shown in the row and would
            // come back as 0.
            rec[R::backLen] = 2;
            rec[R::backData] = static_cast<char>(v);
            rec[R::backData + 1] = 'Q';
            rec[R::backErrLen] = 1;
            rec[R::backErrData] = static_cast<char>(v);
            rec[R::tailLen] = 1;
            rec[R::tailData] = static_cast<char>(v);
            rec[R::cmdLen] = 3;
            rec[R::cmdData] = '#';
            rec[R::cmdData + 1] = static_cast<char>(v);
            rec[R::cmdData + 2] = '1';
            QCOMPARE(roundTrip(rec).toHex(' '), rec.toHex(' '));
        }
    }

    void randomRecordsSurviveDecodeThenEncode_data() {
        QTest::addColumn<bool>("charForm");
        QTest::addColumn<bool>("printableRuns");
        QTest::newRow("hex form") << false << false;
        QTest::newRow("char form, any bytes") << true << false;
        QTest::newRow("char form, printable bytes") << true << true;
    }

    void randomRecordsSurviveDecodeThenEncode() {
        QFETCH(bool, charForm);
        QFETCH(bool, printableRuns);
        // Constant seeds, 0, 1 or 3 above the base for the three data rows, make a failing record
        // come up again on the next run.
        QRandomGenerator rng(20240611u + charForm + 2 * printableRuns);
        auto below = [&](int n) { return static_cast<char>(rng.bounded(n)); };
        // The narrow range is 33 to 127: it leaves out the blank but still yields a comma (44),
        // which sends its cell back to hex.
        auto anyByte = [&]() {
            return printableRuns ? static_cast<char>(33 + rng.bounded(95)) : below(256);
        };
        for (int i = 0; i < 2000; ++i) {
            QByteArray rec(R::kSize, '\0');
            for (int off : {R::pSflg, R::nSflg, R::valHbit, R::valHbit1, R::valLbit, R::valLbit1})
                rec[off] = anyByte();
            // The bounds follow what a cell can carry: valPoint keeps one digit, and list fields
            // stay within their lists, since a value past the end would come back as 0. Plain
            // number cells take the full 0 to 255.
            rec[R::valPoint] = below(10);
            rec[R::valType] = below(3);
            rec[R::valStart] = below(256);
            rec[R::valBytes] = below(256);
            rec[R::valFormat] = charForm ? (rng.bounded(2) ? 1 : 3) : (rng.bounded(2) ? 0 : 2);
            rec[R::byteSort] = below(3);
            rec[R::cmdCheck] = below(7);
            rec[R::cmdXieyi] = below(256);
            // The cast is needed because char may be signed: 200 would then compare as -56 and
            // miss the rule. Without a check the decoder drops the start number, so a byte such as
            // 5 would come back as 2.
            if (static_cast<std::uint8_t>(rec[R::cmdXieyi]) > 2 && rec[R::cmdCheck] == 0)
                rec[R::cmdXieyi] = 2; // the check start only exists with a check
            rec[R::cmdCrcbytes] = below(4);
            rec[R::cmdCrclen] = below(256);
            rec[R::devChNum] = below(256);
            rec[R::chFormat] = below(4);
            rec[R::chStart] = below(256);
            rec[R::chBytes] = below(256);
            rec[R::backPos] = below(256);
            rec[R::backErrPos] = below(256);
            rec[R::tailPos] = below(3);
            rec[R::devType] = below(4);
            rec[R::devSn] = below(kModels.size());
            rec[R::cmdType] = below(2);
            rec[R::devCode] = below(256);
            for (int k = 0; k < R::kChCharLen; ++k)
                rec[R::chChar + k] = rng.bounded(4) == 0 ? '\0' : anyByte();
            // n may be 0 or the full width. Bytes after n stay 0, because the row shows no more
            // than n bytes and anything behind them would be lost.
            auto fillRun = [&](int countOff, int off, int width) {
                const int n = rng.bounded(width + 1);
                rec[countOff] = static_cast<char>(n);
                for (int k = 0; k < n; ++k)
                    rec[off + k] = anyByte();
            };
            fillRun(R::backLen, R::backData, R::kRunLen);
            fillRun(R::backErrLen, R::backErrData, R::kRunLen);
            fillRun(R::tailLen, R::tailData, R::kRunLen);
            fillRun(R::cmdLen, R::cmdData, R::kCmdDataLen);
            const QByteArray back = roundTrip(rec, userName);
            // Compared by hand so that the failure names the record's index; QFAIL leaves the
            // function, so the first mismatch ends this data row.
            if (back != rec)
                QFAIL(qPrintable(QStringLiteral("record %1:\n in  %2\n out %3")
                                     .arg(i)
                                     .arg(QString::fromLatin1(rec.toHex(' ')),
                                          QString::fromLatin1(back.toHex(' ')))));
        }
    }

    void decodeThenEncodeDropsWhatTheRowCannotHold() {
        QByteArray rec(R::kSize, '\0');
        rec[R::reserved] = 7;
        rec[R::cmdCrcbytes] = 9; // beyond its list
        rec[R::valPoint] = 12;   // first digit only
        rec[R::cmdXieyi] = 5;    // custom start without a check
        rec[R::backLen] = 1;
        rec[R::backData] = 1;
        rec[R::backData + 1] = 2; // beyond the count
        rec[R::tailLen] = 9;      // above the width
        rec[R::tailData] = 3;
        QByteArray expected(R::kSize, '\0');
        expected[R::valPoint] = 1;
        expected[R::cmdXieyi] = 2;
        expected[R::backLen] = 1;
        expected[R::backData] = 1;
        // The count 9 survives in its own cell while the run is emptied, so the 3 in tailData
        // comes back as 0. The 9 in cmdCrcbytes is lost altogether: it decodes to an empty text,
        // which encodes as 0.
        expected[R::tailLen] = 9;
        QCOMPARE(roundTrip(rec).toHex(' '), expected.toHex(' '));
    }
};

QTEST_GUILESS_MAIN(TestDevRecord)
#include "tst_devrecord.moc"
