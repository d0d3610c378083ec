/*
 * Feeds hand-built information texts to the parser and checks which setting fields end up holding
 * which text or list index. Most tests call ParseListReply directly on a MapFields, which records
 * what was written, so both a wrong value and an unwanted write can be seen. The last two go
 * through SettingsCommands, where the infoTextParsed signal tells whether the text was taken as a
 * whole. The order of the labels matters throughout, because the search moves forward through the
 * text and a label is looked for only after those already found.
 */
#include "common/gbk.h"
#include "mapfields.h"
#include "protocol/listreply.h"
#include "protocol/settingdesign.h"
#include "protocol/textcommands.h"

#include <QSignalSpy>
#include <QTest>

using namespace SettingNames;

namespace {

// Six characters between a value that ends before a label and that label.
const QString kGap = QStringLiteral("\r\n    ");

// An information text carrying every label, as the unit sends it (GBK bytes), decoded the
// way the dispatcher decodes a packet.
QString infoText(const QString &server, const QString &port, const QString &access) {
    // The three parameters go between the stop bits and "激活信道", the place where the wording of the
    // labels varies. The line order is part of the test data: moving a line can hide its label
    // from the forward search. kGap stands after the values that are cut by the position of the
    // next label, while the others end at their CR LF.
    const QString text =
        QStringLiteral("QZ_LIST\r\n") + "SIM卡号:8986 04 卡号" + kGap + "云用户名:cloud\r\n" +
        "远传接口:GPRS" + kGap + "DTU工作状态报告:在线\r\n" + "串口波特率:19200" + kGap +
        "串口数据位:9\r\n" + "串口效验位:ODD\r\n" + "串口停止位:2\r\n" + server + port + access +
        "激活信道:1\r\n" + "心跳报告时间间隔:90\r\n" + "重连时间间隔:20\r\n" +
        "最后包空闲时间:100\r\n" + "接入点名称:CMIOT\r\n" + "用户名:card\r\n" + "密码:s3cret\r\n" +
        "短信功能:ALM&CTL\r\n" + "Ovra模式:Modbus RTU 0B\r\n" + "开入地址  :10005\r\n" +
        "模拟入地址:30005\r\n" + "开出地址  :5\r\n" + "模拟出地址:20005\r\n" + "外挂设备数:3\r\n" +
        "遥控模式:ON 30,120\r\n" + "订阅号:SUB-1\r\n" + "发布号:PUB-1\r\n";
    return Gbk::decode(Gbk::encode(text));
}

// The first set of labels. The main server needs kGap because its value is cut six characters
// before "备用服务器"; with a bare CR LF there, four characters of the host name would be lost.
QString fullText() {
    return infoText(QStringLiteral("主服务器:data.example.net") + kGap + "备用服务器:backup\r\n",
                    QStringLiteral("主端口:5001\r\n"), QStringLiteral("GPRS接入方式:UDP-IOT\r\n"));
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once for each row.
class TestListReply : public QObject {
    Q_OBJECT
private slots:
    void everyLabelFillsItsField() {
        MapFields fields;
        QVERIFY(ParseListReply(fullText(), fields));
        QCOMPARE(fields.text(textDtuSet(0)), QStringLiteral("898604")); // blanks, CJK dropped
        QCOMPARE(fields.currentIndex(comboNet(3)), 2);                  // "GPR"
        QCOMPARE(fields.currentIndex(comboCom(0)), 5);                  // "19200"
        // List fields receive an index and not the text: "9" data bits is entry 1, "ODD" entry 2
        // and "2" stop bits entry 1. Reordering the entries of a list therefore changes what these
        // lines must expect.
        QCOMPARE(fields.currentIndex(comboCom(1)), 1);
        QCOMPARE(fields.currentIndex(comboCom(3)), 2);
        QCOMPARE(fields.currentIndex(comboCom(2)), 1);
        QCOMPARE(fields.text(textNet(0)), QStringLiteral("data.example.net"));
        QCOMPARE(fields.text(textNet(1)), QStringLiteral("5001"));
        QCOMPARE(fields.currentIndex(comboNet(2)), 7);
        QCOMPARE(fields.text(textNet(8)), QStringLiteral("90"));
        QCOMPARE(fields.text(textNet(7)), QStringLiteral("20"));
        QCOMPARE(fields.text(textComLpit()), QStringLiteral("100"));
        QCOMPARE(fields.text(textNet(4)), QStringLiteral("CMIOT"));
        QCOMPARE(fields.text(textNet(5)), QStringLiteral("card"));
        QCOMPARE(fields.text(textNet(6)), QStringLiteral("s3cret"));
        QCOMPARE(fields.currentIndex(comboDtuSet(1)), 2);
        // Only the end of "Modbus RTU 0B" reaches the field; the mode name in front is dropped.
        QCOMPARE(fields.text(textDtuSet(2)), QStringLiteral("0B"));
        QCOMPARE(fields.text(textDtuSet(4)), QStringLiteral("10005"));
        QCOMPARE(fields.text(textDtuSet(5)), QStringLiteral("30005"));
        QCOMPARE(fields.text(textDtuSet(6)), QStringLiteral("5"));
        QCOMPARE(fields.text(textDtuSet(7)), QStringLiteral("20005"));
        QCOMPARE(fields.text(textDtuSet(8)), QStringLiteral("3"));
        // One value feeds two fields: "ON 30,120" is split at the comma into "ON 30" and "120".
        QCOMPARE(fields.text(textDtuSet(3)), QStringLiteral("ON 30"));
        QCOMPARE(fields.text(textDtuSet(1)), QStringLiteral("120"));
        QCOMPARE(fields.text(textDtuSet(9)), QStringLiteral("SUB-1"));
        QCOMPARE(fields.text(textDtuSet(10)), QStringLiteral("PUB-1"));
    }

    // A value that ends before a label stops six characters short of it, whatever those
    // characters are: here no line end lies between the value and the label.
    void valueEndsSixCharactersBeforeItsLabel_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value"); // int: list index, string: text
        // The six dashes take the place of CR LF and four blanks. Cutting by position gives
        // "data.example.net"; a parser that looked for the line end would run on into "备用服务器".
        QTest::newRow("server") << "主服务器:data.example.net------备用服务器:backup\r\n"
                                << textNet(0) << QVariant("data.example.net");
        QTest::newRow("baud") << "串口波特率:19200------串口数据位:9\r\n"
                              << comboCom(0) << QVariant(5);
    }
    void valueEndsSixCharactersBeforeItsLabel() {
        QFETCH(QString, body);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        MapFields fields;
        QVERIFY(ParseListReply(QStringLiteral("QZ_LIST\r\n") + body, fields));
        // The type of the expected value selects the kind of field: an int is compared with a list
        // index, a string with a text. A row for a list field must therefore give its index as an
        // int.
        if (value.typeId() == QMetaType::Int)
            QCOMPARE(fields.currentIndex(field), value.toInt());
        else
            QCOMPARE(fields.text(field), value.toString());
    }

    // The SIM number keeps the characters with codes 33 to 127, not only digits.
    void simNumberKeepsPrintableAscii_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("kept");
        QTest::newRow("blanks and CJK dropped") << "8986 04 卡号"
                                                << "898604";
        QTest::newRow("letters and signs kept") << "+86-139ab!~"
                                                << "+86-139ab!~";
        // Tab is code 9 and falls below the range, DEL is code 127 and is its upper end, so "12",
        // tab, "34", DEL comes out as "1234" and DEL. The blank, code 32, is just outside.
        QTest::newRow("tab dropped, DEL kept") << "12\t34\x7f"
                                               << "1234\x7f";
    }
    void simNumberKeepsPrintableAscii() {
        QFETCH(QString, value);
        QFETCH(QString, kept);
        MapFields fields;
        const QString text =
            QStringLiteral("QZ_LIST\r\nSIM卡号:") + value + kGap + "云用户名:cloud\r\n";
        QVERIFY(ParseListReply(Gbk::decode(Gbk::encode(text)), fields));
        QCOMPARE(fields.text(textDtuSet(0)), kept);
    }

