/*
 * Checks the fixed item lists in CodeLists and the helpers that search them and test text for
 * digits. An item's position serves as its code: ComboFindText and ComboIndexOf turn text into a
 * position, and ComboItemText turns a position back into text. Both the order and the exact
 * characters of the items therefore matter, and the tests pin list sizes, selected code points and
 * the results for unknown input.
 */
#include "common/codelists.h"

#include <QTest>

#include <limits>

namespace {

// Code points of a text, so a half-width look-alike cannot pass for the full-width one.
QList<uint> points(const QString &s) {
    return s.toUcs4();
}

} // namespace

class TestCodeLists : public QObject {
    Q_OBJECT
private slots:
    // Adding or removing an item changes which codes are valid, so the count here has to change
    // with the list.
    void listSizesAreTheStoredRanges() {
        QCOMPARE(CodeLists::valType().size(), 3);
        QCOMPARE(CodeLists::devType().size(), 4);
        QCOMPARE(CodeLists::dataRW().size(), 2);
        QCOMPARE(CodeLists::xieYi().size(), 3);
        QCOMPARE(CodeLists::check().size(), 7);
        QCOMPARE(CodeLists::checkBytes().size(), 4);
        QCOMPARE(CodeLists::dataFormat().size(), 4);
        QCOMPARE(CodeLists::byteSort().size(), 3);
        QCOMPARE(CodeLists::chFormat().size(), 4);
        QCOMPARE(CodeLists::tailPos().size(), 3);
        QCOMPARE(CodeLists::ainType().size(), 3);
        QCOMPARE(CodeLists::aoutType().size(), 3);
        QCOMPARE(CodeLists::koutMode().size(), 4);
        QCOMPARE(CodeLists::aoutMode().size(), 3);
        QCOMPARE(CodeLists::bjPhone().size(), 3);
    }

