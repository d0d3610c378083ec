/*
 * Checks the conversion between a grid row and the fixed-size binary record of a channel, for the
 * kinds DI, AI, DO and AO, and the frames that carry such a record. Expected bytes are mostly
 * written out by hand, so a wrong offset or byte order cannot cancel itself out between encoder
 * and decoder. Round trips then cover whole rows, and table-driven cases pin single cells or
 * fields. The last part covers writing through a fake port and updating the range column of the
 * calibration grids. Row 0 of a grid is its header, so a channel's number is also its row number.
 */
#include "protocol/channelcodec.h"

#include "fakeframeport.h"

#include <QTest>
#include <QTimer>

#include <cstring>

namespace {

// Short form for the byte literals below, two hex digits a byte.
QByteArray hex(const char *h) {
    return QByteArray::fromHex(h);
}

// A grid of the kind with one data row holding the given cells from column 2 on.
void fillRow(GridModel &g, int row, const QStringList &cells) {
    // Grows the grid when needed and never shrinks it: a grid with just its header becomes two
    // rows for row 1.
    if (g.rows() <= row)
        g.setRows(row + 1);
    // Columns 0 and 1 hold the blank header column and the channel label, so cell i belongs in
    // column i + 2.
    for (int i = 0; i < cells.size(); ++i)
        g.setText(row, i + 2, cells[i]);
}

// The reverse of fillRow. It takes each column from 2 on, so a comparison also fails when the
// number of columns is off.
QStringList rowCells(const GridModel &g, int row) {
    QStringList out;
    for (int c = 2; c < g.cols(); ++c)
        out << g.text(row, c);
    return out;
}

QByteArray singleLE(float f) {
    std::uint32_t bits;
    // Copying the bits avoids reading a float through a pointer of another type. The shifts then
    // put the lowest byte first on any host: 0.5 is 0x3F000000 and gives 00 00 00 3F.
    std::memcpy(&bits, &f, 4);
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((bits >> (8 * i)) & 0xFF);
    return b;
}

// A record of `size` bytes written field by field at offsets of the byte tables (in
// the test's own numbers, not the codec's constants); every other byte is 0.
using Fields = QList<QPair<int, QByteArray>>;
QByteArray literalRecord(int size, const Fields &fields) {
    QByteArray rec(size, '\0');
    for (const auto &[offset, bytes] : fields) {
        // A field running past the end would make the array longer rather than fail, and the size
        // under test would be wrong.
        Q_ASSERT(offset + bytes.size() <= size);
        // Replaces as many bytes as it inserts, so the fields behind keep their offsets.
        rec.replace(offset, bytes.size(), bytes);
    }
    return rec;
}

} // namespace

// Needed to carry Fields through a test data table, and it has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Fields)

class TestChannelCodec : public QObject {
    Q_OBJECT
private slots:
    void headersMatchTheColumnCounts() {
        for (int k = 0; k < kChannelKinds; ++k) {
            const QStringList h = ChannelCodec::headerTexts(ChannelKind(k));
            // Ties the header texts to the column constants, so a column added in one place alone
            // is noticed.
            QCOMPARE(h.size(), kChannelCols[k]);
            QCOMPARE(h[0], QString());
            QCOMPARE(h[1], QString("通道"));
        }
        // Spot checks near the end of a header: an inserted or lost text would shift them.
        QCOMPARE(ChannelCodec::headerTexts(KindAI)[17], QString("号码表选择"));
        QCOMPARE(ChannelCodec::headerTexts(KindAO)[10], QString("短信指令内容"));
    }

    void diExampleEncodesByteForByte() {
        GridModel g(kChannelCols[KindDI], 1);
        // The cells become byte 0 (5), byte 1 (3), an interval of 60, the high text, the low count
        // 0, the low interval 60, an empty low text, phone mask 0 and the link.
        fillRow(g, 1, {"5", "3", "60", "门开", "0", "60", "", "0", "是,5"});
        ChannelCodec::EncodeError err;
        const auto rec = ChannelCodec::encodeRow(KindDI, g, 1, &err);
        QVERIFY(rec);
        QCOMPARE(rec->size(), 126);
        QByteArray want(126, '\0');
        want[0] = 0x05;
        want[1] = 0x03;
        want.replace(2, 4, hex("0000003C"));
        // The text's length is counted in bytes: two characters of two bytes each give 4. The
        // characters follow with the high byte first.
        want.replace(6, 2, hex("0004"));
        want.replace(8, 4, hex("95E85F00"));
        want.replace(57, 4, hex("0000003C"));
        // The link cell "是,5" splits into the mask 5 here and the flag 1 in the byte after it.
        want[111] = 0x05;
        want[112] = 0x01;
        QCOMPARE(rec->toHex(' '), want.toHex(' '));
    }

