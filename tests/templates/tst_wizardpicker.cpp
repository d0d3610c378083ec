/*
 * Tests how the wizard's device picker turns a choice of model, type, protocol or direction into
 * list contents and loaded template values. Tests start from a WizardFixture whose database is
 * filled with model and template rows, open the wizard through loadNew or loadEdit, make choices
 * with select, then read lists, texts and toggles back from the WizardModel. Choices build on each
 * other: an index counts within the list as narrowed by the choices before it, so the order of
 * select calls matters. One data-driven test goes on through Finish and compares the grid row with
 * the template byte by byte.
 */
#include "common/codelists.h"
#include "msgrecorder.h"
#include "protocol/devrecord.h"
#include "randomrecord.h"
#include "wizardfixture.h"

#include <QTest>

using W = WizardModel;

namespace {

// Model 1: an analog-input read (Modbus, CRC), a digital-output write (Modbus, CRC) and
// an analog-input DCON read. Model 2: a custom protocol with check start 3 only.
// Model 3: DCON templates without a check. Model 4: Modbus without a check.
QList<Statement> models() {
    // A template belongs to a model by devSn, not by devName: "M1 dcon" carries devSn 1 and so
    // counts among M1's. Entry 0 of the device list is "其它设备", so with the models inserted as 1 to
    // 4 a model's list index equals its number. valStart tells which template was loaded: 5, 7 and
    // 9 for M1's three, 11 for M2's.
    return {
        modelRow(1, "M1"),
        modelRow(2, "M2"),
        modelRow(3, "M3"),
        modelRow(4, "M4"),
        templateRow({{"devName", "M1"},
                     {"devSn", 1},
                     {"devType", 1},
                     {"cmdXieyi", 0},
                     {"cmdType", 0},
                     {"cmdCheck", 3},
                     {"cmdCrcbytes", 2},
                     {"valStart", 5},
                     {"valBytes", 2},
                     {"valType", 6}, // shown modulo 4
                     {"pSflg", 0x2B},
                     {"cmdLen", 6},
                     {"cmdData", "01 03 00 00 00 02 "},
                     {"tailLen", 2},
                     {"tailData", "0D 0A "},
                     {"tailPos", 2}}),
        templateRow({{"devName", "M1"},
                     {"devSn", 1},
                     {"devType", 2},
                     {"cmdXieyi", 0},
                     {"cmdType", 1},
                     {"cmdCheck", 3},
                     {"valStart", 7},
                     {"valBytes", 2},
                     {"cmdLen", 4},
                     {"cmdData", "01 06 00 01 "}}),
        templateRow({{"devName", "M1 dcon"},
                     {"devSn", 1},
                     {"devType", 1},
                     {"cmdXieyi", 1},
                     {"cmdType", 0},
                     {"cmdCheck", 5},
                     {"valStart", 9}}),
        templateRow({{"devName", "M2"},
                     {"devSn", 2},
                     {"devType", 0},
                     {"cmdXieyi", 5},
                     {"cmdCheck", 0},
                     {"valStart", 11}}),
        templateRow({{"devName", "M3"},
                     {"devSn", 3},
                     {"devType", 0},
                     {"cmdXieyi", 1},
                     {"cmdCheck", 0},
                     {"pSflg", 0x2B},
                     {"nSflg", 0x2D},
                     {"chChar", "41,42,00,00,00,00,00,00"},
                     {"valHbit", 0x31},
                     {"valLbit", 0x30},
                     {"backLen", 1},
                     {"backData", "21 "},
                     {"backErrLen", 1},
                     {"backErrData", "3F "},
                     {"cmdLen", 3},
                     {"cmdData", "23 30 31 "}}),
        templateRow({{"devName", "M4"}, {"devSn", 4}, {"cmdXieyi", 0}, {"cmdCheck", 0}}),
    };
}

// A template of model devSn by its keys (type, protocol, direction), its check type and
// code, and one of two sets of values for every other field: two templates of
// different sets differ in every field, so a field left from the template loaded
// before shows.
QByteArray keyedTemplate(int devSn, int devType, int protocol, int direction, int check, int code,
                         int set, const QByteArray &command) {
    using R = DevRecord;
    // The record keeps its size from here on. Bytes not written below stay 0, and each replace
    // swaps a run for one of equal length, so no later offset moves.
    QByteArray r(R::kSize, '\0');
    auto put = [&](int offset, int a, int b) { r[offset] = char(std::uint8_t(set ? b : a)); };
    // Writes a variable-length field together with its count byte, so the two can't disagree; the
    // bytes behind a shorter run stay 0.
    auto run = [&](int offset, int countOffset, const QByteArray &a, const QByteArray &b) {
        const QByteArray &v = set ? b : a;
        r.replace(offset, int(v.size()), v);
        r[countOffset] = char(v.size());
    };
    r[R::devSn] = char(devSn);
    r[R::devType] = char(devType);
    r[R::cmdXieyi] = char(protocol);
    r[R::cmdType] = char(direction);
    r[R::cmdCheck] = char(check);
    r[R::devCode] = char(code);
    put(R::pSflg, '+', 'P');
    put(R::nSflg, '-', 'N');
    put(R::valPoint, 1, 2);
    put(R::valType, 0, 1);
    put(R::valStart, 9, 7);
    put(R::valBytes, 6, 5);
    put(R::valFormat, 3, 1);
    put(R::byteSort, 0, 1);
    put(R::valHbit, '2', 'F');
    put(R::valHbit1, '3', 'E');
    put(R::valLbit, '4', 'D');
    put(R::valLbit1, '5', 'C');
    put(R::cmdCrcbytes, 1, 2);
    put(R::cmdCrclen, 7, 5);
    put(R::devChNum, 2, 4);
    put(R::chFormat, 0, 1);
    put(R::chStart, 3, 5);
    put(R::chBytes, 1, 2);
    put(R::backPos, 6, 3);
    put(R::backErrPos, 8, 4);
    put(R::tailPos, 1, 2);
    // The explicit size 8 is needed: without it the QByteArray would end at the first zero byte,
    // and putting 2 bytes in place of 8 would pull every later field forward by 6.
    r.replace(R::chChar, 8, set ? QByteArray("01234567") : QByteArray("AB\0\0\0\0\0\0", 8));
    // In these three runs set 0 has one byte and set 1 has two, so a length left from the template
    // loaded before shows as well as its content.
    run(R::backData, R::backLen, ">", "!#");
    run(R::backErrData, R::backErrLen, "?", "x?");
    run(R::tailData, R::tailLen, QByteArray::fromHex("0D"), "!~");
    // The command is the same in both sets' terms: it comes from the caller, and its length byte
    // follows from it, for example 9 for "#02.00000".
    r.replace(R::cmdData, int(command.size()), command);
    r[R::cmdLen] = char(command.size());
    return r;
}

// Model P: an analog input read in Modbus (first by protocol, type and direction), the
// same in DCON, in the custom protocol, a digital output read in Modbus and an analog
// input write in DCON, whose command ends with its placeholder (".00000": six characters,
// the point first). Model Q: one template.
struct KeyedTemplates {
    // The device codes 11 to 15 and 21 are all different, so a code left from another template
    // can't pass unnoticed. Model P's check types differ as well: 3, 5, 2, 1 and 6.
    QByteArray mbRead = keyedTemplate(1, 1, 0, 0, 3, 11, 0, QByteArray::fromHex("010300000002"));
    QByteArray dconRead = keyedTemplate(1, 1, 1, 0, 5, 12, 1, "$016");
    QByteArray customRead = keyedTemplate(1, 1, 2, 0, 2, 15, 1, QByteArray::fromHex("AA5501"));
    QByteArray doRead = keyedTemplate(1, 2, 0, 0, 1, 13, 1, QByteArray::fromHex("010200000008"));
    // Must use set 0: its valBytes of 6 is the length of the placeholder ".00000", which leaves
    // "#02" as the fixed part of the nine characters.
    QByteArray dconWrite = keyedTemplate(1, 1, 1, 1, 6, 14, 0, "#02.00000");
    QByteArray other = keyedTemplate(2, 3, 0, 1, 1, 21, 1, QByteArray::fromHex("02060010"));
};

} // namespace