    // The second set of labels for server, port and access mode must fill the same fields as the
    // first. No backup server follows here, so the server value ends at its CR LF and needs no
    // gap.
    void alternateLabels() {
        MapFields fields;
        const QString text =
            infoText(QStringLiteral("远程服务器:10.0.0.7\r\n"), QStringLiteral("远程端口:6000\r\n"),
                     QStringLiteral("远程接入方式:UDP\r\n"));
        QVERIFY(ParseListReply(text, fields));
        QCOMPARE(fields.text(textNet(0)), QStringLiteral("10.0.0.7"));
        QCOMPARE(fields.text(textNet(1)), QStringLiteral("6000"));
        QCOMPARE(fields.currentIndex(comboNet(2)), 1);
        // The start position followed the second labels: later fields still come.
        QCOMPARE(fields.text(textNet(8)), QStringLiteral("90"));
    }

    void accessModeWithoutLineEnd_data() {
        QTest::addColumn<QString>("tail");
        QTest::addColumn<int>("index");
        // No CR LF after the value: it stops six characters before "激活信道".
        QTest::newRow("no line end") << "GPRS接入方式:TCP-2890      激活信道" << 4;
        // An empty value before CR LF: the value before "激活信道" counts even when empty.
        QTest::newRow("empty value") << "GPRS接入方式:\r\n    激活信道:1" << 0;
    }
    void accessModeWithoutLineEnd() {
        QFETCH(QString, tail);
        QFETCH(int, index);
        MapFields fields;
        // Starting from -1 makes the "empty value" row meaningful: its expected index 0 can then
        // only come from a write by the parser.
        fields.setCurrentIndex(comboNet(2), -1);
        QVERIFY(ParseListReply(QStringLiteral("QZ_LIST\r\n") + tail, fields));
        QCOMPARE(fields.currentIndex(comboNet(2)), index);
    }

