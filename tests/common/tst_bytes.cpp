/*
 * Checks the conversions between text, numbers, byte arrays and character codes from
 * common/bytes.h. Qt Test calls a slot ending in _data first and then runs the slot of the same
 * name once for every row, which QFETCH reads by column name. Where a call writes into a buffer or
 * an output text, the test fills it with a known marker beforehand, so a refused or partial write
 * can be told from a full one. The GBK results are also compared with a second encoder, iconv. The
 * tests share no fields, and the one that changes the process locale puts it back itself.
 */
#include "common/bytes.h"

#include <QLocale>
#include <QTest>

#include <iconv.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

// A 12-byte buffer of 0xAA, so a store that should not happen shows.
QByteArray filled(int n = 12) {
    // No test expects a stored byte of 0xAA, so an AA in a result means that the position was left
    // alone. A new row should keep to that, or the marker proves nothing.
    return QByteArray(n, char(0xAA));
}

// GBK bytes of a text through glibc's iconv, as an independent reference.
QByteArray iconvGbk(const QString &text) {
    // iconv_open takes the target encoding first and the source second. On failure it returns
    // iconv_t(-1), which must not be passed to iconv_close.
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == iconv_t(-1))
        return {};
    QByteArray in = text.toUtf8();
    // A GBK character needs at most two bytes and a UTF-8 character at least one, so twice the
    // input size is enough. For one Chinese character of 3 UTF-8 bytes this gives 3 * 2 + 4 = 10
    // bytes, of which 2 get used.
    QByteArray out(in.size() * 2 + 4, '\0');
    // iconv moves both pointers forward and counts both sizes down, so it works on copies and
    // leaves the arrays' own data and size alone.
    char *ip = in.data();
    char *op = out.data();
    size_t il = size_t(in.size());
    size_t ol = size_t(out.size());
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    // Closing comes before the result is tested, so the failing path releases the descriptor too.
    iconv_close(cd);
    // A character without a GBK code makes the whole conversion fail. The empty result then tells
    // the caller that there is no reference to compare with.
    if (r == size_t(-1))
        return {};
    // ol now holds the unused bytes. With a buffer of 10 and 8 left over, the result is cut to 2.
    out.truncate(out.size() - qsizetype(ol));
    return out;
}

} // namespace