class TestWizardPicker : public QObject {
    Q_OBJECT

    bool openModels(WizardFixture &f) {
        // QVERIFY returns from the function it stands in, so this helper reports failure as a bool
        // and the calling test wraps it in QVERIFY. It stands outside the private slots, so Qt
        // Test doesn't run it as a test.
        if (!f.open(models()))
            return false;
        // The wizard is opened after the database has its rows, since the model list is built from
        // them.
        f.loadNew();
        return true;
    }

private slots:
    void modelChoiceNarrowsListsAndFillsSteps() {
        WizardFixture f;
        QVERIFY(openModels(f));
        W &m = *f.model;
        m.select(W::ComboDevName, 1);
        // The lists hold only what the model's templates use, in value order.
        QCOMPARE(m.items(W::ComboDevType), (QStringList{"模拟入", "开出"}));
        // Types and protocols are gathered over all of M1's templates, whatever type is chosen:
        // DCON stays in this list even for "开出", which has no DCON template.
        QCOMPARE(m.items(W::ComboXieYi), (QStringList{"Modbus RTU", "DCON"}));
        // The direction list depends on the chosen type. M1 also has a write template, but it
        // belongs to "开出", so "模拟入" offers reading only.
        QCOMPARE(m.items(W::ComboDataRW), (QStringList{"采集（读）"}));
        // The check list depends on the protocol: the DCON template's check type 5 is absent here.
        // "无" is listed although none of M1's templates has check type 0.
        QCOMPARE(m.items(W::ComboCheck), (QStringList{"无", "16位CRC HEX"}));
        QCOMPARE(m.listText(W::ComboDevType), QString("模拟入"));
        QCOMPARE(m.listText(W::ComboXieYi), QString("Modbus RTU"));
        QCOMPARE(m.listText(W::ComboCheck), QString("16位CRC HEX"));
        // The first template in protocol, type, direction order fills the steps.
        QCOMPARE(m.text(W::TextValStart), QString("5"));
        // The template's valType 6 gives entry 2, as 6 modulo 4 is 2.
        QCOMPARE(m.listText(W::ComboValType), QString("离散位"));
        QCOMPARE(m.text(W::TextPsflg), QString("2B"));
        QCOMPARE(m.toggle(1), QString("Hex"));
        QCOMPARE(m.text(W::TextCmdStr), QString("01 03 00 00 00 02 "));
        QCOMPARE(m.toggle(10), QString("Hex"));
        QCOMPARE(m.text(W::TextTail), QString("0D 0A "));
        QCOMPARE(m.toggle(9), QString("Hex"));
        QCOMPARE(m.listText(W::ComboTailPos), QString("数据之后（数据和校验之间）"));
        QCOMPARE(m.text(W::TextDevName), QString("M1"));
        // The CRC of the six command bytes 01 03 00 00 00 02, low byte first. The tail 0D 0A is
        // sent between data and check by its position, yet isn't counted in.
        QCOMPARE(m.text(W::TextCRC), QString("C4 0B"));
        QVERIFY(m.inSight(W::TextCRC));
        // A read direction leaves the placeholder empty and out of sight.
        QCOMPARE(m.text(W::TextDataVal), QString());
        QVERIFY(!m.inSight(W::TextDataVal));
    }

