// The mapping between a DeviceTable row and the wizard's fields: a row read from the
// unit, loaded into the fields and written back unedited, encodes the same 104 bytes.
#include "common/codelists.h"
#include "common/gridmodel.h"
#include "common/tables.h"
#include "protocol/devrecord.h"
#include "randomrecord.h"
#include "templates/wizardrow.h"

#include <QElapsedTimer>
#include <QTest>

using namespace DeviceTable;
using Ids = WizardIds;
using R = DevRecord;

namespace {

const QStringList kModels{"其它设备", "M1", "M2", "M3"};
const QStringList kUserNames{"U1", "U2", "U3", "U4", "U5"}; // devCodes 1..5

QString userName(int code) {
    return code >= 1 && code <= kUserNames.size() ? kUserNames[code - 1] : QString();
}

WizardRow::RowContext context() {
    return {kModels, kUserNames, userName};
}

QStringList rowCells(const GridModel &g, int row) {
    QStringList cells;
    for (int c = 0; c < DeviceTable::ColumnCount; ++c)
        cells << g.text(row, c);
    return cells;
}

// The wizard's fields before the row loads: any toggle may be on either caption (a
// model's template may have left it so).
WizardRow::Fields baseFields(RandomRecord &gen) {
    WizardRow::Fields f;
    for (int i : Ids::kToggles)
        f.toggle[i] = gen.chance(50) ? Ids::kAsc : Ids::kHex;
    f.text[Ids::TextDevName] = QStringLiteral("M2 template");
    return f;
}

// A record received into row 1, loaded into the fields, written back and encoded.
// cells gets the row as received, written the row as written back.
QByteArray throughTheFields(const QByteArray &rec, const WizardRow::Fields &base,
                            QStringList *cells = nullptr, QStringList *written = nullptr) {
    static GridModel g(DeviceTable::ColumnCount, 2);
    Grid2x_Update(g, 1, rec, kModels, userName);
    const QStringList received = rowCells(g, 1);
    const QByteArray rowRecord = Grid2xToBytes(g, 1, kModels);
    const WizardRow::Fields f = WizardRow::fieldsFromRow(rowRecord, received, context(), base);
    const WizardRow::RowCells out = WizardRow::cellsFromFields(f);
    if (out.fault != WizardRow::CommandFault::None)
        return QByteArray();
    for (int c = ColDevName; c <= ColCmdData; ++c)
        g.setText(1, c, out.cells[c]);
    if (f.knownModel && f.devCode)
        g.setText(1, ColDevCode, QString::number(*f.devCode));
    if (cells)
        *cells = received;
    if (written)
        *written = rowCells(g, 1);
    return Grid2xToBytes(g, 1, kModels);
}

QByteArray record(const QList<QPair<int, int>> &bytes, const QByteArray &cmd = {}) {
    QByteArray r(R::kSize, '\0');
    for (const auto &b : bytes)
        r[b.first] = char(std::uint8_t(b.second));
    r[R::cmdLen] = char(cmd.size());
    r.replace(R::cmdData, int(cmd.size()), cmd);
    return r;
}

} // namespace