    void diExampleDecodesBackAndLeavesAnEmptyTextUnwritten() {
        QByteArray rec(126, '\0');
        rec[0] = 0x05;
        rec[1] = 0x03;
        rec.replace(2, 4, hex("0000003C"));
        rec.replace(6, 6, hex("000495E85F00"));
        // Count and text in one piece: 2 bytes of length, then 4 bytes of text.
        rec.replace(57, 4, hex("0000003C"));
        rec[111] = 0x05;
        rec[112] = 0x01;
        // Holds only the header, so decoding channel 3 has to add rows up to index 3, which makes
        // four.
        GridModel g(kChannelCols[KindDI], 1);
        QVERIFY(Grid1x_Update(g, KindDI, 3, rec));
        QCOMPARE(g.rows(), 4);
        QCOMPARE(g.text(3, 1), QString("CH3"));
        QCOMPARE(rowCells(g, 3), QStringList({"5", "3", "60", "门开", "0", "60", "", "0", "是,5"}));
        // The row is shown as the one transferred.
        QCOMPARE(g.row(), 3);
        QCOMPARE(g.selectionMode(), GridModel::SelectionMode::ByRow);
        // Selection by row with the last column as its end marks the whole row.
        QCOMPARE(g.colSel(), g.cols() - 1);

        // A text whose count is 0 does not overwrite what the cell holds.
        g.setText(3, 8, "old");
        Grid1x_Update(g, KindDI, 3, rec);
        QCOMPARE(g.text(3, 8), QString("old"));
    }