    void typeChangeLoadsMatchingTemplate() {
        WizardFixture f;
        QVERIFY(openModels(f));
        W &m = *f.model;
        m.select(W::ComboDevName, 1);
        // Index 1 is a position in the narrowed list (模拟入, 开出), not the device type code, which is
        // 2 for "开出".
        m.select(W::ComboDevType, 1); // "开出": only a write template
        QCOMPARE(m.items(W::ComboDataRW), (QStringList{"下置（写）"}));
        QCOMPARE(m.listText(W::ComboDataRW), QString("下置（写）"));
        QCOMPARE(m.text(W::TextValStart), QString("7"));
        QCOMPARE(m.text(W::TextCmdStr), QString("01 06 00 01 "));
        // valBytes 2 gives a placeholder of two zero bytes, shown apart from the four command
        // bytes.
        QCOMPARE(m.text(W::TextDataVal), QString("00 00 "));
        QVERIFY(m.inSight(W::TextDataVal));
        // No template of this type uses DCON: nothing changes.
        m.select(W::ComboXieYi, 1);
        // The values and check list stay those of the Modbus write template, but the protocol list
        // keeps DCON selected; the next type change relies on that.
        QCOMPARE(m.text(W::TextValStart), QString("7"));
        QCOMPARE(m.text(W::TextCmdStr), QString("01 06 00 01 "));
        QCOMPARE(m.items(W::ComboCheck), (QStringList{"无", "16位CRC HEX"}));
        // Back to the input type, with DCON still chosen: the DCON template, with its
        // check type and the check list of its protocol.
        m.select(W::ComboDevType, 0);
        QCOMPARE(m.text(W::TextValStart), QString("9"));
        QCOMPARE(m.items(W::ComboCheck), (QStringList{"无", "累加和 HEX（ASCII格式）"}));
        QCOMPARE(m.listText(W::ComboCheck), QString("累加和 HEX（ASCII格式）"));
        m.select(W::ComboXieYi, 1);
        QCOMPARE(m.items(W::ComboCheck), (QStringList{"无", "累加和 HEX（ASCII格式）"}));
        QCOMPARE(m.listText(W::ComboCheck), QString("累加和 HEX（ASCII格式）"));
        m.select(W::ComboXieYi, 0);
        // The type is still "模拟入", so going back to Modbus finds the read template with 5, not the
        // write template with 7.
        QCOMPARE(m.text(W::TextValStart), QString("5"));
        QCOMPARE(m.listText(W::ComboCheck), QString("16位CRC HEX"));
    }