class TestBytes : public QObject {
    Q_OBJECT
private slots:
    // Blanks, tabs and line feeds are skipped wherever they stand, even between digits, and
    // reading ends at the first character that cannot continue the number. Text without a number
    // gives 0 and no error.
    void leadingNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("trailing letters") << "12abc" << 12.0;
        QTest::newRow("no number") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("inner blank") << "1 2" << 12.0;
        // With the tab, the line feed and the blank dropped, this reads as 12.5.
        QTest::newRow("tab and line feed") << "\t1\n2 .5" << 12.5;
        QTest::newRow("half") << "2.5" << 2.5;
        QTest::newRow("negative") << "-3.25" << -3.25;
        QTest::newRow("plus") << "+7" << 7.0;
        QTest::newRow("blank after sign") << "- 7" << -7.0;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("second point stops") << "1.2.3" << 1.2;
        QTest::newRow("comma stops") << "2,5" << 2.0;
        QTest::newRow("sign alone") << "-" << 0.0;
        // Only one sign is taken. The second one ends the number before a digit is seen, so the
        // result is 0 and not 5 or -5.
        QTest::newRow("double sign") << "--5" << 0.0;
        QTest::newRow("E exponent") << "1E3" << 1000.0;
        QTest::newRow("e exponent negative") << "25e-1" << 2.5;
        // D marks an exponent just as E does: 1D2 is 1 * 10^2 = 100. An exponent letter with no
        // digits after it is dropped, so 3E stays 3.
        QTest::newRow("D exponent") << "1D2" << 100.0;
        QTest::newRow("d exponent") << "5d-1" << 0.5;
        QTest::newRow("exponent without digits") << "3E" << 3.0;
        QTest::newRow("leading zeros") << "007" << 7.0;
        // Values from &H8000 to &HFFFF are read as signed 16-bit numbers: 65535 - 65536 = -1. From
        // &H10000 on the 32-bit reading applies, so that text gives plain 65536.
        QTest::newRow("hex -1") << "&HFFFF" << -1.0;
        QTest::newRow("hex lower case") << "&hff" << 255.0;
        QTest::newRow("hex 16-bit top") << "&H7FFF" << 32767.0;
        QTest::newRow("hex 16-bit sign") << "&H8000" << -32768.0;
        QTest::newRow("hex five digits") << "&H10000" << 65536.0;
        // A leading zero does not switch to the 32-bit reading. The value decides, not the number
        // of digits typed.
        QTest::newRow("hex leading zero") << "&H0FFFF" << -1.0;
        QTest::newRow("hex 32-bit -1") << "&HFFFFFFFF" << -1.0;
        QTest::newRow("hex 32-bit sign") << "&H80000000" << -2147483648.0;
        QTest::newRow("hex stops at G") << "&H1G" << 1.0;
        QTest::newRow("hex no digits") << "&H" << 0.0;
        QTest::newRow("hex inner blank") << "& H 1 0" << 16.0;
        QTest::newRow("octal") << "&O17" << 15.0;
        // Octal follows the same sign rule by value: 177777 has six digits but equals 65535, so it
        // also gives -1.
        QTest::newRow("octal 16-bit -1") << "&O177777" << -1.0;
        QTest::newRow("octal stops at 8") << "&O78" << 7.0;
        QTest::newRow("ampersand alone") << "&" << 0.0;
    }
    void leadingNumber() {
        QFETCH(QString, text);
        QFETCH(double, expected);
        // QCOMPARE accepts a tiny relative error between doubles, but a row that expects 0 passes
        // with zero alone.
        QCOMPARE(LeadingNumber(text), expected);
    }

    // The decimal separator must stay a point under a German locale. All three values are read
    // first and compared only after both locales are back, because a failing QCOMPARE leaves the
    // function at once and would hand the German setting to the tests that follow.
    void leadingNumberIgnoresCommaLocale() {
        const QLocale before;
        // A null locale name only asks for the current setting. The text is copied into a
        // QByteArray because the next setlocale call may overwrite the string it returned.
        const QByteArray cBefore = std::setlocale(LC_NUMERIC, nullptr);
        QLocale::setDefault(QLocale(QLocale::German));
        // If the locale is not installed, setlocale changes nothing and the test still covers the
        // Qt default locale.
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // not every machine has it
        const double half = LeadingNumber("2.5");
        const double comma = LeadingNumber("2,5");
        const double exp = LeadingNumber("1.5E1");
        std::setlocale(LC_NUMERIC, cBefore.constData());
        QLocale::setDefault(before);
        QCOMPARE(half, 2.5);
        QCOMPARE(comma, 2.0);
        QCOMPARE(exp, 15.0);
    }

    // Halves go to the even neighbour, and the range check applies to the rounded value, not to
    // the input. The expected number in a row with ok false is a filler that is not compared.
    void roundToLong_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("expected");
        QTest::newRow("2.5 to even") << 2.5 << true << 2;
        QTest::newRow("3.5 to even") << 3.5 << true << 4;
        QTest::newRow("0.5") << 0.5 << true << 0;
        QTest::newRow("-2.5") << -2.5 << true << -2;
        QTest::newRow("-3.5") << -3.5 << true << -4;
        QTest::newRow("below half") << 2.4999 << true << 2;
        QTest::newRow("above half") << 2.5001 << true << 3;
        QTest::newRow("small negative") << -0.4 << true << 0;
        QTest::newRow("top") << 2147483647.0 << true << 2147483647;
        // This lies halfway between 2147483647 and 2147483648. The even one is 2147483648, which
        // no longer fits 32 bits, so there is no result.
        QTest::newRow("top half rounds out") << 2147483647.5 << false << 0;
        // 2147483648 does not fit an int, so the literal is written as long long and narrowed
        // after the minus sign is applied.
        QTest::newRow("bottom") << -2147483648.0 << true << int(-2147483648LL);
        // The tie at the lower end goes the other way: the even neighbour is -2147483648, which is
        // still in range.
        QTest::newRow("bottom half to even") << -2147483648.5 << true << int(-2147483648LL);
        QTest::newRow("below bottom") << -2147483649.0 << false << 0;
        QTest::newRow("huge") << 1e300 << false << 0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << false << 0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false << 0;
    }
    void roundToLong() {
        QFETCH(double, value);
        QFETCH(bool, ok);
        QFETCH(int, expected);
        const std::optional<std::int32_t> r = RoundToLong(value);
        // This comparison leaves the function when it fails, so the dereference below is reached
        // only with a value present.
        QCOMPARE(r.has_value(), ok);
        if (ok)
            QCOMPARE(*r, expected);
    }

    // The rows join the number syntax of LeadingNumber with the rounding and range of RoundToLong.
    // Text without a number succeeds with 0, while a number that is too large fails, so callers
    // can tell the two apart.
    void textToLong_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("expected");
        QTest::newRow("half to even") << "2.5" << true << 2;
        QTest::newRow("hex -1") << "&HFFFF" << true << -1;
        QTest::newRow("hex 32-bit top") << "&H7FFFFFFF" << true << 2147483647;
        QTest::newRow("decimal bottom") << "-2147483648" << true << int(-2147483648LL);
        QTest::newRow("decimal past top") << "2147483648" << false << 0;
        // 1E999 is beyond the range of a double and counts as out of range. 1E-999 is too small
        // for one, becomes 0 and is accepted.
        QTest::newRow("float overflow") << "1E999" << false << 0;
        QTest::newRow("underflow reads 0") << "1E-999" << true << 0;
        // Nine hex digits need more than 32 bits. The result is a failure, not the low 32 bits.
        QTest::newRow("hex nine digits") << "&H123456789" << false << 0;
        QTest::newRow("very long hex") << "&H123456789ABCDEF0123" << false << 0;
        QTest::newRow("many digits") << QString(400, '9') << false << 0;
        QTest::newRow("not a number") << "x1" << true << 0;
    }
    void textToLong() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, expected);
        const std::optional<std::int32_t> r = TextToLong(text);
        QCOMPARE(r.has_value(), ok);
        if (ok)
            QCOMPARE(*r, expected);
    }

    void byteToHex() {
        QCOMPARE(ByteToHex(0), QString("00"));
        QCOMPARE(ByteToHex(9), QString("09"));
        QCOMPARE(ByteToHex(10), QString("0A"));
        QCOMPARE(ByteToHex(255), QString("FF"));
    }

    // A refused character gives 0, the same as the digit 0, so the result cannot serve as a
    // validity check. Lower case is refused here although HexToByte accepts it.
    void hexCharToNibbleTakesDigitsAndCapitalsOnly() {
        QCOMPARE(HexCharToNibble('0'), 0);
        QCOMPARE(HexCharToNibble('9'), 9);
        QCOMPARE(HexCharToNibble('A'), 10);
        QCOMPARE(HexCharToNibble('F'), 15);
        QCOMPARE(HexCharToNibble('a'), 0);
        QCOMPARE(HexCharToNibble('G'), 0);
        QCOMPARE(HexCharToNibble(' '), 0);
    }

    // At most two characters count, and the first non-hex one ends the number. A single digit is
    // the value itself: 1G gives 1, not 16, while 7f gives 7 * 16 + 15 = 127.
    void hexToByte_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("one digit") << "7" << 7;
        QTest::newRow("lower case") << "7f" << 127;
        QTest::newRow("leading non-hex") << "G1" << 0;
        QTest::newRow("trailing non-hex") << "1G" << 1;
        QTest::newRow("1F") << "1F" << 31;
        QTest::newRow("F") << "F" << 15;
        QTest::newRow("FF") << "FF" << 255;
        QTest::newRow("first two only") << "123" << 0x12;
        QTest::newRow("minus") << "-1" << 0;
    }
    void hexToByte() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(int(HexToByte(text)), expected);
    }

    // The text is rounded like a 32-bit number and then reduced to a byte: 300 - 256 = 44.
    // Negative values and values outside 32 bits give 0 and do not wrap around, so -1 is not 255.
    void valToByte_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("modulo 256") << "300" << 44;
        QTest::newRow("negative") << "-1" << 0;
        QTest::newRow("half to even") << "2.5" << 2;
        QTest::newRow("3.5") << "3.5" << 4;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("255") << "255" << 255;
        QTest::newRow("256") << "256" << 0;
        QTest::newRow("hex") << "&HFF" << 255;
        QTest::newRow("out of 32 bits") << "1E10" << 0;
        QTest::newRow("small negative rounds to 0") << "-0.4" << 0;
    }
    void valToByte() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        // The casts to int make a failure print numbers instead of characters.
        QCOMPARE(int(ValToByte(text)), expected);
    }

    // A store takes four bytes, highest first, or does not happen at all. In the 12-byte buffer
    // the last position that fits is 8, since 8 + 4 = 12; position 9 must leave even the three
    // bytes that would fit untouched.
    void putLongBE_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray untouched = filled();
        QTest::newRow("60 at 8") << "60" << 8 << QByteArray::fromHex("AAAAAAAAAAAAAAAA0000003C");
        // 300 is 1 * 256 + 44, so the last two bytes are 01 2C.
        QTest::newRow("300 at 0") << "300" << 0 << QByteArray::fromHex("0000012CAAAAAAAAAAAAAAAA");
        QTest::newRow("32-bit top")
            << "&H7FFFFFFF" << 4 << QByteArray::fromHex("AAAAAAAA7FFFFFFFAAAAAAAA");
        QTest::newRow("rounded") << "2.5" << 0 << QByteArray::fromHex("00000002AAAAAAAAAAAAAAAA");
        QTest::newRow("negative stores nothing") << "-5" << 8 << untouched;
        QTest::newRow("out of range stores nothing") << "2147483648" << 0 << untouched;
        QTest::newRow("past the end") << "1" << 9 << untouched;
        QTest::newRow("negative position") << "1" << -1 << untouched;
    }
    void putLongBE() {
        QFETCH(QString, text);
        QFETCH(int, pos);
        QFETCH(QByteArray, expected);
        QByteArray a = filled();
        PutLongBE(text, a, pos);
        // Both sides are compared as spaced hex text, so a failure shows which byte differs.
        QCOMPARE(a.toHex(' '), expected.toHex(' '));
    }

    // The value is stored as a four-byte IEEE single with the lowest byte first, the reverse of
    // the order PutLongBE uses. When the call returns false the buffer must be unchanged.
    void putSingle_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pos");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray untouched = filled();
        // 20 is 1.25 * 2^4, which is 41A00000 as a single and is stored as 00 00 A0 41.
        QTest::newRow("20 little-endian")
            << "20" << 0 << true << QByteArray::fromHex("0000A041AAAAAAAAAAAAAAAA");
        QTest::newRow("0.5") << "0.5" << 8 << true
                             << QByteArray::fromHex("AAAAAAAAAAAAAAAA0000003F");
        QTest::newRow("-40") << "-40" << 4 << true
                             << QByteArray::fromHex("AAAAAAAA000020C2AAAAAAAA");
        // 1E39 is a valid double but above the largest single, about 3.4E38. 1E999 already
        // overflows the double, and both must be refused before any byte is written.
        QTest::newRow("too big for a single") << "1E39" << 0 << false << untouched;
        QTest::newRow("infinite") << "1E999" << 0 << false << untouched;
        QTest::newRow("past the end") << "1" << 9 << false << untouched;
    }
    void putSingle() {
        QFETCH(QString, text);
        QFETCH(int, pos);
        QFETCH(bool, ok);
        QFETCH(QByteArray, expected);
        QByteArray a = filled();
        QCOMPARE(PutSingle(text, a, pos), ok);
        QCOMPARE(a.toHex(' '), expected.toHex(' '));
    }

    // Four bytes are read highest first. A set top bit is a failure and not a negative number,
    // which matches PutLongBE storing no negative values, so a result lies between 0 and
    // 2147483647.
    void getLongBE_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("pos");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("expected");
        QTest::newRow("300") << QByteArray::fromHex("0000012C") << 0 << true << 300;
        QTest::newRow("top") << QByteArray::fromHex("7FFFFFFF") << 0 << true << 2147483647;
        QTest::newRow("sign bit fails") << QByteArray::fromHex("80000000") << 0 << false << 0;
        QTest::newRow("at offset") << QByteArray::fromHex("FF0000003C") << 1 << true << 60;
        QTest::newRow("too short") << QByteArray::fromHex("000001") << 0 << false << 0;
        QTest::newRow("offset past end") << QByteArray::fromHex("00000001") << 1 << false << 0;
        QTest::newRow("negative offset") << QByteArray::fromHex("00000001") << -1 << false << 0;
    }
    void getLongBE() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, pos);
        QFETCH(bool, ok);
        QFETCH(int, expected);
        const std::optional<std::int32_t> r = GetLongBE(bytes, pos);
        QCOMPARE(r.has_value(), ok);
        if (ok)
            QCOMPARE(*r, expected);
    }

    void putAndGetLongRoundTrip() {
        QByteArray a(4, '\0');
        // 123456789 is 075BCD15 in hex. Its four bytes all differ, so a swapped order in just one
        // of the two functions would show.
        PutLongBE("123456789", a, 0);
        QCOMPARE(GetLongBE(a), std::optional<std::int32_t>(123456789));
    }

    // The text is split at blanks and token number k goes to byte k. The result counts the bytes
    // stored, not the highest index used.
    void hexStrToBytes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("trailing blank") << "68 8A 00 " << 4 << 3 << QByteArray::fromHex("688A00AA");
        // The tokens are 01, an empty one and 03. The empty one uses up index 1 without a store,
        // so byte 1 keeps AA and the count is 2.
        QTest::newRow("double blank keeps the index")
            << "01  03" << 4 << 2 << QByteArray::fromHex("01AA03AA");
        // A token of three characters ends the call with 0, but the 68 before it has already been
        // written. A result of 0 therefore does not mean that the array is unchanged.
        QTest::newRow("long token gives 0, stored bytes stay")
            << "68 8A0" << 4 << 0 << QByteArray::fromHex("68AAAAAA");
        QTest::newRow("single digits") << "1 2" << 2 << 2 << QByteArray::fromHex("0102");
        QTest::newRow("past the end gives 0")
            << "01 02 03" << 2 << 0 << QByteArray::fromHex("0102");
        QTest::newRow("empty") << "" << 2 << 0 << QByteArray::fromHex("AAAA");
        QTest::newRow("leading blank") << " 41" << 2 << 1 << QByteArray::fromHex("AA41");
    }
    void hexStrToBytes() {
        QFETCH(QString, text);
        QFETCH(int, size);
        QFETCH(int, count);
        QFETCH(QByteArray, expected);
        QByteArray a = filled(size);
        QCOMPARE(HexStrToBytes(text, a), count);
        QCOMPARE(a.toHex(' '), expected.toHex(' '));
    }

    // Unlike HexStrToBytes, this conversion is all or nothing: out is replaced only when every
    // token is a code from 20 to 7F. An empty token between two codes is refused, while a trailing
    // blank is accepted.
    void hexStrToAscii_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("out");
        QTest::newRow("trailing blank") << "41 42 " << 2 << "AB";
        QTest::newRow("control code refused") << "41 0D" << 0 << "unchanged";
        QTest::newRow("blank and DEL accepted") << "20 7F" << 2 << QString(" \x7F");
        QTest::newRow("above 127 refused") << "80" << 0 << "unchanged";
        QTest::newRow("empty token refused") << "41  42" << 0 << "unchanged";
        QTest::newRow("long token refused") << "414" << 0 << "unchanged";
        QTest::newRow("empty") << "" << 0 << "unchanged";
        QTest::newRow("blanks only") << "   " << 0 << "unchanged";
    }
    void hexStrToAscii() {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, out);
        QString o = "unchanged";
        QCOMPARE(HexStrToAscii(text, o), count);
        QCOMPARE(o, out);
    }

    // The range is 33 to 127. The blank, code 32, gives an empty text here although HexStrToAscii
    // accepts it.
    void printableChar() {
        QCOMPARE(PrintableChar(0), QString());
        QCOMPARE(PrintableChar(32), QString());
        QCOMPARE(PrintableChar(33), QString("!"));
        QCOMPARE(PrintableChar(127), QString("\x7F"));
        QCOMPARE(PrintableChar(128), QString());
    }

    // A printable code gives the character followed by a comma and the mark A; other positive
    // codes give two hex digits without a mark. Zero and negative codes give an empty text.
    void byteToCharOrHex_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0 << "";
        QTest::newRow("negative") << -1 << "";
        QTest::newRow("A") << 65 << "A,A";
        QTest::newRow("blank is hex") << 32 << "20";
        QTest::newRow("control") << 10 << "0A";
        // The comma also ends the \x7F escape. A hex digit directly after it would be taken as
        // part of the escape.
        QTest::newRow("DEL") << 127 << "\x7F,A";
        QTest::newRow("high byte") << 200 << "C8";
    }
    void byteToCharOrHex() {
        QFETCH(int, code);
        QFETCH(QString, expected);
        QCOMPARE(ByteToCharOrHex(code), expected);
    }

    // One byte outside the printable range turns the whole run into hex, with a blank after each
    // byte. Bytes from index n on have no influence, and a count of 0 or past the end gives an
    // empty text.
    void bytesToCharsOrHex_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("characters") << QByteArray::fromHex("4142") << 2 << "AB,A";
        QTest::newRow("zero byte") << QByteArray::fromHex("4100") << 2 << "41 00 ";
        QTest::newRow("control byte") << QByteArray::fromHex("414201") << 3 << "41 42 01 ";
        QTest::newRow("CR") << QByteArray::fromHex("2330310D") << 4 << "23 30 31 0D ";
        QTest::newRow("blank") << QByteArray::fromHex("4120") << 2 << "41 20 ";
        QTest::newRow("first n only") << QByteArray::fromHex("414200") << 2 << "AB,A";
        QTest::newRow("n zero") << QByteArray::fromHex("41") << 0 << "";
        QTest::newRow("n past end") << QByteArray::fromHex("41") << 2 << "";
    }
    void bytesToCharsOrHex() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(BytesToCharsOrHex(bytes, n), expected);
    }

    void bytesToHexAndAnsiStr() {
        const QByteArray a = QByteArray::fromHex("688A00");
        QCOMPARE(BytesToHexStr(a, 3), QString("68 8A 00 "));
        QCOMPARE(BytesToHexStr(a, 1), QString("68 "));
        QCOMPARE(BytesToHexStr(a, 0), QString());
        // A count larger than the array gives an empty text, not the bytes that are there.
        QCOMPARE(BytesToHexStr(a, 4), QString());
        QCOMPARE(BytesToAnsiStr(QByteArray("OK\r\n"), 2), QString("OK"));
        QCOMPARE(BytesToAnsiStr(QByteArray("OK"), 3), QString());
        QCOMPARE(BytesToAnsiStr(QByteArray("OK"), 0), QString());
        // One character per byte, also for the bytes of a double-byte code.
        QCOMPARE(BytesToAnsiStr(QByteArray::fromHex("41C3C5"), 3),
                 QString("A") + QChar::ReplacementCharacter + QChar::ReplacementCharacter);
    }

    void ucs2RoundTrip() {
        QByteArray a(18, '\0');
        // Two characters take four bytes, so a start of 14 fills the 18-byte array exactly. The
        // result is the number of bytes written, which is the count the reading call expects.
        QCOMPARE(StrToUcs2BE(a, "AB", 14), std::optional<int>(4));
        QCOMPARE(a.mid(14).toHex(' '), QByteArray("00 41 00 42"));
        QCOMPARE(Ucs2BEToStr(a, 14, 4), std::optional<QString>("AB"));

        QByteArray c(4, '\0');
        QCOMPARE(StrToUcs2BE(c, QString::fromUtf8("门"), 0), std::optional<int>(2));
        QCOMPARE(c.toHex(' '), QByteArray("95 e8 00 00"));
        QCOMPARE(Ucs2BEToStr(c, 0, 2), std::optional<QString>(QString::fromUtf8("门")));
    }

    // Empty text succeeds with 0 bytes, while text that does not fit has no value at all. ABC
    // needs 6 bytes of the 4, and AB from position 1 would end at 5.
    void strToUcs2BEEdges() {
        QByteArray a = filled(4);
        QCOMPARE(StrToUcs2BE(a, "", 0), std::optional<int>(0));
        QCOMPARE(StrToUcs2BE(a, "ABC", 0), std::nullopt);
        QCOMPARE(StrToUcs2BE(a, "AB", 1), std::nullopt);
        QCOMPARE(StrToUcs2BE(a, "A", -1), std::nullopt);
        // Even the refused calls above must not have written the characters that would have
        // fitted.
        QCOMPARE(a, filled(4));
    }

    void ucs2BEToStrEdges() {
        const QByteArray a = QByteArray::fromHex("004100420043");
        QCOMPARE(Ucs2BEToStr(a, 0, 0), std::optional<QString>(QString()));
        // A run past the end gives a present but empty text, whereas a negative start gives no
        // value. Callers have to treat the two differently.
        QCOMPARE(Ucs2BEToStr(a, 2, 6), std::optional<QString>(QString())); // past the end
        // An odd count takes its last low byte from just after the run, and fails when
        // that byte lies past the array's end.
        QCOMPARE(Ucs2BEToStr(a, 0, 3), std::optional<QString>("AB"));
        // The single counted byte is the high 00 at index 4, and its low byte 43 comes from index
        // 5. Starting at 5, the low byte would be at index 6, outside the array.
        QCOMPARE(Ucs2BEToStr(a, 4, 1), std::optional<QString>("C"));
        QCOMPARE(Ucs2BEToStr(a, 5, 1), std::nullopt);
        QCOMPARE(Ucs2BEToStr(a, -1, 2), std::nullopt);
    }

    void ascToByteTakesTheLowByteOfTheGbkCode() {
        QCOMPARE(int(AscToByte("")), 0);
        QCOMPARE(int(AscToByte("A")), 65);
        QCOMPARE(int(AscToByte("AB")), 65);
        QCOMPARE(int(AscToByte(QString::fromUtf8("门"))), 0xC5); // GBK C3 C5
    }

    // One byte is stored per character, so a double-byte code is cut to its second byte, C5. Text
    // longer than the array stores nothing and gives 0, the same result as for empty text.
    void strToAnsiBytes() {
        QByteArray a = filled(4);
        QCOMPARE(StrToAnsiBytes(QString::fromUtf8("AB门"), a), 3);
        QCOMPARE(a.toHex(' '), QByteArray("41 42 c5 aa"));
        QByteArray b = filled(2);
        QCOMPARE(StrToAnsiBytes("ABC", b), 0);
        QCOMPARE(b, filled(2));
        QCOMPARE(StrToAnsiBytes("", b), 0);
    }

    // The count is in GBK bytes, not characters: A takes one and the Chinese character two, which
    // makes 3. A result of 0 leaves out as it was.
    void strToHexStr() {
        QString out = "unchanged";
        QCOMPARE(StrToHexStr(QString::fromUtf8("门"), out), 2);
        QCOMPARE(out, QString("C3 C5 "));
        QCOMPARE(StrToHexStr(QString::fromUtf8("A门"), out), 3);
        QCOMPARE(out, QString("41 C3 C5 "));
        out = "unchanged";
        QCOMPARE(StrToHexStr("", out), 0);
        QCOMPARE(out, QString("unchanged"));
        // The A in front could be converted, but one failing character refuses the whole text.
        QCOMPARE(StrToHexStr(QString::fromUtf8("A😀"), out), 0); // GBK cannot carry it
        QCOMPARE(out, QString("unchanged"));
    }

    void gbkHelpersAgreeWithIconv() {
        const QStringList texts = {QString::fromUtf8("门磁报警"),
                                   QString::fromUtf8("上电默认开状态"),
                                   QString::fromUtf8("累加和 HEX（ASCII格式）"),
                                   QString::fromUtf8("电流0－20mA"), QString::fromUtf8("00～7F")};
        for (const QString &t : texts) {
            const QByteArray ref = iconvGbk(t);
            // QSKIP leaves the whole function, so the remaining texts are not tried either.
            if (ref.isEmpty())
                QSKIP("glibc iconv has no GBK here");
            QString hex;
            QCOMPARE(StrToHexStr(t, hex), int(ref.size()));
            // toHex puts blanks only between bytes and writes small letters, so the text is raised
            // to capitals and gets the final blank that StrToHexStr adds.
            QCOMPARE(hex, QString::fromLatin1(ref.toHex(' ').toUpper() + ' '));
            // One byte per QChar is enough because StrToAnsiBytes keeps just one byte of each
            // code.
            QByteArray a(t.size(), '\0');
            QCOMPARE(StrToAnsiBytes(t, a), int(t.size()));
            for (qsizetype k = 0; k < t.size(); ++k) {
                // Each character is converted alone. The last byte is the second half of a
                // double-byte code, or the only byte of an ASCII character.
                const QByteArray one = iconvGbk(t.mid(k, 1));
                QCOMPARE(int(std::uint8_t(a[k])), int(std::uint8_t(one.back())));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestBytes)
#include "tst_bytes.moc"