class TestWizardRow : public QObject {
    Q_OBJECT

private slots:
    // Seeded and repeatable: records of every kind, with their bytes drawn at random.
    void unchangedRowsKeepEveryByte() {
        constexpr int kRecords = 10000;
        const std::uint32_t seed = qEnvironmentVariableIsSet("OVRA_SEED")
                                       ? qEnvironmentVariableIntValue("OVRA_SEED")
                                       : 0x19u;
        RandomRecord gen(seed, int(kModels.size()) - 1);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kRecords; ++i) {
            const QByteArray rec = gen.next();
            QStringList cells;
            QStringList written;
            const QByteArray got = throughTheFields(rec, baseFields(gen), &cells, &written);
            const QString diff = differences(asTheRowKeepsIt(rec), got);
            if (!got.isEmpty() && diff.isEmpty())
                continue;
            QFAIL(qPrintable(QString("seed %1, record %2: %3\n%4\nrow     %5\nwritten %6")
                                 .arg(seed)
                                 .arg(i)
                                 .arg(got.isEmpty() ? QString("command refused") : diff)
                                 .arg(QString::fromLatin1(rec.toHex(' ')))
                                 .arg(cells.join(" | "))
                                 .arg(written.join(" | "))));
        }
        qInfo("%d records in %lld ms", kRecords, clock.elapsed());
    }

    // Rows that lost bytes before, each by its own way.
    void namedRowsKeepEveryByte_data() {
        QTest::addColumn<QByteArray>("rec");
        QTest::addColumn<QStringList>("shown"); // expected cells, column: text
        // A character format whose match bytes 01 and 2C cannot be characters: the four
        // cells share one toggle, which must show hex for all four.
        QTest::newRow("match bytes 31 01 30 2C")
            << record({{R::valFormat, 1},
                       {R::valHbit, 0x31},
                       {R::valHbit1, 0x01},
                       {R::valLbit, 0x30},
                       {R::valLbit1, 0x2C}})
            << QStringList{"13:1,A", "14:01", "15:0,A", "16:2C"};
        QTest::newRow("channel characters with a comma")
            << record({{R::valFormat, 3}, {R::chChar, '#'}, {R::chChar + 1, 0x2C}})
            << QStringList{"24:23,2C,00,00,00,00,00,00"};
        QTest::newRow("character write command, data part behind it")
            << record({{R::valFormat, 3}, {R::cmdType, 1}, {R::valBytes, 5}}, "#0112.34")
            << QStringList{"35:#0112.34,A"};
        QTest::newRow("hex write shorter than its value")
            << record({{R::cmdType, 1}, {R::valBytes, 9}}, QByteArray::fromHex("0106"))
            << QStringList{"35:01 06 "};
        QTest::newRow("lower-case character command")
            << record({{R::valFormat, 1}, {R::cmdXieyi, 1}}, "$01m") << QStringList{"35:$01m,A"};
        QTest::newRow("reply position without reply bytes")
            << record({{R::backPos, 5}, {R::backErrPos, 7}}) << QStringList{"25:5", "26:0", "27:7"};
        QTest::newRow("custom protocol with its check start")
            << record({{R::cmdXieyi, 2 + 9}, {R::cmdCheck, 3}}) << QStringList{"17:自定义,9"};
    }
    void namedRowsKeepEveryByte() {
        QFETCH(QByteArray, rec);
        QFETCH(QStringList, shown);
        WizardRow::Fields base;
        for (int i : Ids::kToggles)
            base.toggle[i] = Ids::kAsc;
        QStringList cells;
        QStringList written;
        const QByteArray got = throughTheFields(rec, base, &cells, &written);
        for (const QString &s : shown) {
            const int col = s.section(':', 0, 0).toInt();
            QCOMPARE(cells[col], s.section(':', 1));
        }
        QCOMPARE(differences(asTheRowKeepsIt(rec), got), QString());
    }

    // What the user types in character form reaches the record as typed, a comma too:
    // such a field is written in hex pairs, as the comma would split the cell.
    void typedCommasKeepTheirBytes() {
        WizardRow::Fields f;
        for (int i : Ids::kToggles)
            f.toggle[i] = Ids::kAsc;
        f.list[Ids::ComboDataRW] = CodeLists::dataRW().at(0);
        f.text[Ids::TextPsflg] = ",";
        f.text[Ids::TextDIValON] = ",";
        f.text[Ids::TextChChar_0] = "a";
        f.text[Ids::TextChChar_0 + 1] = ",";
        f.text[Ids::TextBackData] = "a,b";
        f.text[Ids::TextTail] = ",";
        f.text[Ids::TextCmdStr] = "#01,2";
        const WizardRow::RowCells out = WizardRow::cellsFromFields(f);
        QCOMPARE(out.fault, WizardRow::CommandFault::None);
        GridModel g(DeviceTable::ColumnCount, 2);
        for (int c = ColDevName; c <= ColCmdData; ++c)
            g.setText(1, c, out.cells[c]);
        const QByteArray rec = Grid2xToBytes(g, 1, kModels);
        QCOMPARE(std::uint8_t(rec[R::pSflg]), std::uint8_t(0x2C));
        QCOMPARE(std::uint8_t(rec[R::valHbit]), std::uint8_t(0x2C));
        QCOMPARE(rec.mid(R::chChar, 2), QByteArray("a,"));
        QCOMPARE(int(rec[R::backLen]), 3);
        QCOMPARE(rec.mid(R::backData, 3), QByteArray("a,b"));
        QCOMPARE(int(rec[R::tailLen]), 1);
        QCOMPARE(rec.mid(R::tailData, 1), QByteArray(","));
        QCOMPARE(int(rec[R::cmdLen]), 5);
        QCOMPARE(rec.mid(R::cmdData, 5), QByteArray("#01,2"));
    }

    // Hex pieces reach the record by position: blanks in a row or before the first
    // piece do not move them.
    void hexCommandPiecesKeepTheirPlaces() {
        WizardRow::Fields f;
        for (int i : Ids::kToggles)
            f.toggle[i] = Ids::kHex;
        f.list[Ids::ComboDataRW] = CodeLists::dataRW().at(1);
        f.text[Ids::TextCmdStr] = QString();
        f.text[Ids::TextDataVal] = "01  02 ";
        const WizardRow::RowCells out = WizardRow::cellsFromFields(f);
        GridModel g(DeviceTable::ColumnCount, 2);
        for (int c = ColDevName; c <= ColCmdData; ++c)
            g.setText(1, c, out.cells[c]);
        const QByteArray rec = Grid2xToBytes(g, 1, kModels);
        QCOMPARE(int(rec[R::cmdLen]), 2);
        QCOMPARE(rec.mid(R::cmdData, 3).toHex(' '), QByteArray("01 02 00"));
    }
};

QTEST_GUILESS_MAIN(TestWizardRow)
#include "tst_wizardrow.moc"
