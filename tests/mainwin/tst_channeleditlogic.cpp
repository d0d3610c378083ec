/*
 * Checks the plain text and number rules behind the channel editors, with no widgets: clamping,
 * the SMS length limit, default ranges, and the recipient and link cells. Most checks are
 * table-driven: Qt Test runs the method ending in _data first, then the method of the same name
 * once per row, which reads its columns with QFETCH. The later tests send cells through
 * ChannelCodec::encodeRow and Grid1x_Update, so the meaning the editors give a cell is held
 * against the bytes of the record. The class has no fields, so no test depends on another.
 */
#include "common/gridmodel.h"
#include "mainwin/channeleditlogic.h"
#include "protocol/channelcodec.h"

#include <QTest>

using namespace ChannelEditLogic;

// QVariant must know an enum before it can serve as a test column. The macro has to stand outside
// the class and before the first addColumn that uses the type.
Q_DECLARE_METATYPE(ChannelEditLogic::Clamp)
Q_DECLARE_METATYPE(ChannelKind)

class TestChannelEditLogic : public QObject {
    Q_OBJECT
private slots:
    // Byte bounds a number to 0 through 255, NotNegative has only the lower bound, and None lets
    // everything through. A text within its bounds keeps its exact spelling instead of being
    // rewritten as a plain number.
    void clampKeepsOrReplacesText_data() {
        QTest::addColumn<Clamp>("clamp");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // the text after the clamp
        const Clamp b = Clamp::Byte;
        const Clamp n = Clamp::NotNegative;
        QTest::newRow("300 count") << b << "300"
                                   << "255";
        QTest::newRow("255 stays") << b << "255"
                                   << "255";
        // The bound is tested before any rounding: 255.4 is already above 255, so the text is
        // replaced.
        QTest::newRow("fraction above") << b << "255.4"
                                        << "255";
        QTest::newRow("exponent above") << b << "1E3"
                                        << "255";
        // Hexadecimal input with the &H prefix is read as a number. &HFF is 255 and keeps its
        // spelling, while &H100 is 256 and becomes the decimal text 255.
        QTest::newRow("hex 255 stays") << b << "&HFF"
                                       << "&HFF";
        QTest::newRow("hex 256") << b << "&H100"
                                 << "255";
        QTest::newRow("negative count") << b << "-3"
                                        << "0";
        QTest::newRow("small negative fraction") << b << "-0.1"
                                                 << "0";
        // A lone minus sign is no negative number yet, so it stays, unlike -3, which turns into 0.
        QTest::newRow("minus sign only") << b << "-"
                                         << "-";
        QTest::newRow("12abc stays") << b << "12abc"
                                     << "12abc";
        QTest::newRow("abc stays") << b << "abc"
                                   << "abc";
        QTest::newRow("empty stays") << b << ""
                                     << "";
        // Blanks between digits are skipped when the number is read: "3 00" counts as 300 and is
        // clamped.
        QTest::newRow("blanks inside") << b << "3 00"
                                       << "255";
        QTest::newRow("interval -3") << n << "-3"
                                     << "0";
        QTest::newRow("interval large stays") << n << "99999"
                                              << "99999";
        // Minus zero is not below zero, so the lower bound leaves its spelling alone.
        QTest::newRow("interval -0 stays") << n << "-0"
                                           << "-0";
        QTest::newRow("no clamp") << Clamp::None << "-300"
                                  << "-300";
    }
    void clampKeepsOrReplacesText() {
        QFETCH(Clamp, clamp);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // An empty result from clampText means that the text may stay, which value_or turns back
        // into the typed text for the comparison.
        QCOMPARE(clampText(clamp, text).value_or(text), expected);
        // A clamped text clamps to itself: the second run of the handling changes nothing.
        QVERIFY(!clampText(clamp, expected));
    }