    // One example record of AI, DO and AO written from the byte tables, every field a
    // value of its own, against the row it is: encoded byte for byte, decoded cell for
    // cell.
    void literalRecordsOfEachKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<Fields>("fields");
        // Integers stand high byte first and singles low byte first: 600 is 00000258, while 20, as
        // a single 0x41A00000, is 0000A041. Cells and record also differ in order, so each field
        // has a value that shows where it went.
        QTest::newRow("AI") << int(KindAI)
                            << QStringList{"12",  "电流0－20mA", "5",      "4",    "20",     "-40",
                                           "100", "3",           "600",    "95.5", "温度高", "2",
                                           "30",  "-1.25",       "温度低", "6"}
                            << Fields{{0, hex("0C")},            // filter time 12
                                      {1, hex("03")},            // high-alarm count 3
                                      {2, hex("00000258")},      // high-alarm interval 600
                                      {6, hex("0006")},          // high text, 6 bytes
                                      {8, hex("6E295EA69AD8")},  // 温度高
                                      {56, hex("02")},           // low-alarm count 2
                                      {57, hex("0000001E")},     // low-alarm interval 30
                                      {61, hex("0006")},         // low text, 6 bytes
                                      {63, hex("6E295EA64F4E")}, // 温度低
                                      {111, hex("01")},          // input type 电流0－20mA
                                      {112, hex("05")},          // change-upload band 5 %
                                      {113, hex("000006")},      // recipients 6
                                      {116, hex("00008040")},    // actual minimum 4
                                      {120, hex("0000A041")},    // actual maximum 20
                                      {124, hex("000020C2")},    // range minimum -40
                                      {128, hex("0000C842")},    // range maximum 100
                                      {132, hex("0000BF42")},    // high-alarm limit 95.5
                                      {136, hex("0000A0BF")}};   // low-alarm limit -1.25
        // Each command has a slot of 50 bytes, 2 for the length and 48 for the text. The slots
        // start at 5 and 55 and end at 105, the size of the record.
        QTest::newRow("DO") << int(KindDO) << QStringList{"上电默认开状态", "30", "开阀", "关阀"}
                            << Fields{{0, hex("03")},         // power-on: 上电默认开状态
                                      {1, hex("0000001E")},   // pulse time 30
                                      {5, hex("0004")},       // high command, 4 bytes
                                      {7, hex("5F009600")},   // 开阀
                                      {55, hex("0004")},      // low command, 4 bytes
                                      {57, hex("51739600")}}; // 关阀
        // The pulse time is the eighth cell but comes second in the record. Six characters make
        // the length 12, or 000C.
        QTest::newRow("AO") << int(KindAO)
                            << QStringList{"上电默认值", "电压0－10V", "2", "10",    "-5",
                                           "100",        "50",         "9", "[V][5]"}
                            << Fields{{0, hex("02")},       // power-on: 上电默认值
                                      {1, hex("00000009")}, // pulse time 9
                                      {5, hex("000C")},     // command, 12 bytes
                                      {7, hex("005B0056005D005B0035005D")}, // [V][5]
                                      {55, hex("02")},                      // output 电压0－10V
                                      {56, hex("00000040")},                // actual minimum 2
                                      {60, hex("00002041")},                // actual maximum 10
                                      {64, hex("0000A0C0")},                // range minimum -5
                                      {68, hex("0000C842")},                // range maximum 100
                                      {72, hex("00004842")}};               // default value 50
    }
    void literalRecordsOfEachKind() {
        QFETCH(int, kind);
        QFETCH(QStringList, cells);
        QFETCH(Fields, fields);
        const auto k = ChannelKind(kind);
        // Written as plain numbers so that a wrong length constant in the codec shows up here.
        const int size = kind == KindAI ? 140 : kind == KindDO ? 105 : 76;
        const QByteArray want = literalRecord(size, fields);
        GridModel src(kChannelCols[k], 1);
        fillRow(src, 1, cells);
        const auto rec = ChannelCodec::encodeRow(k, src, 1);
        QVERIFY(rec);
        QCOMPARE(rec->toHex(' '), want.toHex(' '));
        GridModel dst(kChannelCols[k], 1);
        // Decodes the hand-written record, not the encoder's result, so each direction is checked
        // on its own.
        QVERIFY(Grid1x_Update(dst, k, 1, want));
        QCOMPARE(rowCells(dst, 1), cells);
    }

    void roundTripsEveryColumn_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("cells");
        // Upper limits: 255 for a byte, 2147483647 for an interval, 16777215 for the 24-bit phone
        // mask. The line feed in a text and a link without a mask must survive as well.
        QTest::newRow("DI")
            << int(KindDI)
            << QStringList{
                   "255",      "1", "2147483647", "高\n报警", "7", "0", "低报警ABCDEFGHIJKLMNOPQRS",
                   "16777215", "是"};
        // The largest link mask that fits its one byte.
        QTest::newRow("DI link mask")
            << int(KindDI) << QStringList{"0", "0", "1", "x", "0", "9", "y", "5", "是,255"};
        QTest::newRow("AI") << int(KindAI)
                            << QStringList{"12",  "电流0－20mA", "100",    "4",    "20",     "-40",
                                           "100", "3",           "600",    "95.5", "温度高", "2",
                                           "30",  "-1.25",       "温度低", "6"};
        // Numbers are spelled the way the decoder prints them, with at most seven significant
        // digits and an exponent for very large or small values. Another spelling, such as
        // 0.00001, would come back as 1E-05 and fail.
        QTest::newRow("AI extremes")
            << int(KindAI)
            << QStringList{"0", "电压0－10V", "0", "1E+20", "1E-05", "3.141593", "-0.001", "0",
                           "0", "123456.7",   "",  "0",     "0",     "0",        "",       "0"};
        // The lone carriage return at the end is not part of a line end and has to come back
        // unchanged.
        QTest::newRow("DO") << int(KindDO) << QStringList{"上电默认开状态", "30", "开阀", "关阀\r"};
        QTest::newRow("AO") << int(KindAO)
                            << QStringList{"上电默认值", "电压0－10V", "0",
                                           "10",         "0",          "100",
                                           "50",         "9",          "[输出电压][5.1]"};
    }
    void roundTripsEveryColumn() {
        QFETCH(int, kind);
        QFETCH(QStringList, cells);
        const auto k = ChannelKind(kind);
        GridModel src(kChannelCols[k], 1);
        fillRow(src, 1, cells);
        const auto rec = ChannelCodec::encodeRow(k, src, 1);
        QVERIFY(rec);
        QCOMPARE(rec->size(), ChannelCodec::kRecordLength[k]);
        GridModel dst(kChannelCols[k], 1);
        QVERIFY(Grid1x_Update(dst, k, 1, *rec));
        QStringList want = cells;
        // The decoder shows CR LF as a line feed, so the expected cells are brought to the same
        // form.
        for (QString &c : want)
            c.replace("\r\n", "\n");
        QCOMPARE(rowCells(dst, 1), want);
        // Encoding the decoded row gives the same record.
        QCOMPARE(ChannelCodec::encodeRow(k, dst, 1)->toHex(), rec->toHex());
    }

    void byteOrdersAndOffsets() {
        GridModel ai(kChannelCols[KindAI], 1);
        // The integers are picked so that swapped bytes would show: 258 is 0x102, 65536 is 0x10000
        // and 131077 is 0x020005.
        fillRow(ai, 1,
                {"1", "电压0－10V", "2", "0.5", "20", "-40", "100", "4", "258", "1", "", "5",
                 "65536", "-1.25", "", "131077"});
        const QByteArray rec = *ChannelCodec::encodeRow(KindAI, ai, 1);
        QCOMPARE(rec.mid(AiRecord::kActualMin, 4), singleLE(0.5f));
        // The same field again as a literal, which also checks the helper singleLE.
        QCOMPARE(rec.mid(AiRecord::kActualMin, 4), hex("0000003F"));
        QCOMPARE(rec.mid(AiRecord::kRangeMin, 4), singleLE(-40.0f));
        QCOMPARE(rec.mid(AiRecord::kLowLimit, 4), singleLE(-1.25f));
        QCOMPARE(rec.mid(AiRecord::kHighInterval, 4), hex("00000102"));
        QCOMPARE(rec.mid(AiRecord::kLowInterval, 4), hex("00010000"));
        QCOMPARE(rec.mid(AiRecord::kPhoneMask, 3), hex("020005"));
        QCOMPARE(int(rec[AiRecord::kRangeCode]), 2);
        QCOMPARE(int(rec[AiRecord::kUploadBand]), 2);
        QCOMPARE(int(rec[AiRecord::kHighCount]), 4);

        GridModel ao(kChannelCols[KindAO], 1);
        fillRow(ao, 1, {"掉电保存状态", "电流0－20mA", "4", "20", "0", "1", "0.5", "70000", "A"});
        const QByteArray aorec = *ChannelCodec::encodeRow(KindAO, ao, 1);
        QCOMPARE(int(aorec[AoRecord::kPowerOnMode]), 1);
        QCOMPARE(int(aorec[AoRecord::kRangeCode]), 1);
        // 70000 is 0x11170, stored in four bytes with the highest first.
        QCOMPARE(aorec.mid(AoRecord::kPulseTime, 4), hex("00011170"));
        // A length of 2 bytes, then the letter A as 0041.
        QCOMPARE(aorec.mid(AoRecord::kCommand, 4), hex("00020041"));
        QCOMPARE(aorec.mid(AoRecord::kDefaultValue, 4), singleLE(0.5f));
    }

    void cellEncodingRules_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("bytes");
        // Byte cells wrap: 300 - 256 = 44, which is 2C. A negative number does not wrap to FF but
        // becomes 0.
        QTest::newRow("byte modulo 256") << int(KindDI) << 2 << "300" << 0 << hex("2C");
        QTest::newRow("byte negative") << int(KindDI) << 2 << "-1" << 0 << hex("00");
        // A half is rounded to the even neighbour, so 2.5 gives 2 and not 3.
        QTest::newRow("byte half to even") << int(KindDI) << 2 << "2.5" << 0 << hex("02");
        QTest::newRow("long negative is 0") << int(KindDI) << 4 << "-5" << 2 << hex("00000000");
        // Digits at the start count and the rest is dropped: "12abc" gives 12.
        QTest::newRow("long leading number") << int(KindDI) << 4 << "12abc" << 2 << hex("0000000C");
        // Only the full text of a list entry matches; its beginning alone is stored as 0.
        QTest::newRow("list not an item") << int(KindAI) << 3 << "电流" << 111 << hex("00");
        QTest::newRow("list item") << int(KindAI) << 3 << "电流0－20mA" << 111 << hex("01");
        // Mask and flag are stored independently: without 是 the flag is 0, yet the mask 5 is still
        // written.
        QTest::newRow("link without 是") << int(KindDI) << 10 << "否,5" << 111 << hex("0500");
        QTest::newRow("link 是 only") << int(KindDI) << 10 << "是" << 111 << hex("0001");
        QTest::newRow("link mask mod 256") << int(KindDI) << 10 << "是,257" << 111 << hex("0101");
        // The mask is looked for after a comma, so a semicolon leaves it 0 while the flag is set.
        QTest::newRow("link no comma") << int(KindDI) << 10 << "是;5" << 111 << hex("0001");
        // 16777217 is 2 to the 24th plus 1; the three bytes keep the low 24 bits, which are 1.
        QTest::newRow("phone mask 24 bits")
            << int(KindDI) << 9 << "16777217" << 113 << hex("000001");
        // The line feed turns into two characters, so three characters in the cell become four in
        // the record, 8 bytes.
        QTest::newRow("LF goes as CR LF")
            << int(KindDO) << 4 << "a\nb" << 5 << hex("00080061000D000A0062");
        // The longest text allowed: 24 characters are 48 bytes, 0030, and fill the slot.
        QTest::newRow("24 characters fit")
            << int(KindDO) << 5 << QString(24, 'x') << 55 << hex("0030");
    }
    void cellEncodingRules() {
        QFETCH(int, kind);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        const auto k = ChannelKind(kind);
        // Header and one data row. The other cells stay empty, and a row of empty cells still
        // encodes.
        GridModel g(kChannelCols[k], 2);
        g.setText(1, column, text);
        const auto rec = ChannelCodec::encodeRow(k, g, 1);
        QVERIFY(rec);
        QCOMPARE(rec->mid(offset, bytes.size()).toHex(' '), bytes.toHex(' '));
    }

    void cellsThatDoNotFitRefuseTheRecord_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("error");
        // One character more than the slot holds. A text that is too long is refused, not cut.
        QTest::newRow("25 characters") << int(KindDI) << 5 << QString(25, QChar(0x95E8))
                                       << int(ChannelCodec::EncodeError::TextTooLong);
        // The cell has 24 characters, but its line feed is written as CR LF, which makes 25. The
        // limit applies to the text as written.
        QTest::newRow("24 with a line end") << int(KindAO) << 10 << QString(23, 'a') + "\n"
                                            << int(ChannelCodec::EncodeError::TextTooLong);
        QTest::newRow("negative phone mask")
            << int(KindAI) << 17 << "-1" << int(ChannelCodec::EncodeError::BadNumber);
        // Refused, unlike 16777217, which is cut down to 24 bits.
        QTest::newRow("huge phone mask")
            << int(KindDI) << 9 << "1E+12" << int(ChannelCodec::EncodeError::BadNumber);
        // A negative mask is an error here, although a plain byte cell with a negative number is
        // written as 0.
        QTest::newRow("negative link mask")
            << int(KindDI) << 10 << "是,-1" << int(ChannelCodec::EncodeError::BadNumber);
        // The largest single is about 3.4E+38.
        QTest::newRow("single overflow")
            << int(KindAO) << 8 << "1E+39" << int(ChannelCodec::EncodeError::BadNumber);
    }
    void cellsThatDoNotFitRefuseTheRecord() {
        QFETCH(int, kind);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(int, error);
        const auto k = ChannelKind(kind);
        GridModel g(kChannelCols[k], 2);
        g.setText(1, column, text);
        // Starts as None, so a refusal that forgets to report its reason fails the comparison
        // below.
        ChannelCodec::EncodeError err = ChannelCodec::EncodeError::None;
        QVERIFY(!ChannelCodec::encodeRow(k, g, 1, &err));
        QCOMPARE(int(err), error);

        // writeChParam sends nothing and arms no time-out.
        FakeFramePort port;
        QTimer timer1;
        // Encoding has to succeed before the port is used: a refused row gives 0, with no frame
        // sent and the timer left alone.
        QCOMPARE(writeChParam(1, k, g, port.transport(), &timer1), 0);
        QVERIFY(port.sent.isEmpty());
        QVERIFY(!timer1.isActive());
    }

    void decodingRules_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("phone mask 5") << int(KindDI) << 113 << hex("000005") << 9 << "5";
        QTest::newRow("phone mask all") << int(KindDI) << 113 << hex("FFFFFF") << 9 << "16777215";
        // Three bytes, highest first: 0x010203 is 66051.
        QTest::newRow("AI phone mask") << int(KindAI) << 113 << hex("010203") << 17 << "66051";
        QTest::newRow("link flag, no mask") << int(KindDI) << 111 << hex("0001") << 10 << "是";
        // A mask without its flag shows nothing, and only a flag of exactly 1 counts as linked, as
        // the next row checks with 2.
        QTest::newRow("mask, no flag") << int(KindDI) << 111 << hex("0500") << 10 << "";
        QTest::newRow("flag 2 is not linked") << int(KindDI) << 111 << hex("0502") << 10 << "";
        // A code outside the list gives an empty cell, not an error text.
        QTest::newRow("power-on mode 5") << int(KindDO) << 0 << hex("05") << 2 << "";
        QTest::newRow("AO type 3") << int(KindAO) << 55 << hex("03") << 3 << "";
        // 50 bytes are more than the 48 of the slot, so the text is dropped as a whole.
        QTest::newRow("text count 50") << int(KindDI) << 6 << hex("00320041") << 5 << "";
        // Only the low byte of the length counts: 0104 is read as 4 bytes, the two letters AB.
        QTest::newRow("count high byte ignored")
            << int(KindDI) << 6 << hex("010400410042") << 5 << "AB";
        QTest::newRow("CR LF shows as LF")
            << int(KindDO) << 5 << hex("00060061000D000A") << 4 << "a\n";
        QTest::newRow("lone CR kept") << int(KindDO) << 55 << hex("0002000D") << 5 << "\r";
        QTest::newRow("single 20") << int(KindAO) << 60 << hex("0000A041") << 5 << "20";
        QTest::newRow("single 0.1") << int(KindAI) << 116 << singleLE(0.1f) << 5 << "0.1";
        QTest::newRow("single large") << int(KindAI) << 116 << singleLE(3e20f) << 5 << "3E+20";
        // Seven significant digits remain, so 12345678 is rounded to 1.234568E+07.
        QTest::newRow("single 8 digits")
            << int(KindAI) << 116 << singleLE(12345678.0f) << 5 << "1.234568E+07";
    }
    void decodingRules() {
        QFETCH(int, kind);
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(int, column);
        QFETCH(QString, text);
        const auto k = ChannelKind(kind);
        QByteArray rec(ChannelCodec::kRecordLength[k], '\0');
        // Sets just the field under test in a record of zeros.
        rec.replace(offset, bytes.size(), bytes);
        GridModel g(kChannelCols[k], 1);
        Grid1x_Update(g, k, 1, rec);
        QCOMPARE(g.text(1, column), text);
    }

    void powerOnModeOutsideTheListGoesBackAsNoOperation() {
        QByteArray rec(105, '\0');
        rec[0] = 5;
        GridModel g(kChannelCols[KindDO], 1);
        // Mode 5 leaves the cell empty, and an empty cell is no list entry, so encoding writes 0
        // and not the 5 that came in.
        Grid1x_Update(g, KindDO, 1, rec);
        QCOMPARE(int(ChannelCodec::encodeRow(KindDO, g, 1)->at(0)), 0);
    }

    void unconvertibleFieldEmptiesOnlyItsCell() {
        // High interval with its top bit set, low interval fine, a NaN threshold.
        QByteArray rec(140, '\0');
        rec[0] = 7;
        // With the top bit set the value is above 2147483647, the largest interval a cell takes.
        rec.replace(AiRecord::kHighInterval, 4, hex("80000000"));
        rec.replace(AiRecord::kLowInterval, 4, hex("0000003C"));
        rec.replace(AiRecord::kHighLimit, 4, hex("0000C07F")); // NaN
        rec.replace(AiRecord::kLowLimit, 4, hex("000080FF"));  // -inf
        rec.replace(AiRecord::kLowText, 4, hex("00024F60"));
        rec.replace(AiRecord::kPhoneMask, 3, hex("000009"));
        GridModel g(kChannelCols[KindAI], 2);
        // Old texts show the difference between a cell that is emptied and one that is skipped: a
        // number that cannot be converted must not leave the previous value standing.
        g.setText(1, 10, "stale");
        g.setText(1, 11, "stale");
        // The false result reports that some field failed; the fields after it are decoded all the
        // same, as the checks below show.
        QVERIFY(!Grid1x_Update(g, KindAI, 1, rec));
        QCOMPARE(g.text(1, 2), QString("7"));
        QCOMPARE(g.text(1, 10), QString());
        QCOMPARE(g.text(1, 11), QString());
        QCOMPARE(g.text(1, 14), QString("60"));
        QCOMPARE(g.text(1, 15), QString());
        QCOMPARE(g.text(1, 16), QString("你"));
        QCOMPARE(g.text(1, 17), QString("9"));
    }

    void shortRecordDecodesWhatItHolds() {
        GridModel g(kChannelCols[KindAI], 1);
        // Two bytes cover just the filter time (9, column 2) and the high-alarm count (1, column
        // 9). The interval starts at byte 2, so its cell stays empty, and the result is false.
        QVERIFY(!Grid1x_Update(g, KindAI, 2, hex("0901")));
        QCOMPARE(g.text(2, 1), QString("CH2"));
        QCOMPARE(g.text(2, 2), QString("9"));
        QCOMPARE(g.text(2, 9), QString("1"));
        QCOMPARE(g.text(2, 10), QString());
        // Row 0 is the header, so channel 0 is refused even with a record of the right size.
        QVERIFY(!Grid1x_Update(g, KindDI, 0, QByteArray(126, '\0')));
    }

    void writeFramesPerKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("ch");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("length");
        // The head's last byte is the channel less one: 1 gives 00, 64 gives 3F and 256 gives FF,
        // the most one byte can hold. The frame's length is 6 bytes of head, the record and 2
        // bytes of check sum, for DI 6 + 126 + 2 = 134.
        QTest::newRow("DI 1") << int(KindDI) << 1 << hex("688B00800200") << 134;
        QTest::newRow("AI 64") << int(KindAI) << 64 << hex("688B008E033F") << 148;
        QTest::newRow("DO 2") << int(KindDO) << 2 << hex("688B006B0101") << 113;
        QTest::newRow("AO 1") << int(KindAO) << 1 << hex("688B004E0400") << 84;
        QTest::newRow("DI 256") << int(KindDI) << 256 << hex("688B008002FF") << 134;
    }
    void writeFramesPerKind() {
        QFETCH(int, kind);
        QFETCH(int, ch);
        QFETCH(QByteArray, head);
        QFETCH(int, length);
        const auto k = ChannelKind(kind);
        // One row more than the channel number, because of the header row.
        GridModel g(kChannelCols[k], ch + 1);
        FakeFramePort port;
        QTimer timer1;
        QCOMPARE(writeChParam(ch, k, g, port.transport(), &timer1), 1);
        QCOMPARE(port.sent.size(), 1);
        const QByteArray f = port.sent[0];
        QCOMPARE(f.size(), length);
        QCOMPARE(f.left(6).toHex(' '), head.toHex(' '));
        // Computing the check sum anew over all but the last two bytes must give the same frame.
        QCOMPARE(withCrc(f.left(length - 2)), f);
        QCOMPARE(f.mid(6, length - 8), *ChannelCodec::encodeRow(k, g, ch));
        QVERIFY(timer1.isActive());
        // Sending arms the time-out for the answer, in milliseconds.
        QCOMPARE(timer1.interval(), 5000);
        // The row written becomes the current one, as it does when a record is decoded.
        QCOMPARE(g.row(), ch);
    }

    void writeChParamRefusals() {
        // With 70 rows the grid does hold a row 65, so the refusal comes from the limit of 64 AI
        // channels and not from a missing row.
        GridModel ai(kChannelCols[KindAI], 70);
        FakeFramePort port;
        QTimer timer1;
        QCOMPARE(writeChParam(65, KindAI, ai, port.transport(), &timer1), 0);
        // Would address the header row.
        QCOMPARE(writeChParam(0, KindAI, ai, port.transport(), &timer1), 0);
        GridModel di(kChannelCols[KindDI], 2);
        QCOMPARE(writeChParam(257, KindDI, di, port.transport(), &timer1), 0);
        QVERIFY(port.sent.isEmpty());
        // A channel out of range is refused quietly; only the closed port below leads to a dialog.
        QCOMPARE(port.dialogs, 0);
        QVERIFY(!timer1.isActive());

        port.open = false;
        ChannelCodec::EncodeError err;
        QCOMPARE(writeChParam(1, KindDI, di, port.transport(), &timer1, &err), 0);
        QCOMPARE(port.dialogs, 1);
        // A reason of its own lets the caller tell a closed port from a cell that does not fit.
        QCOMPARE(err, ChannelCodec::EncodeError::PortClosed);
        QVERIFY(port.sent.isEmpty());
        QVERIFY(!timer1.isActive());
    }

    void rangeColumns_data() {
        QTest::addColumn<bool>("analogOutput");
        QTest::addColumn<int>("moduleType");
        QTest::addColumn<int>("ch");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("cell");
        QTest::newRow("AI other") << false << 2 << 1 << 0 << "其它";
        QTest::newRow("AI current") << false << 2 << 8 << 1 << "20mA";
        QTest::newRow("AI voltage") << false << 2 << 3 << 2 << "10V";
        // For AI, codes 3 and 10 empty the cell while 11 leaves it as it was.
        QTest::newRow("AI code 3") << false << 2 << 3 << 3 << "";
        QTest::newRow("AI code 10") << false << 2 << 3 << 10 << "";
        QTest::newRow("AI code 11 untouched") << false << 2 << 3 << 11 << "keep";
        // Channel 8 is still updated and channel 9 is not; for AO the same border lies between 2
        // and 3.
        QTest::newRow("AI channel 9 untouched") << false << 2 << 9 << 1 << "keep";
        QTest::newRow("digital module") << false << 1 << 1 << 1 << "keep";
        QTest::newRow("AO voltage") << true << 2 << 2 << 2 << "10V";
        // Unlike AI, an AO code beyond the known ones shows 其它 and not an empty cell.
        QTest::newRow("AO code 3") << true << 2 << 1 << 3 << "其它";
        QTest::newRow("AO code 200") << true << 2 << 1 << 200 << "其它";
        QTest::newRow("AO channel 3 untouched") << true << 2 << 3 << 1 << "keep";
        QTest::newRow("AO other module") << true << 0 << 1 << 1 << "keep";
    }
    void rangeColumns() {
        QFETCH(bool, analogOutput);
        QFETCH(int, moduleType);
        QFETCH(int, ch);
        QFETCH(int, code);
        QFETCH(QString, cell);
        Tables t;
        GridModel &grid = analogOutput ? *t.aoCalib : *t.aiCalib;
        // Remembered to check that an update never adds rows for a channel the grid does not have.
        const int rows = grid.rows();
        // A marker text: finding it again proves that the update left the cell alone.
        grid.setText(ch, 1, "keep");
        QByteArray rec(analogOutput ? 76 : 140, '\0');
        // Code 200 does not fit a signed char and may be stored as a negative value, so the row
        // with 200 also checks that the byte is read as unsigned.
        rec[analogOutput ? AoRecord::kRangeCode : AiRecord::kRangeCode] = char(code);
        if (analogOutput)
            GridAO_UpdateRange(grid, moduleType, ch, rec);
        else
            GridAI_UpdateRange(grid, moduleType, ch, rec);
        QCOMPARE(grid.rows(), rows);
        if (ch < rows)
            QCOMPARE(grid.text(ch, 1), cell);
    }
};

// The timers need an application object for their events, but no widgets are used, so the one
// without a GUI is enough.
QTEST_GUILESS_MAIN(TestChannelCodec)
#include "tst_channelcodec.moc"