    void valuesOutsideTheirRulesLeaveFields_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("field");
        QTest::newRow("sms other") << "短信功能:MAYBE\r\n" << comboDtuSet(1);
        QTest::newRow("data bits 7") << "串口数据位:7\r\n" << comboCom(1);
        QTest::newRow("parity mark") << "串口效验位:MAR\r\n" << comboCom(3);
        QTest::newRow("stop 3") << "串口停止位:3\r\n" << comboCom(2);
        QTest::newRow("rtu mode other") << "Ovra模式:ASCII\r\n" << textDtuSet(2);
        QTest::newRow("empty user") << "用户名:\r\n" << textNet(5);
        QTest::newRow("sim without end label") << "SIM卡号:8986\r\n" << textDtuSet(0);
        // Between the colon and the next label stand "GPRS", CR and LF, exactly six characters.
        // Cutting six characters before the label leaves nothing of the value, so the list is not
        // touched.
        QTest::newRow("report too close") << "远传接口:GPRS\r\nDTU工作状态报告:" << comboNet(3);
    }
    void valuesOutsideTheirRulesLeaveFields() {
        QFETCH(QString, body);
        QFETCH(QString, field);
        MapFields fields;
        QVERIFY(ParseListReply(QStringLiteral("QZ_LIST\r\n") + body, fields));
        // A value outside its rule is skipped and does not fail the text: the parser still returns
        // true. The write counter must stay at 0, which also catches a write to some other field.
        QCOMPARE(fields.writes, 0);
        QVERIFY(!fields.texts.contains(field) && !fields.indexes.contains(field));
    }

    void remoteModeOff() {
        MapFields fields;
        // "OFF" carries no comma and no second number, so the field that would take that number
        // has to keep what it held. The preset "60" shows that it is not blanked.
        fields.setText(textDtuSet(1), QStringLiteral("60"));
        QVERIFY(ParseListReply(QStringLiteral("QZ_LIST\r\n遥控模式:OFF\r\n"), fields));
        QCOMPARE(fields.text(textDtuSet(3)), QStringLiteral("OFF"));
        QCOMPARE(fields.text(textDtuSet(1)), QStringLiteral("60"));
    }

    void labelBeforeAnEarlierLabelIsNotFound() {
        MapFields fields;
        // "密码:" lies before "接入点名称:": searched from after the latter, it is missing.
        const QString text = QStringLiteral("QZ_LIST\r\n密码:early\r\n接入点名称:CMNET\r\n");
        QVERIFY(ParseListReply(text, fields));
        QCOMPARE(fields.text(textNet(4)), QStringLiteral("CMNET"));
        QVERIFY(!fields.texts.contains(textNet(6)));
    }

    // 1e999 is beyond the range of a double, so the conversion fails and parsing stops there.
    // Nothing is rolled back: the user name read earlier stays, the address after the bad number
    // is not reached, and infoTextParsed is not emitted.
    void numberTooLargeEndsTheTextWithoutUnlocking() {
        MapFields fields;
        SettingsCommands commands(fields);
        QSignalSpy unlocked(&commands, &SettingsCommands::infoTextParsed);
        const QString text =
            QStringLiteral("QZ_LIST\r\n用户名:card\r\n开入地址  :1e999\r\n模拟入地址:30005\r\n");
        QVERIFY(!commands.parseListReply(text));
        QCOMPARE(fields.text(textNet(5)), QStringLiteral("card")); // written before stays
        QVERIFY(!fields.texts.contains(textDtuSet(5)));
        QCOMPARE(unlocked.count(), 0);
    }

    // Runs the whole exchange: start values, request, then the reply. The request clears the list
    // selections, so a list whose label is absent from the reply shows no selection instead of an
    // old one that could pass for the unit's setting.
    void requestThenTextFillsThePage() {
        MapFields fields;
        ApplySettingDesignValues(fields);
        ApplySettingStartSelections(fields);
        SettingsCommands commands(fields);
        QList<QByteArray> sent;
        // The sender has to be set before the request. It keeps the bytes and returns true,
        // reporting them as sent; the captured list must outlive the commands' use of it.
        commands.setSender([&sent](const QByteArray &b) {
            sent.append(b);
            return true;
        });
        QSignalSpy unlocked(&commands, &SettingsCommands::infoTextParsed);
        commands.requestInfoText();
        QCOMPARE(sent, QList<QByteArray>{"QZ+LIST"});
        // A text without the SMS label: the cleared list stays without selection.
        QString text = fullText();
        text.remove(QStringLiteral("短信功能:ALM&CTL\r\n"));
        QVERIFY(commands.parseListReply(text));
        QCOMPARE(unlocked.count(), 1);
        QCOMPARE(fields.currentIndex(comboDtuSet(1)), -1);
        QCOMPARE(fields.text(textNet(0)), QStringLiteral("data.example.net"));
    }
};

// No window is needed here, so the test runs on a core application object. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestListReply)
#include "tst_listreply.moc"
