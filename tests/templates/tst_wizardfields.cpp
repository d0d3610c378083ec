/*
 * Checks the text and number helpers behind the wizard's fields: the check value preview, the data
 * placeholder, the split of a stored command and the counting and reading of typed numbers. The
 * functions are called directly, with no wizard, grid or database, and the tests share no state.
 * Three of the tests run over tables in which a row gives the arguments and the expected result.
 * The same command text runs through these helpers in order: Cmd_DataPro parts it into command and
 * data, the placeholder stands for that data, and the preview checks both together.
 */
#include "templates/wizardfields.h"

#include <QTest>

using namespace WizardFields;

class TestWizardFields : public QObject {
    Q_OBJECT

private slots:
    // Types 1, 2 and 3 are sum, xor and CRC in hex form, 5 and 6 are sum and xor of the ASCII
    // kind, and 0, 2 and 4 show nothing. The byte choice is 1 for one byte, 2 for two and 3 for
    // two with the high byte first.
    void checkPreview_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("dataVal");
        QTest::addColumn<bool>("hexForm");
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("len");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("value"); // empty: out of sight
        QTest::addColumn<int>("chars");

        // Six bytes written in 17 characters; that 17 comes back as the text length, behind which
        // the check value is placed.
        const QString rd = "01 03 00 00 00 02";
        // CRC-16/MODBUS of 01 03 00 00 00 02 is 0x0BC4: low byte first unless hi-lo.
        QTest::newRow("crc 2 bytes") << rd << "" << true << false << "1"
                                     << "0" << 3 << 2 << "C4 0B" << 17;
        QTest::newRow("crc none bytes") << rd << "" << true << false << "1"
                                        << "0" << 3 << 0 << "C4 0B" << 17;
        QTest::newRow("crc 1 byte still two") << rd << "" << true << false << "1"
                                              << "0" << 3 << 1 << "C4 0B" << 17;
        QTest::newRow("crc hi-lo") << rd << "" << true << false << "1"
                                   << "0" << 3 << 3 << "0B C4" << 17;
        // 01 + 03 + 02 is 06. A length of 0 runs to the end of the command.
        QTest::newRow("sum 1 byte") << rd << "" << true << false << "1"
                                    << "0" << 1 << 1 << "06" << 17;
        QTest::newRow("sum 2 bytes") << rd << "" << true << false << "1"
                                     << "0" << 1 << 2 << "00 06" << 17;
        // FF + FF + 03 is 0x0201. Here the sum is printed high byte first, as it is for choice 2
        // above, while the CRC changes its order between the two choices.
        QTest::newRow("sum hi-lo") << "FF FF 03"
                                   << "" << true << false << "1"
                                   << "0" << 1 << 3 << "02 01" << 8;
        QTest::newRow("sum low byte only") << "FF FF 03"
                                           << "" << true << false << "1"
                                           << "0" << 1 << 1 << "01" << 8;
        // The same sum 0x0201, but type 5 keeps its low byte 01 although two bytes are asked for.
        QTest::newRow("sum ascii ignores bytes") << "FF FF 03"
                                                 << "" << true << false << "1"
                                                 << "0" << 5 << 3 << "01" << 8;
        // 01 xor 03 xor 04 is 06.
        QTest::newRow("xor ascii") << "01 03 04"
                                   << "" << true << false << "1"
                                   << "0" << 6 << 1 << "06" << 8;
        QTest::newRow("xor ascii 2 bytes") << "01 03 04"
                                           << "" << true << false << "1"
                                           << "0" << 6 << 2 << "00 06" << 8;
        QTest::newRow("xor hex shows nothing") << rd << "" << true << false << "1"
                                               << "0" << 2 << 1 << "" << 0;
        QTest::newRow("none") << rd << "" << true << false << "1"
                              << "0" << 0 << 1 << "" << 0;
        QTest::newRow("reserved") << rd << "" << true << false << "1"
                                  << "0" << 4 << 1 << "" << 0;
        // Start 2, length 3: bytes 03 00 00.
        QTest::newRow("range") << rd << "" << true << false << "2"
                               << "3" << 1 << 1 << "03" << 17;
        // Positions count from 1, so a start of 0 or no start at all gives no value.
        QTest::newRow("start 0") << rd << "" << true << false << "0"
                                 << "0" << 1 << 1 << "" << 0;
        QTest::newRow("start empty") << rd << "" << true << false << ""
                                     << "0" << 1 << 1 << "" << 0;
        // The start is compared with the length, not with the end of the range.
        QTest::newRow("start not below length") << rd << "" << true << false << "4"
                                                << "3" << 1 << 1 << "" << 0;
        // The range of four bytes is 01 02 00 00: what the command lacks counts as zero, and the
        // CRC is taken over the zeros too.
        QTest::newRow("range past command is zeros") << "01 02"
                                                     << "" << true << false << "1"
                                                     << "4" << 3 << 2 << "A0 18" << 5;
        QTest::newRow("range past buffer") << "01 02"
                                           << "" << true << false << "1"
                                           << "200" << 1 << 1 << "03" << 5;
        // A typed length never reaches past the 51-byte buffer.
        QTest::newRow("huge length ends at buffer") << "01 02"
                                                    << "" << true << false << "1"
                                                    << "2000000000" << 3 << 2 << "56 96" << 5;
        // A start behind the buffer leaves nothing to add, so the sum is 00, yet the value is
        // still shown.
        QTest::newRow("start past buffer") << "01 02"
                                           << "" << true << false << "60"
                                           << "2000000000" << 1 << 1 << "00" << 5;
        // A write checks the command and its placeholder; a blank is put between.
        QTest::newRow("write adds placeholder") << "01 06 00 01"
                                                << "00 64 " << true << true << "1"
                                                << "0" << 1 << 1 << "6C" << 18;
        // Without the write flag the sum stops at 01 + 06 + 00 + 01 = 08 and the length at 11. The
        // write above adds 64 for 6C, and its 18 characters are 11, one blank and 6.
        QTest::newRow("read ignores placeholder") << "01 06 00 01"
                                                  << "00 64 " << true << false << "1"
                                                  << "0" << 1 << 1 << "08" << 11;
        // Character form: one byte per character, blanks around trimmed.
        QTest::newRow("chars") << " #01"
                               << "" << false << false << "1"
                               << "0" << 1 << 1 << "84" << 3;
        // 23 + 30 + 31 is 84, and the "5" adds 35 for B9. In character form no blank is put
        // between, and the trailing one is dropped, so the length is 4.
        QTest::newRow("chars with placeholder") << "#01"
                                                << "5 " << false << true << "1"
                                                << "0" << 1 << 1 << "B9" << 4;
        QTest::newRow("command of 1 char") << "0"
                                           << "" << true << false << "1"
                                           << "0" << 1 << 1 << "" << 0;
        // A piece of three digits is no byte, and one unreadable piece drops the whole preview.
        // The four digits of the placeholder in the next row fail in the same way.
        QTest::newRow("unreadable hex") << "010 3"
                                        << "" << true << false << "1"
                                        << "0" << 1 << 1 << "" << 0;
        QTest::newRow("bcd placeholder unreadable") << "01 06"
                                                    << "0000" << true << true << "1"
                                                    << "0" << 1 << 1 << "" << 0;
    }
    void checkPreview() {
        QFETCH(QString, command);
        QFETCH(QString, dataVal);
        QFETCH(bool, hexForm);
        QFETCH(bool, write);
        QFETCH(QString, start);
        QFETCH(QString, len);
        QFETCH(int, type);
        QFETCH(int, bytes);
        QFETCH(QString, value);
        QFETCH(int, chars);
        CheckInput in;
        in.command = command;
        in.dataVal = dataVal;
        in.hexForm = hexForm;
        in.write = write;
        in.checkStart = start;
        in.checkLen = len;
        in.checkType = type;
        in.checkBytes = bytes;
        // The test slot has the same name and would hide the function, so the call names its
        // namespace.
        const CheckPreview p = WizardFields::checkPreview(in);
        QCOMPARE(p.shown, !value.isEmpty());
        // A hidden preview makes no promise about its value or length, so these are compared only
        // when it is shown.
        if (p.shown) {
            QCOMPARE(p.value, value);
            QCOMPARE(p.textChars, chars);
        }
    }

    // Formats 0 and 2 take two digits a byte, with a blank after each byte only in 0; formats 1
    // and 3 take one character a byte. In format 3 the point is one of the n characters and stands
    // at place "point" counted from 1: 5 and 2 give "0.000". A point of 0 or beyond n is left out.
    void placeholder_data() {
        QTest::addColumn<int>("flg");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("point");
        QTest::addColumn<QString>("text");
        QTest::newRow("hex") << 0 << 2 << 1 << "00 00 ";
        QTest::newRow("hex ascii") << 1 << 3 << 1 << "000";
        QTest::newRow("bcd") << 2 << 2 << 0 << "0000";
        QTest::newRow("dec ascii point 2") << 3 << 5 << 2 << "0.000";
        QTest::newRow("dec ascii point last") << 3 << 3 << 3 << "00.";
        QTest::newRow("dec ascii no point") << 3 << 3 << 0 << "000";
        QTest::newRow("dec ascii point beyond") << 3 << 3 << 4 << "000";
        QTest::newRow("no format") << -1 << 3 << 0 << "";
        QTest::newRow("negative length") << 0 << -2 << 0 << "";
    }
    void placeholder() {
        QFETCH(int, flg);
        QFETCH(int, n);
        QFETCH(int, point);
        QFETCH(QString, text);
        QCOMPARE(dataValPlaceholder(flg, n, point), text);
    }

    // The length counts from the end: pieces between blanks in hex form, characters when the mark
    // is "A". For 2, "01 06 00 01 00 64 " parts into "01 06 00 01 " and "00 64 ". A read is not
    // parted. A length beyond the text moves all of it to the data side.
    void cmdDataPro_data() {
        QTest::addColumn<QString>("flgIn");
        QTest::addColumn<int>("rw");
        QTest::addColumn<QString>("str1");
        QTest::addColumn<int>("dlen");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("data");
        QTest::newRow("hex write") << "" << 1 << "01 06 00 01 00 64 " << 2 << "01 06 00 01 "
                                   << "00 64 ";
        QTest::newRow("hex read whole")
            << "" << 0 << "01 06 00 01 00 64 " << 2 << "01 06 00 01 00 64 "
            << "";
        QTest::newRow("length 0") << "" << 1 << "01 06 " << 0 << "01 06 "
                                  << "";
        QTest::newRow("single piece") << "" << 1 << "0106 " << 2 << "0106 "
                                      << "";
        QTest::newRow("length beyond pieces") << "" << 1 << "01 06 00" << 5 << ""
                                              << "01 06 00 ";
        QTest::newRow("length = last index") << "" << 1 << "01 06 00" << 2 << "01 "
                                             << "06 00 ";
        QTest::newRow("chars write") << "A" << 1 << "#0100.00" << 5 << "#01"
                                     << "00.00";
        QTest::newRow("chars shorter") << "A" << 1 << "#01" << 5 << ""
                                       << "#01";
        QTest::newRow("chars read") << "A" << 0 << "#0100.00" << 5 << "#0100.00"
                                    << "";
    }
    void cmdDataPro() {
        QFETCH(QString, flgIn);
        QFETCH(int, rw);
        QFETCH(QString, str1);
        QFETCH(int, dlen);
        QFETCH(QString, command);
        QFETCH(QString, data);
        // The argument works both ways: it goes in as the form mark, "A" or empty, and comes back
        // as the data part. The copy is therefore compared after the call.
        QString flg = flgIn;
        QCOMPARE(Cmd_DataPro(flg, rw, str1, dlen), command);
        QCOMPARE(flg, data);
    }

    // The hex counts agree with (length + 1) / 3 in whole numbers: "21 3F" has 5 characters and
    // gives 2, and a lone digit gives 0.
    void byteCounts() {
        QCOMPARE(hexTextByteCount(""), 0);
        QCOMPARE(hexTextByteCount("2"), 0);
        QCOMPARE(hexTextByteCount("21"), 1);
        QCOMPARE(hexTextByteCount("21 "), 1);
        QCOMPARE(hexTextByteCount("21 3F"), 2);
        QCOMPARE(hexTextByteCount("01 06 00 01 00 00 "), 6);
        // Blanks are skipped and reading ends at the first character that fits no number; text
        // without a number gives 0.
        QCOMPARE(numberText(" 1 2abc"), QString("12"));
        QCOMPARE(numberText("x"), QString("0"));
        QCOMPARE(numberText("2.5"), QString("2.5"));
        QCOMPARE(wholeNumberText("3.9"), QString("3"));
        // The value is too large for a double and gives 0 instead of an infinity.
        QCOMPARE(wholeNumberText("1E400"), QString("0"));
        // Halves go to the even neighbour: 2.5 to 2 and 3.5 to 4.
        QCOMPARE(roundedNumber("2.5"), 2);
        QCOMPARE(roundedNumber("3.5"), 4);
    }
};

// No application object is created, so the functions tested here have to work without an event
// loop.
QTEST_APPLESS_MAIN(TestWizardFields)
#include "tst_wizardfields.moc"