    // Every way of choosing a template loads all of it: Finish writes a row that carries
    // exactly the template's bytes, its check type, check length, check bytes, tail
    // position and code included.
    void eachChoiceLoadsTheWholeTemplate_data() {
        QTest::addColumn<QStringList>("choices"); // list:text, in order
        QTest::addColumn<QString>("want");
        // In the rows with several choices, each load switches between the two value sets. For
        // example "direction" loads mbRead (set 0), dconRead (set 1), then dconWrite (set 0), so a
        // field that one load skips differs from the wanted record.
        QTest::newRow("device name") << QStringList{"name:P"} << "mbRead";
        // Q's template also differs from mbRead in type, direction, check type and code, so the
        // keys must be replaced along with the values.
        QTest::newRow("device name after another model")
            << QStringList{"name:Q", "name:P"} << "mbRead";
        QTest::newRow("protocol") << QStringList{"name:P", "protocol:DCON"} << "dconRead";
        QTest::newRow("custom protocol")
            << QStringList{"name:P", "protocol:自定义"} << "customRead";
        QTest::newRow("device type") << QStringList{"name:P", "type:开出"} << "doRead";
        QTest::newRow("direction")
            << QStringList{"name:P", "protocol:DCON", "direction:下置（写）"} << "dconWrite";
        QTest::newRow("type back") << QStringList{"name:P", "type:开出", "type:模拟入"} << "mbRead";
    }
    void eachChoiceLoadsTheWholeTemplate() {
        QFETCH(QStringList, choices);
        QFETCH(QString, want);
        const KeyedTemplates t;
        // Every "want" in the data rows must be a key here: a lookup of an unknown key in a const
        // QMap yields an empty record rather than an error.
        const QMap<QString, QByteArray> byName{{"mbRead", t.mbRead},
                                               {"dconRead", t.dconRead},
                                               {"customRead", t.customRead},
                                               {"doRead", t.doRead},
                                               {"dconWrite", t.dconWrite}};
        WizardFixture f;
        QVERIFY(f.open({modelRow(1, "P"), modelRow(2, "Q")}));
        // QMap iterates in key order, so customRead goes in first and mbRead last. That "name:P"
        // still loads mbRead shows that protocol, type and direction decide, not the order of
        // insertion.
        for (auto it = byName.begin(); it != byName.end(); ++it)
            QVERIFY(f.db.insertTemplate("P " + it.key(), it.value()));
        QVERIFY(f.db.insertTemplate("Q", t.other));
        f.loadNew();
        W &m = *f.model;
        const QMap<QString, W::List> lists{{"name", W::ComboDevName},
                                           {"protocol", W::ComboXieYi},
                                           {"type", W::ComboDevType},
                                           {"direction", W::ComboDataRW}};
        for (const QString &c : choices) {
            const W::List l = lists[c.section(':', 0, 0)];
            // The text is looked up in the list as it stands after the earlier choices. An entry
            // that narrowing has removed gives -1, and the test stops with the choice named.
            const int i = int(m.items(l).indexOf(c.section(':', 1)));
            QVERIFY2(i >= 0, qPrintable(c));
            m.select(l, i);
        }
        // kSteps calls of next walk through all the steps; the last one finishes the wizard, which
        // writes grid row 1 and leaves the model no longer loaded.
        for (int k = 0; k < W::kSteps; ++k)
            m.next();
        QVERIFY(!m.loaded());
        const QByteArray got = Grid2xToBytes(f.grid, 1, f.db.ComboDevName);
        // An empty text means that the records agree; on failure QCOMPARE prints the differences
        // found.
        QCOMPARE(differences(byName[want], got), QString());
    }