    // The limit is 24 units. Excess is taken from just before the cursor, where the new text was
    // entered, so older text behind it survives, and the cursor moves back by what was removed.
    void smsTextLimit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedCursor");
        const QString a23(23, QLatin1Char('a'));
        const QString a24(24, QLatin1Char('a'));
        QTest::newRow("24 fits") << a24 << 24 << a24 << 24;
        QTest::newRow("25th typed at the end") << a24 + "b" << 25 << a24 << 24;
        // Five a's, the X and 19 more a's make 25 units. The one unit too many is the X before
        // cursor 6, which leaves the cursor at 5.
        QTest::newRow("typed in the middle") << "aaaaaX" + a24.mid(5) << 6 << a24 << 5;
        QTest::newRow("paste in the middle")
            << "aaaaXYZ" + QString(20, QLatin1Char('a')) << 7 << "aaaa" + QString(20, 'a') << 4;
        // With nothing in front of the cursor to remove, the cut falls on the end of the text and
        // the cursor stays at 0.
        QTest::newRow("cursor at the start cuts the end") << a24 + "bc" << 0 << a24 << 0;
        // 23 letters and a line end that counts two make 25, so the line end goes as a whole and
        // 23 remain. In the next row 11 + 2 + 11 is exactly 24 and fits.
        QTest::newRow("line end counts two") << a23 + "\n" << 24 << a23 << 23;
        QTest::newRow("line end fits") << QString(11, 'a') + "\n" + QString(11, 'b') << 0
                                       << QString(11, 'a') + "\n" + QString(11, 'b') << 0;
        // The emoji takes two UTF-16 units, 25 in all. Removing just one would leave half a pair,
        // so both go and the text ends up at 23, below the limit.
        QTest::newRow("surrogate pair not split")
            << a23 + QString::fromUtf8("\xF0\x9F\x98\x80") << 25 << a23 << 23;
        QTest::newRow("chinese 25")
            << QString(25, QChar(0x95E8)) << 25 << QString(24, QChar(0x95E8)) << 24;
        // A cursor beyond the text is treated as standing at its end, so 99 cuts like 25.
        QTest::newRow("cursor past the end") << a24 + "b" << 99 << a24 << 24;
    }
    void smsTextLimit() {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(QString, expected);
        QFETCH(int, expectedCursor);
        const std::optional<LimitedText> cut = limitSmsText(text, cursor);
        // limitSmsText returns nothing when the text fits. Rows whose expected text equals the
        // input therefore check for the empty result and have no cursor to compare.
        if (expected == text) {
            QVERIFY(!cut);
            return;
        }
        QVERIFY(cut);
        QCOMPARE(cut->text, expected);
        QCOMPARE(cut->cursor, expectedCursor);
        QVERIFY(wireLength(cut->text) <= kSmsMaxChars);
    }

    // Entry 1 alone gives ranges up to 20. Every other entry tried, including -1 for a list
    // without a selection, falls back to 10.
    void rangeBoxDefaults() {
        QCOMPARE(rangeBoxTexts(1), QStringList({"0", "20", "0", "20"}));
        for (int entry : {-1, 0, 2})
            QCOMPARE(rangeBoxTexts(entry), QStringList({"0", "10", "0", "10"}));
    }

    // Every column after "CH" has exactly one editor, except the recipient and link
    // columns, and the editors run in column order (the order of the row loading).
    void editorsCoverTheColumns_data() {
        QTest::addColumn<ChannelKind>("kind");
        QTest::newRow("DI") << KindDI;
        QTest::newRow("AI") << KindAI;
        QTest::newRow("DO") << KindDO;
        QTest::newRow("AO") << KindAO;
    }
    void editorsCoverTheColumns() {
        QFETCH(ChannelKind, kind);
        QList<int> expected;
        for (int c = 2; c < kChannelCols[kind]; ++c) {
            if (c != recipientColumn(kind) && !(kind == KindDI && c == kLinkColumn))
                expected << c;
        }
        // Comparing the whole list catches a wrong order and a column served twice, not just a
        // column without an editor.
        QList<int> columns;
        for (const EditorSpec &s : editorSpecs(kind)) {
            columns << s.column;
            QVERIFY(!s.objectName.isEmpty());
            // A List editor must bring its entries, and an editor of another type must not have
            // any.
            QCOMPARE(s.type == EditorType::List, !s.items.isEmpty());
        }
        QCOMPARE(columns, expected);
    }

    // The cell holds a bit mask in decimal. 0 stands for the sender, 16777215 (24 set bits) for
    // the whole table, and other masks for chosen entries; text that is no number reads as 0.
    void recipientCell_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("entry");
        QTest::newRow("empty") << "" << 0 << int(RecipientSender);
        QTest::newRow("not a number") << "abc" << 0 << int(RecipientSender);
        QTest::newRow("zero") << "0" << 0 << int(RecipientSender);
        QTest::newRow("whole table") << "16777215" << kWholePhoneTable << int(RecipientWholeTable);
        QTest::newRow("whole table rounded")
            << "16777214.6" << kWholePhoneTable << int(RecipientWholeTable);
        // 1048575 sets the lowest 20 bits only. Ticking all 20 entries is thus still a choice of
        // entries and not the whole table.
        QTest::newRow("all 20 chosen") << "1048575" << 1048575 << int(RecipientChosen);
        QTest::newRow("entries 1 and 3") << "5" << 5 << int(RecipientChosen);
        // The value does not fit a 32-bit integer, so it reads as 0 instead of overflowing.
        QTest::newRow("too large to round") << "1E12" << 0 << int(RecipientSender);
    }
    void recipientCell() {
        QFETCH(QString, cell);
        QFETCH(int, mask);
        QFETCH(int, entry);
        QCOMPARE(phoneMaskOfCell(cell), mask);
        QCOMPARE(int(recipientEntryOfMask(phoneMaskOfCell(cell))), entry);
    }

    void pickerCaptionNamesTheKind() {
        QCOMPARE(recipientPickerCaption(KindDI), QStringLiteral("选择号码 - 短信报警 - 开关量"));
        QCOMPARE(recipientPickerCaption(KindAI), QStringLiteral("选择号码 - 短信报警 - 模拟量"));
    }

    void linkCell_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("normal");
        QTest::newRow("empty") << "" << false << 0 << "";
        QTest::newRow("linked no mask") << "是" << true << 0 << "是,0";
        QTest::newRow("linked comma only") << "是," << true << 0 << "是,0";
        QTest::newRow("mask 5") << "是,5" << true << 5 << "是,5";
        QTest::newRow("leading zero") << "是,05" << true << 5 << "是,5";
        // The mask is one byte: 300 - 256 leaves 44. Below, 2.5 rounds to the even neighbour 2,
        // not up to 3.
        QTest::newRow("high bits dropped") << "是,300" << true << 44 << "是,44";
        QTest::newRow("half to even") << "是,2.5" << true << 2 << "是,2";
        // Digits count as a mask only after the comma; without it the cell is linked with mask 0.
        QTest::newRow("no comma") << "是5" << true << 0 << "是,0";
        QTest::newRow("mask not a number") << "是,abc" << true << 0 << "是,0";
        QTest::newRow("other text") << "否,5" << false << 0 << "";
    }
    void linkCell() {
        QFETCH(QString, cell);
        QFETCH(bool, linked);
        QFETCH(int, mask);
        QFETCH(QString, normal);
        const OutputLink link = outputLinkOfCell(cell);
        QCOMPARE(link.linked, linked);
        QCOMPARE(link.mask, mask);
        QCOMPARE(outputLinkCellText(link), normal);
    }

    // The cells these editors write go through the channel codec with the meaning the
    // editors give them, and come back with the same meaning.
    void linkAndRecipientCellsRoundTripThroughTheCodec_data() {
        QTest::addColumn<QString>("linkCell");
        QTest::addColumn<QString>("recipientCell");
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("decodedLink");
        QTest::newRow("linked mask 5") << "是,5"
                                       << "0" << 1 << 5 << "是,5";
        QTest::newRow("linked no mask") << "是"
                                        << "16777215" << 1 << 0 << "是";
        // The record cannot tell an absent mask from mask 0, so both spellings come back as the
        // short one without a comma.
        QTest::newRow("linked mask 0") << "是,0"
                                       << "5" << 1 << 0 << "是";
        QTest::newRow("not linked") << ""
                                    << "1048575" << 0 << 0 << "";
    }
    void linkAndRecipientCellsRoundTripThroughTheCodec() {
        QFETCH(QString, linkCell);
        QFETCH(QString, recipientCell);
        QFETCH(int, flag);
        QFETCH(int, mask);
        QFETCH(QString, decodedLink);
        GridModel grid(kChannelCols[KindDI], 2);
        // One cell for each DI column in order, with the recipient at index 9 and the link at
        // index 10. They go into row 1, because row 0 is the header.
        const QStringList cells{"",  "CH1", "5", "3",           "60",    "",
                                "0", "60",  "",  recipientCell, linkCell};
        for (int c = 0; c < cells.size(); ++c)
            grid.setText(1, c, cells.at(c));
        const std::optional<QByteArray> rec = ChannelCodec::encodeRow(KindDI, grid, 1);
        QVERIFY(rec);
        QCOMPARE(quint8(rec->at(DiRecord::kLinkFlag)), quint8(flag));
        QCOMPARE(quint8(rec->at(DiRecord::kLinkMask)), quint8(mask));
        // The recipient mask takes three bytes, highest first. The quint8 casts keep a byte such
        // as 0xFF from being sign-extended where char is signed.
        const auto sent = quint32(quint8(rec->at(113))) << 16 | quint32(quint8(rec->at(114))) << 8 |
                          quint8(rec->at(115));
        QCOMPARE(qint64(sent), qint64(phoneMaskOfCell(recipientCell)));

        // This grid starts with the header alone, so Grid1x_Update has to add row 1 itself.
        GridModel back(kChannelCols[KindDI], 1);
        QVERIFY(Grid1x_Update(back, KindDI, 1, *rec));
        QCOMPARE(back.text(1, kLinkColumn), decodedLink);
        // The text may change on the way, "是,0" returning as "是", so what has to survive is the
        // parsed link.
        QCOMPARE(outputLinkOfCell(back.text(1, kLinkColumn)), outputLinkOfCell(linkCell));
        QCOMPARE(recipientEntryOfMask(phoneMaskOfCell(back.text(1, 9))),
                 recipientEntryOfMask(phoneMaskOfCell(recipientCell)));
    }

    void wholeTableRecordShowsWholeTable() {
        QByteArray rec(DiRecord::kSize, '\0');
        // Three bytes of 0xFF make 0xFFFFFF, which is 16777215 in the cell.
        rec[113] = char(0xFF);
        rec[114] = char(0xFF);
        rec[115] = char(0xFF);
        GridModel grid(kChannelCols[KindDI], 1);
        Grid1x_Update(grid, KindDI, 1, rec);
        QCOMPARE(grid.text(1, 9), QStringLiteral("16777215"));
        QCOMPARE(recipientEntryOfMask(phoneMaskOfCell(grid.text(1, 9))), RecipientWholeTable);
    }
};

// This main creates no GUI application, so no test in this class may build a widget. The moc
// include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestChannelEditLogic)
#include "tst_channeleditlogic.moc"