    // The expected side is given in numbers because full-width signs look much like ASCII ones in
    // an editor. FF08 and FF09 are the full-width brackets, FF0D the dash and FF5E the tilde.
    void fullWidthItemsHaveTheirCodePoints_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QList<uint>>("expected");
        QTest::newRow("read direction")
            << CodeLists::dataRW().at(0) << QList<uint>{0x91C7, 0x96C6, 0xFF08, 0x8BFB, 0xFF09};
        QTest::newRow("write direction")
            << CodeLists::dataRW().at(1) << QList<uint>{0x4E0B, 0x7F6E, 0xFF08, 0x5199, 0xFF09};
        QTest::newRow("ASCII sum check")
            << CodeLists::check().at(5)
            << QList<uint>{0x7D2F, 0x52A0, 0x548C, ' ', 'H', 'E',    'X',    0xFF08,
                           'A',    'S',    'C',    'I', 'I', 0x683C, 0x5F0F, 0xFF09};
        QTest::newRow("current range")
            << CodeLists::ainType().at(1)
            << QList<uint>{0x7535, 0x6D41, '0', 0xFF0D, '2', '0', 'm', 'A'};
        QTest::newRow("AO voltage range")
            << CodeLists::aoutType().at(2)
            << QList<uint>{0x7535, 0x538B, '0', 0xFF0D, '1', '0', 'V'};
        // This item mixes both widths: the brackets, comma and quotes are ASCII, while the tildes
        // are full-width.
        QTest::newRow("channel format with quotes")
            << CodeLists::chFormat().at(0)
            << QList<uint>{0x65E0, 0x683C, 0x5F0F, 0x7B26, '(',    '0',  '0', 0xFF5E, '7', 'F',
                           ',',    '\'',   '0',    '\'',   0xFF5E, '\'', '7', '\'',   ')'};
        QTest::newRow("tail after check")
            << CodeLists::tailPos().at(1)
            << QList<uint>{0x62A5, 0x6587, 0x6700, 0x540E, 0xFF08, 0x6570, 0x636E,
                           0x548C, 0x6821, 0x9A8C, 0x540E, 0x9762, 0xFF09};
    }
    void fullWidthItemsHaveTheirCodePoints() {
        QFETCH(QString, item);
        QFETCH(QList<uint>, expected);
        QCOMPARE(points(item), expected);
    }

    void plainItems() {
        // The first tail position is an empty text and a real item, so searching for an empty text
        // in that list finds index 0.
        QCOMPARE(CodeLists::tailPos().at(0), QString());
        QCOMPARE(CodeLists::xieYi().at(0), QString("Modbus RTU"));
        QCOMPARE(CodeLists::byteSort().at(2), QString("4-3-2-1"));
        QCOMPARE(CodeLists::chFormat().at(2),
                 QString::fromUtf8("格式符加上通道号(00001～00128,10001～10032)"));
        QCOMPARE(CodeLists::dataFormat().at(1), QString::fromUtf8("16进制(ASCII码)"));
        QCOMPARE(CodeLists::checkBytes().at(3), QString::fromUtf8("2 字节高前低后"));
        QCOMPARE(CodeLists::bjPhone().at(2), QString::fromUtf8("号码表自选"));
        QCOMPARE(CodeLists::aoutMode().at(2), QString::fromUtf8("上电默认值"));
    }

    // The two searches differ only when nothing matches: ComboFindText gives -1 and ComboIndexOf
    // gives 0. With ComboIndexOf alone, unknown text cannot be told from the first item.
    void comboIndexOf_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("index");
        QTest::newRow("exact") << CodeLists::check() << QString::fromUtf8("16位CRC HEX") << 3 << 3;
        QTest::newRow("case counts")
            << CodeLists::check() << QString::fromUtf8("16位crc hex") << -1 << 0;
        // The list holds the full-width dash, so the ASCII dash must fail. The comparison covers
        // the whole text and does not fold width or case.
        QTest::newRow("half-width dash does not match")
            << CodeLists::ainType() << QString::fromUtf8("电流0-20mA") << -1 << 0;
        QTest::newRow("full-width dash")
            << CodeLists::ainType() << QString::fromUtf8("电流0－20mA") << 1 << 1;
        QTest::newRow("empty tail position") << CodeLists::tailPos() << QString() << 0 << 0;
        QTest::newRow("unknown tail position") << CodeLists::tailPos() << "x" << -1 << 0;
        QTest::newRow("first of two equal") << QStringList{"a", "b", "a"} << "a" << 0 << 0;
        // Index 0 comes back even for an empty list, where it points at no item.
        QTest::newRow("empty list") << QStringList{} << "a" << -1 << 0;
        QTest::newRow("whole text only") << CodeLists::xieYi() << "Modbus" << -1 << 0;
    }
    void comboIndexOf() {
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        QFETCH(int, found);
        QFETCH(int, index);
        QCOMPARE(ComboFindText(items, text), found);
        QCOMPARE(ComboIndexOf(items, text), index);
    }

    void comboItemText() {
        QCOMPARE(ComboItemText(CodeLists::koutMode(), 3), QString::fromUtf8("上电默认开状态"));
        QCOMPARE(ComboItemText(CodeLists::koutMode(), 0), QString::fromUtf8("无操作"));
        // The list has four items, so 3 is the last valid index and 4 already gives an empty text.
        QCOMPARE(ComboItemText(CodeLists::koutMode(), 4), QString());
        QCOMPARE(ComboItemText(CodeLists::koutMode(), -1), QString());
        // The low 32 bits of this value are all zero. Narrowing the index before the range check
        // would turn it into 0 and return the first item; the smallest 64-bit value below has the
        // same property.
        QCOMPARE(ComboItemText(CodeLists::koutMode(), std::int64_t(1) << 32), QString());
        QCOMPARE(ComboItemText(CodeLists::koutMode(), std::numeric_limits<std::int64_t>::min()),
                 QString());
        QCOMPARE(ComboItemText(CodeLists::check(), std::uint8_t(255)), QString());
    }

    // Only the ASCII digits 0 to 9 count, and at least one is required. Signs and blanks are
    // refused, although LeadingNumber accepts both.
    void isNumStr_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("eleven digits") << "13800138000" << true;
        QTest::newRow("ten digits and a letter") << "1380013800a" << false;
        // Unicode classes this and the Arabic-Indic digit as decimal digits, so a check through
        // QChar::isDigit would let them pass.
        QTest::newRow("full-width digit") << QString(QChar(0xFF11)) << false;
        QTest::newRow("Arabic-Indic digit") << QString(QChar(0x0661)) << false;
        QTest::newRow("blank") << "1 2" << false;
        QTest::newRow("sign") << "-1" << false;
        QTest::newRow("hex letter") << "0A" << false;
    }
    void isNumStr() {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(IsNumStr(text), expected);
    }

    // Both letter cases are accepted, unlike in HexCharToNibble. A 0x prefix fails because of its
    // x, and a trailing blank fails too, so text has to be trimmed first.
    void isHexStr_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("0A") << "0A" << true;
        QTest::newRow("ff") << "ff" << true;
        QTest::newRow("all digits") << "0123456789abcdefABCDEF" << true;
        QTest::newRow("G1") << "G1" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("full-width digit") << QString(QChar(0xFF11)) << false;
        // This looks like the letter A but has the code FF21, so the check must compare codes and
        // not appearance.
        QTest::newRow("full-width A") << QString(QChar(0xFF21)) << false;
        QTest::newRow("hex prefix") << "0x1F" << false;
        QTest::newRow("blank") << "1F " << false;
    }
    void isHexStr() {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(IsHexStr(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestCodeLists)
#include "tst_codelists.moc"