    void customProtocolModelShowsItsCheckStart() {
        WizardFixture f;
        QVERIFY(openModels(f));
        W &m = *f.model;
        m.select(W::ComboDevName, 2);
        QCOMPARE(m.items(W::ComboXieYi), (QStringList{"自定义"}));
        QCOMPARE(m.index(W::ComboXieYi), 0);
        // The 3 comes from cmdXieyi, the only protocol field the template sets: its 5 is 2, the
        // custom protocol as in KeyedTemplates, plus 3.
        QCOMPARE(m.text(W::TextCheckStart), QString("3"));
        QCOMPARE(m.text(W::TextValStart), QString("11"));
        // No check above "无" for the custom protocol: all seven.
        QCOMPARE(m.items(W::ComboCheck), CodeLists::check());
    }

    void checkFallbackByProtocol_data() {
        QTest::addColumn<int>("modelNo");
        QTest::addColumn<QStringList>("checks");
        // Models 2, 3 and 4 have only templates with check type 0, so there is no used check to
        // list and the protocol decides: Modbus and DCON each offer "无" and their own sum, the
        // custom protocol offers everything.
        QTest::newRow("Modbus") << 4 << QStringList{"无", "累加和 HEX"};
        QTest::newRow("DCON") << 3 << QStringList{"无", "累加和 HEX（ASCII格式）"};
        QTest::newRow("custom") << 2 << CodeLists::check();
    }
    void checkFallbackByProtocol() {
        QFETCH(int, modelNo);
        QFETCH(QStringList, checks);
        WizardFixture f;
        QVERIFY(openModels(f));
        f.model->select(W::ComboDevName, modelNo);
        QCOMPARE(f.model->items(W::ComboCheck), checks);
        QCOMPARE(f.model->index(W::ComboCheck), 0);
    }

    void dconTemplateShowsCharacters() {
        WizardFixture f;
        QVERIFY(openModels(f));
        W &m = *f.model;
        m.select(W::ComboDevName, 3);
        // The protocol decides how a byte is shown: pSflg 0x2B reads "2B" with a Hex toggle in
        // M1's Modbus template, and "+" with an Asc toggle here.
        for (int i : {0, 1, 2, 6, 7, 8, 10})
            QCOMPARE(m.toggle(i), QString("Asc"));
        QCOMPARE(m.text(W::TextPsflg), QString("+"));
        QCOMPARE(m.text(W::TextNsflg), QString("-"));
        QCOMPARE(m.text(W::TextChChar_0), QString("A"));
        // The cast is needed because adding to an enumerator gives an int. It relies on the
        // channel character fields following TextChChar_0 without a gap.
        QCOMPARE(m.text(W::Text(W::TextChChar_0 + 1)), QString("B"));
        QCOMPARE(m.text(W::Text(W::TextChChar_0 + 2)), QString()); // byte 0: no character
        QCOMPARE(m.text(W::TextDIValON), QString("1"));
        QCOMPARE(m.text(W::TextDIValOff), QString("0"));
        QCOMPARE(m.text(W::TextBackData), QString("!"));
        QCOMPARE(m.text(W::TextBackErrData), QString("?"));
        QCOMPARE(m.text(W::TextCmdStr), QString("#01"));
        // No tail: the tail is emptied; no selection change for its position.
        QCOMPARE(m.text(W::TextTail), QString());
    }

    void templateWithoutCommandClearsTailPosition() {
        WizardFixture f;
        QVERIFY(openModels(f));
        W &m = *f.model;
        // M1 comes first so that the tail position is 2 beforehand; the -1 below then shows that
        // loading M4 cleared it. M3's template, which has a command but no tail, leaves the
        // position alone.
        m.select(W::ComboDevName, 1);
        QCOMPARE(m.index(W::ComboTailPos), 2);
        m.select(W::ComboDevName, 4);
        QCOMPARE(m.text(W::TextCmdStr), QString());
        QCOMPARE(m.index(W::ComboTailPos), -1);
    }

    void otherDeviceRestoresFullLists() {
        WizardFixture f;
        QVERIFY(openModels(f));
        W &m = *f.model;
        // Choosing M1 first narrows the lists and loads a command, so the checks below see both
        // being undone.
        m.select(W::ComboDevName, 1);
        m.select(W::ComboDevName, 0);
        QCOMPARE(m.items(W::ComboDevType), CodeLists::devType());
        QCOMPARE(m.items(W::ComboDataRW), CodeLists::dataRW());
        QCOMPARE(m.items(W::ComboXieYi), CodeLists::xieYi());
        QCOMPARE(m.items(W::ComboCheck), CodeLists::check());
        for (W::List l : {W::ComboDevType, W::ComboDataRW, W::ComboXieYi, W::ComboCheck})
            QCOMPARE(m.index(l), 0);
        QCOMPARE(m.text(W::TextCmdStr), QString());
        // The picker's own clicks do nothing for "其它设备".
        m.setText(W::TextValStart, "33");
        m.select(W::ComboDevType, 1);
        m.select(W::ComboXieYi, 1);
        // No template in models() has valStart 33, so finding it unchanged shows that neither
        // click loaded one.
        QCOMPARE(m.text(W::TextValStart), QString("33"));
        QCOMPARE(m.items(W::ComboXieYi), CodeLists::xieYi());
    }

    void modelWithoutTemplatesChangesNothing() {
        WizardFixture f;
        // The fifth model row follows the template rows, yet is still entry 5, since only model
        // rows make entries in the device list.
        QList<Statement> rows = models();
        rows << modelRow(5, "Empty");
        QVERIFY(f.open(rows));
        f.loadNew();
        f.model->setText(W::TextValStart, "21");
        f.model->select(W::ComboDevName, 5);
        QCOMPARE(f.model->text(W::TextValStart), QString("21"));
        QCOMPARE(f.model->items(W::ComboXieYi), CodeLists::xieYi());
    }

    void editLoadOfModelRowSelectsItsTemplate() {
        WizardFixture f;
        QVERIFY(f.open(models()));
        f.grid.setText(1, DeviceTable::ColDevName, "M1");
        // The attribute column holds type and direction in one text, split at the comma into the
        // two lists checked below.
        f.grid.setText(1, DeviceTable::ColAttr, "开出,下置（写）");
        f.grid.setText(1, DeviceTable::ColXieYi, "Modbus RTU");
        f.grid.setText(1, DeviceTable::ColCheck, "16位CRC HEX");
        f.grid.setText(1, DeviceTable::ColValStart, "8");
        f.grid.setText(1, DeviceTable::ColValBytes, "2");
        f.grid.setText(1, DeviceTable::ColCmdLen, "6");
        f.grid.setText(1, DeviceTable::ColCmdData, "01 06 00 02 00 07 ");
        f.loadEdit();
        // The row must be in the grid before loadEdit, and deferredLoad runs before any value is
        // read.
        f.model->deferredLoad();
        W &m = *f.model;
        QCOMPARE(m.listText(W::ComboDevName), QString("M1"));
        QCOMPARE(m.listText(W::ComboDevType), QString("开出"));
        QCOMPARE(m.listText(W::ComboDataRW), QString("下置（写）"));
        QCOMPARE(m.listText(W::ComboCheck), QString("16位CRC HEX"));
        // The row's own values win over the template's.
        QCOMPARE(m.text(W::TextValStart), QString("8"));
        // The row's six command bytes are split by its valBytes: the last 2 go to the placeholder
        // as 00 07, the first 4 stay as the command.
        QCOMPARE(m.text(W::TextCmdStr), QString("01 06 00 02 "));
        QCOMPARE(m.text(W::TextDataVal), QString("00 07 "));
    }

    void modelListReloadRepeatsChoiceOnce() {
        WizardFixture f;
        QVERIFY(f.open(models()));
        // Filling the database raises this flag. The first timer2Tick clears it and repeats the
        // current choice, so 40 is replaced by M2's 11; the second tick finds it cleared and
        // leaves 40 alone.
        QCOMPARE(f.db.DevNamesReloaded, 1);
        f.loadNew();
        f.model->select(W::ComboDevName, 2);
        f.model->setText(W::TextValStart, "40");
        f.model->timer2Tick();
        QCOMPARE(f.db.DevNamesReloaded, 0);
        QCOMPARE(f.model->listText(W::ComboDevName), QString("M2"));
        QCOMPARE(f.model->text(W::TextValStart), QString("11")); // the choice ran again
        f.model->setText(W::TextValStart, "40");
        f.model->timer2Tick();
        QCOMPARE(f.model->text(W::TextValStart), QString("40"));
    }

    void devUpdateSelectsLastItemOfName() {
        WizardFixture f;
        // Both models share a name, and the templates are inserted in reverse, devSn 2 first.
        // Index 2 with valStart 2 therefore shows that the later entry was taken and its template
        // found by devSn; the first match would give 1 and 1.
        QVERIFY(f.open({modelRow(1, "Twin"), modelRow(2, "Twin"),
                        templateRow({{"devSn", 2}, {"valStart", 2}}),
                        templateRow({{"devSn", 1}, {"valStart", 1}})}));
        f.loadNew();
        f.model->picker().DevUpdate("Twin");
        QCOMPARE(f.model->index(W::ComboDevName), 2);
        QCOMPARE(f.model->text(W::TextValStart), QString("2"));
        // A name that isn't in the list selects entry 0, "其它设备", instead of keeping the old
        // choice.
        f.model->picker().DevUpdate("none");
        QCOMPARE(f.model->index(W::ComboDevName), 0);
    }

    void closedDatabaseListsOnlyOtherDevice() {
        WizardFixture f;
        MsgRecorder msgs;
        // Only InitDataBase is called, not the fixture's open, so no model rows are put in and
        // loadNew has to manage without them.
        f.db.InitDataBase(f.dir.path());
        f.loadNew();
        QCOMPARE(f.model->items(W::ComboDevName), QStringList{"其它设备"});
        // nameItems leaves out the fixed entry "其它设备", so it is empty while the list itself has
        // one item.
        QVERIFY(f.model->nameItems().isEmpty());
        QCOMPARE(f.model->text(W::TextDevName), QString());
    }
};

// The test class has Q_OBJECT and is declared in a source file, so moc's output has to be included
// here, after the class; without it the meta-object would be undefined at link time.
QTEST_MAIN(TestWizardPicker)
#include "tst_wizardpicker.moc"
