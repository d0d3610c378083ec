// The extension-device flow as a user runs it, through the whole tool against the
// simulated unit: new devices made in the wizard, a user template stored and picked
// again, an edit by double click, a removal, "更新设置" and "读取设置".
#include "common/codelists.h"
#include "common/gridmodel.h"
#include "common/tables.h"
#include "link/seriallink.h"
#include "mainwin/devicepage.h"
#include "mainwin/gridview.h"
#include "mainwin/mainwindow.h"
#include "protocol/devicelist.h"
#include "protocol/readall.h"
#include "app/tool.h"
#include "protocol/acqsettings.h"
#include "protocol/devrecord.h"
#include "protocol/requests.h"
#include "mainwin/acqsettingsframe.h"
#include "protocol/devicelist.h"
#include "templates/templatedb.h"
#include "templates/wizarddialog.h"

#include "msgrecorder.h"
#include "reference.h"
#include "simlink.h"
#include "simunit.h"
#include "toolonunit.h"
#include "wizardfixture.h"
#include "wizardopen.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace DeviceTable;
using W = WizardModel;

namespace {

constexpr int kSubExDev = 0x06;
constexpr int kSubAcq = 0x07;
constexpr int kWaitMs = kLoadCeilingMs;
constexpr int kQuietMs = 300; // nothing is to be sent meanwhile

// Types text into a field key by key, as the keyboard does (Chinese included).
void typeInto(QWidget *w, const QString &text, bool replace = true) {
    if (auto *e = qobject_cast<QLineEdit *>(w); e && replace)
        e->selectAll();
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

bool choose(QComboBox *c, const QString &text) {
    const int i = c->findText(text, Qt::MatchExactly);
    if (i < 0)
        return false;
    c->setCurrentIndex(i);
    emit c->activated(i);
    return true;
}

QStringList rowCells(const GridModel &g, int row) {
    QStringList out;
    for (int c = 0; c < g.cols(); ++c)
        out << g.text(row, c);
    return out;
}

// The device record of an ExDevWriteFrame, checked by its own layout: 68 8B, length
// 106 high byte first, sub-code 6, slot, 104 bytes, CRC-16/MODBUS low byte first.
QByteArray recordOfWrite(const QByteArray &frame, int slot) {
    if (frame.size() != 112 || quint8(frame[0]) != 0x68 || quint8(frame[1]) != 0x8B ||
        quint8(frame[2]) != 0 || quint8(frame[3]) != 106 || quint8(frame[4]) != kSubExDev ||
        quint8(frame[5]) != slot)
        return {};
    const quint16 crc = SimUnit::crc16(frame.left(110));
    if (quint8(frame[110]) != (crc & 0xFF) || quint8(frame[111]) != (crc >> 8))
        return {};
    return frame.mid(6, 104);
}

QByteArray bytes(std::initializer_list<int> list, int width = 0) {
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    if (out.size() < width)
        out.append(QByteArray(width - out.size(), '\0'));
    return out;
}

struct Flow : TempProgramDir, ToolOnUnit {
    Flow()
        : ToolOnUnit(ToolOnUnitSetup{
              .programDir = dir.path(), .unitRecords = false, .boxesAnsweredOk = false}) {}

    // A template file with one model at least, so the model list is not empty.
    bool start(const QList<Statement> &rows = {modelRow(1, "QZ9241")}) {
        if (!makeTemplateFile(dir.filePath("src/src.mdb"), rows))
            return false;
        tool.start();
        unit.setChannelCounts(0, 0, 0, 0);
        return open();
    }
    GridModel &grid() { return *tool.window().tables().device; }
    DevicePage &page() { return *tool.window().devicePage(); }
    DeviceList &list() { return tool.deviceList(); }
    WizardDialog *wizard() { return openedWizard(tool); }
    // The open wizard has run its deferred load, and its model list is not waiting to
    // be refreshed: what a user sees once the form has come up.
    bool settled() {
        WizardDialog *w = wizard();
        return w && !w->timer1()->isActive() && tool.templates().DevNamesReloaded <= 0;
    }
    QLineEdit *field(W::Text t) { return wizard()->field(t); }
    QComboBox *combo(W::List l) { return wizard()->list(l); }

    // Next through the steps and Finish on step 7.
    void finish() {
        WizardDialog *dlg = wizard();
        for (int k = 0; k < W::kSteps; ++k)
            QTest::mouseClick(dlg->cmdNext(), Qt::LeftButton);
    }
    void doubleClickRow(int row) {
        GridView *view = page().grid();
        const QPoint at = view->viewport()->mapFrom(view, view->cellRect(row, ColDevName).center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    int templateCount(const QString &name) {
        QSqlQuery q(tool.templates().DbConn);
        q.prepare("select count(*) from devTab where devName = ?");
        q.addBindValue(name);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }
    // The unit holds these records in slots 0, 1, ...; "读取设置" shows them.
    bool readDevices(const QList<QByteArray> &records) {
        unit.setRecord(kSubAcq, 0, QByteArray(12, '\0'));
        for (int i = 0; i < records.size(); ++i)
            unit.setRecord(kSubExDev, std::uint8_t(i), records[i]);
        QTest::mouseClick(page().cmdReadDev(), Qt::LeftButton);
        return unit.waitFor([&] { return !list().readRunning(); }, kWaitMs) &&
               grid().rows() == records.size() + 1;
    }
    QList<QPushButton *> rowButtons() {
        return {page().cmdReadDev(), page().cmdGengXin(), page().cmdXinJian(), page().cmdShanChu()};
    }
    bool rowOpsLocked() {
        for (QPushButton *b : rowButtons())
            if (b->isEnabled())
                return false;
        return !page().grid()->isEnabled();
    }
    bool rowOpsFree() {
        for (QPushButton *b : rowButtons())
            if (!b->isEnabled())
                return false;
        return page().grid()->isEnabled();
    }
    // Every row operation pressed while the wizard is open, as a user would.
    void pressEveryRowButton(int times) {
        for (int k = 0; k < times; ++k) {
            for (QPushButton *b : rowButtons())
                QTest::mouseClick(b, Qt::LeftButton);
            doubleClickRow(1);
        }
    }
};

QByteArray unitDevice(int channels) {
    QByteArray r(104, '\0');
    r[16] = char(channels); // devChNum
    r[4] = 3;               // valStart
    r[60] = 2;              // cmdLen
    r[64] = 0x01;
    r[65] = 0x03;
    return r;
}

// A device record: the given bytes, a command and the runs with their counts.
struct Rec {
    QList<QPair<int, int>> bytes;
    QByteArray cmd, back, tail;
    QByteArray make() const {
        QByteArray r(104, '\0');
        for (const auto &b : bytes)
            r[b.first] = char(b.second);
        r.replace(DevRecord::cmdData, cmd.size(), cmd);
        r[DevRecord::cmdLen] = char(cmd.size());
        r.replace(DevRecord::backData, back.size(), back);
        r[DevRecord::backLen] = char(back.size());
        r.replace(DevRecord::tailData, tail.size(), tail);
        r[DevRecord::tailLen] = char(tail.size());
        return r;
    }
};

// A devTab row holding a record, as the store writes it.
Statement templateOf(const QString &name, const QByteArray &record) {
    QStringList marks(37, "?");
    QVariantList values{name};
    values << TemplateDb::devTabRowValues(record);
    return {QString("insert into devTab (devName, %1) values (%2)")
                .arg(TemplateDb::devTabFieldColumns().join(','), marks.join(',')),
            values};
}

QList<QStringList> allRows(const GridModel &g) {
    QList<QStringList> out;
    for (int r = 0; r < g.rows(); ++r)
        out << rowCells(g, r);
    return out;
}

} // namespace

class TestDeviceFlow : public QObject {
    Q_OBJECT
private slots:
    void wizardRowsGoToTheUnitAndComeBack() {
        Flow f;
        QVERIFY(f.start());
        MsgRecorder boxes(MsgResult::No); // a stored name again: replace the old template
        GridModel &g = f.grid();

        // --- First device: "其它设备", named, every step filled ----------------------
        QTest::mouseClick(f.page().cmdXinJian(), Qt::LeftButton);
        QVERIFY(f.wizard());
        QCOMPARE(f.wizard()->windowTitle(), QStringLiteral("新建设备-数据解析-1"));
        QVERIFY(!f.page().grid()->isEnabled());
        QCOMPARE(g.rows(), 2);
        QCOMPARE(g.text(1, ColMark), QStringLiteral("*"));
        QTRY_VERIFY_WITH_TIMEOUT(f.settled(), kWaitMs);

        QCOMPARE(f.combo(W::ComboDevName)->currentText(), QStringLiteral("其它设备"));
        QVERIFY(choose(f.combo(W::ComboDevType), "模拟入"));
        QVERIFY(choose(f.combo(W::ComboXieYi), "自定义"));
        QVERIFY(choose(f.combo(W::ComboDataRW), "采集（读）"));
        typeInto(f.field(W::TextChNum), "4");
        typeInto(f.wizard()->nameBox()->lineEdit(), QStringLiteral("温湿度表"));
        // Step 2: value at 4, two bytes, hex, "+" and "-" as characters, one decimal.
        typeInto(f.field(W::TextValStart), "4");
        typeInto(f.field(W::TextValBytes), "2");
        QVERIFY(choose(f.combo(W::ComboDataFormat), "16进制"));
        QVERIFY(choose(f.combo(W::ComboByteSort), "2-1-4-3"));
        typeInto(f.field(W::TextPsflg), "2B");
        QTest::mouseClick(f.wizard()->toggleButton(1), Qt::LeftButton);
        QCOMPARE(f.field(W::TextPsflg)->text(), QStringLiteral("+"));
        typeInto(f.field(W::TextNsflg), "2D");
        QTest::mouseClick(f.wizard()->toggleButton(0), Qt::LeftButton);
        QCOMPARE(f.field(W::TextNsflg)->text(), QStringLiteral("-"));
        typeInto(f.field(W::TextValPoint), "1");
        QVERIFY(choose(f.combo(W::ComboValType), "整数"));
        // Step 3: CRC from byte 1 over everything, two bytes.
        QVERIFY(choose(f.combo(W::ComboCheck), "16位CRC HEX"));
        typeInto(f.field(W::TextCheckStart), "1");
        typeInto(f.field(W::TextCheckLen), "0");
        QVERIFY(choose(f.combo(W::ComboCheckBytes), "2 字节"));
        // Step 4: channel number at 4, one byte, channel characters 00..07.
        typeInto(f.field(W::TextChStart), "4");
        typeInto(f.field(W::TextChBytes), "1");
        QVERIFY(choose(f.combo(W::ComboChFormat), CodeLists::chFormat().at(0)));
        for (int k = 0; k < 8; ++k)
            typeInto(f.field(W::Text(W::TextChChar_0 + k)), QStringLiteral("0%1").arg(k));
        // Step 5: the match bytes keep their design values 30 31 / 30 30.
        // Step 6: good reply 01 03 at 1, error reply 01 83 at 1.
        typeInto(f.field(W::TextBackData), "01 03 ");
        typeInto(f.field(W::TextBackPos), "1");
        typeInto(f.field(W::TextBackErrData), "01 83 ");
        typeInto(f.field(W::TextBackErrPos), "1");
        // Step 7: tail 0D 0A after everything.
        typeInto(f.field(W::TextTail), "0D 0A ");
        QVERIFY(choose(f.combo(W::ComboTailPos), "报文最后（数据和校验后面）"));
        // The command; the preview shows its check value.
        typeInto(f.field(W::TextCmdStr), "01 03 00 00 00 02 ");
        QCOMPARE(f.field(W::TextCRC)->text(), QStringLiteral("C4 0B"));
        QVERIFY(f.field(W::TextCRC)->isVisible());
        f.finish();
        QTRY_VERIFY_WITH_TIMEOUT(!f.wizard(), kWaitMs);
        QVERIFY(f.page().grid()->isEnabled());
        QVERIFY(boxes.shown.isEmpty());

        const QStringList first{"",
                                "DEV0",
                                "温湿度表",
                                "模拟入,采集（读）",
                                "4",
                                "+,A",
                                "-,A",
                                "1",
                                "整数",
                                "4",
                                "2",
                                "16进制",
                                "2-1-4-3",
                                "30",
                                "31",
                                "30",
                                "30",
                                "自定义,1",
                                "16位CRC HEX",
                                "2 字节",
                                "0",
                                CodeLists::chFormat().at(0),
                                "4",
                                "1",
                                "00,01,02,03,04,05,06,07",
                                "1",
                                "2",
                                "1",
                                "2",
                                "2",
                                "报文最后（数据和校验后面）",
                                "01 03 ",
                                "01 83 ",
                                "0D 0A ",
                                "6",
                                "01 03 00 00 00 02 ",
                                "1"};
        QCOMPARE(rowCells(g, 1), first);
        QCOMPARE(f.templateCount("温湿度表"), 1);
        QCOMPARE(f.tool.templates().GetUserDevName(1), QStringLiteral("温湿度表"));

        // --- Second device: the stored template picked again by its name ------------
        g.setRow(1);
        QTest::mouseClick(f.page().cmdXinJian(), Qt::LeftButton);
        QVERIFY(f.wizard());
        QCOMPARE(g.rows(), 3);
        QCOMPARE(g.text(2, ColDevNo), QStringLiteral("DEV1"));
        QTRY_VERIFY_WITH_TIMEOUT(f.settled(), kWaitMs);
        QCOMPARE(f.wizard()->nameBox()->currentText(), QStringLiteral("温湿度表"));
        QVERIFY(choose(f.combo(W::ComboDevType), "开入"));
        typeInto(f.field(W::TextChNum), "8");
        typeInto(f.field(W::TextCmdStr), "01 02 00 00 00 08 ");
        f.finish();
        QTRY_VERIFY_WITH_TIMEOUT(!f.wizard(), kWaitMs);
        // The name was stored before: asked, and "否" replaced the template.
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text, WizardModel::duplicateQuestion("温湿度表"));
        QCOMPARE(f.templateCount("温湿度表"), 1);
        QCOMPARE(g.text(2, ColDevName), QStringLiteral("温湿度表"));
        QCOMPARE(g.text(2, ColAttr), QStringLiteral("开入,采集（读）"));
        QCOMPARE(g.text(2, ColDevChNum), QStringLiteral("8"));
        QCOMPARE(g.text(2, ColCmdData), QStringLiteral("01 02 00 00 00 08 "));
        // Both rows still name a template that exists.
        for (int r : {1, 2})
            QCOMPARE(f.tool.templates().GetUserDevName(g.text(r, ColDevCode).toInt()),
                     QStringLiteral("温湿度表"));

        // --- Third device: a Modbus write device without a name ---------------------
        QTest::mouseClick(f.page().cmdXinJian(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.settled(), kWaitMs);
        QVERIFY(choose(f.combo(W::ComboDevType), "开出"));
        QVERIFY(choose(f.combo(W::ComboDataRW), "下置（写）"));
        f.wizard()->nameBox()->lineEdit()->selectAll();
        QTest::keyClick(f.wizard()->nameBox()->lineEdit(), Qt::Key_Backspace);
        typeInto(f.field(W::TextValBytes), "2");
        typeInto(f.field(W::TextCmdStr), "01 06 00 01 ");
        QCOMPARE(f.field(W::TextDataVal)->text(), QStringLiteral("00 00 "));
        f.finish();
        QTRY_VERIFY_WITH_TIMEOUT(!f.wizard(), kWaitMs);
        QCOMPARE(g.rows(), 4);
        QCOMPARE(g.text(3, ColDevName), QStringLiteral("其它设备"));
        QCOMPARE(g.text(3, ColCmdLen), QStringLiteral("6"));
        QCOMPARE(g.text(3, ColCmdData), QStringLiteral("01 06 00 01 00 00 "));

        // --- A fourth device cancelled in new mode is gone again --------------------
        QTest::mouseClick(f.page().cmdXinJian(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.settled(), kWaitMs);
        QCOMPARE(g.rows(), 5);
        QTest::mouseClick(f.wizard()->cmdQuXiao(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!f.wizard(), kWaitMs);
        QCOMPARE(g.rows(), 4);
        QVERIFY(f.page().grid()->isEnabled());

        // --- Edit row 1 by double click: the fields show the row; one field changed --
        const int asked = int(boxes.shown.size());
        const QStringList before = rowCells(g, 1);
        f.doubleClickRow(1);
        QVERIFY(f.wizard());
        QCOMPARE(f.wizard()->windowTitle(), QStringLiteral("编辑-数据解析-1"));
        QTRY_VERIFY_WITH_TIMEOUT(f.settled(), kWaitMs);
        QCOMPARE(f.combo(W::ComboDevType)->currentText(), QStringLiteral("模拟入"));
        QCOMPARE(f.combo(W::ComboXieYi)->currentText(), QStringLiteral("自定义"));
        QCOMPARE(f.field(W::TextCheckStart)->text(), QStringLiteral("1"));
        QCOMPARE(f.field(W::TextPsflg)->text(), QStringLiteral("+"));
        QCOMPARE(f.wizard()->toggleButton(1)->text(), QStringLiteral("Asc"));
        QCOMPARE(f.field(W::TextCmdStr)->text(), QStringLiteral("01 03 00 00 00 02 "));
        QCOMPARE(f.wizard()->nameBox()->currentText(), QStringLiteral("温湿度表"));
        typeInto(f.field(W::TextChNum), "6");
        {
            MsgRecorder keep(MsgResult::Cancel); // store nothing, keep the rewritten row
            f.finish();
            QTRY_VERIFY_WITH_TIMEOUT(!f.wizard(), kWaitMs);
            QCOMPARE(keep.shown.size(), 1);
        }
        QCOMPARE(int(boxes.shown.size()), asked);
        QStringList edited = before;
        edited[ColDevChNum] = "6";
        QCOMPARE(rowCells(g, 1), edited);

        // --- Remove row 2: row 3 moves up as DEV1 ----------------------------------
        const QStringList third = rowCells(g, 3);
        g.setRow(2);
        QTest::mouseClick(f.page().cmdShanChu(), Qt::LeftButton);
        QCOMPARE(g.rows(), 3);
        QStringList moved = third;
        moved[ColDevNo] = "DEV1";
        QCOMPARE(rowCells(g, 2), moved);

        // --- "更新设置": the settings and both rows go to the unit -------------------
        AcqSettingsModel &acq = f.tool.acqSettings();
        acq.setText(AcqSettingsModel::TxtPeriod, "3");
        acq.setText(AcqSettingsModel::TxtTimeOut, "2");
        acq.setText(AcqSettingsModel::TextReSend, "1");
        acq.setText(AcqSettingsModel::TxtUpLoadTime, "30");
        acq.setText(AcqSettingsModel::TextSaveRec, "2");
        const QList<QStringList> written{rowCells(g, 1), rowCells(g, 2)};
        f.unit.clearReceived();
        QTest::mouseClick(f.page().cmdGengXin(), Qt::LeftButton);
        QCOMPARE(f.page().cmdGengXin()->text(), QStringLiteral("停止"));
        QVERIFY(f.unit.waitFor([&] { return !f.list().writeRunning(); }, kWaitMs));
        QCOMPARE(f.page().cmdGengXin()->text(), QStringLiteral("更新设置"));
        QVERIFY(f.page().grid()->isEnabled());

        const QList<QByteArray> acqWrites = f.requestsWith(0x8B, kSubAcq);
        QCOMPARE(acqWrites.size(), 1);
        QCOMPARE(acqWrites[0].mid(6, 12), bytes({2, 0, 3, 2, 1, 0, 0, 30, 2, 0, 0, 0}));
        const QList<QByteArray> devWrites = f.requestsWith(0x8B, kSubExDev);
        QCOMPARE(devWrites.size(), 2);

        // Slot 0: the first device as the wizard showed it, byte by byte.
        QByteArray dev0(104, '\0');
        dev0.replace(0, 28, bytes({'+', '-', 1, 0, 4, 2, 0, 1, 0x30, 0x31, 0x30, 0x30, 2 + 1, 3,
                                   2,   0,   6, 0, 4, 1, 1, 2, 1,    2,    2,    1,    1,     0}));
        dev0.replace(28, 8, bytes({0, 1, 2, 3, 4, 5, 6, 7}));
        dev0.replace(36, 8, bytes({0x01, 0x03}, 8));
        dev0.replace(44, 8, bytes({0x01, 0x83}, 8));
        dev0.replace(52, 8, bytes({0x0D, 0x0A}, 8));
        dev0[60] = 6;
        dev0[61] = 0;
        dev0[62] = char(g.text(1, ColDevCode).toInt());
        dev0.replace(64, 40, bytes({0x01, 0x03, 0x00, 0x00, 0x00, 0x02}, 40));
        QCOMPARE(recordOfWrite(devWrites[0], 0).toHex(' '), dev0.toHex(' '));
        // Slot 1: a digital-output write command with its 2-byte value.
        const QByteArray dev1 = recordOfWrite(devWrites[1], 1);
        QCOMPARE(dev1.size(), 104);
        QCOMPARE(int(dev1[26]), 2); // "开出"
        QCOMPARE(int(dev1[61]), 1); // "下置（写）"
        QCOMPARE(int(dev1[27]), 0); // "其它设备"
        QCOMPARE(int(dev1[60]), 6);
        QCOMPARE(dev1.mid(64, 8), bytes({0x01, 0x06, 0x00, 0x01, 0x00, 0x00}, 8));

        // --- "读取设置": the same rows come back from the unit -----------------------
        QTest::mouseClick(f.page().cmdReadDev(), Qt::LeftButton);
        QVERIFY(f.unit.waitFor([&] { return !f.list().readRunning(); }, kWaitMs));
        QCOMPARE(f.page().cmdReadDev()->text(), QStringLiteral("读取设置"));
        QCOMPARE(g.rows(), 3);
        QCOMPARE(acq.text(AcqSettingsModel::TxtPeriod), QStringLiteral("3"));
        QCOMPARE(acq.text(AcqSettingsModel::TxtUpLoadTime), QStringLiteral("30"));
        QCOMPARE(acq.text(AcqSettingsModel::TextSaveRec), QStringLiteral("2"));
        // The decoder writes every cell in its own form: hex pairs each followed by a
        // blank, list items for unchosen lists, and characters only for the character
        // data formats. A row copied by "新建设备" keeps the template code of the row it
        // came from, so the unit's record names that template (column 36 is only
        // rewritten when a template of the row's name exists).
        QList<QStringList> expected = written;
        expected[0][ColPSflg] = "2B";
        expected[0][ColNSflg] = "2D";
        expected[1][ColDevName] = "温湿度表";
        expected[1][ColCheckBytes] = "无";
        expected[1][ColChFormat] = CodeLists::chFormat().at(0);
        expected[1][ColChChar] = "00,00,00,00,00,00,00,00";
        for (int r = 1; r <= 2; ++r) {
            QCOMPARE(rowCells(g, r), expected[r - 1]);
            QCOMPARE(Grid2xToBytes(g, r, f.tool.templates().ComboDevName),
                     recordOfWrite(devWrites[r - 1], r - 1));
        }
    }

    // A write command in hex form reaches the unit as typed, followed by the bytes of
    // its placeholder, and the check value the wizard showed is the check of exactly
    // those bytes. A command of 41 bytes is refused and the row stays as it was.
    void hexWriteCommandsReachTheUnitAsTyped() {
        Flow f;
        QVERIFY(f.start());
        MsgRecorder boxes;
        GridModel &g = f.grid();
        struct Case {
            const char *format;
            const char *bytes;
            QByteArray placeholder;
        };
        const QList<Case> cases{{"10进制(BCD码)", "2", QByteArray::fromHex("0000")},
                                {"16进制(ASCII码)", "3", "000"},
                                {"10进制(ASCII码)", "5", "0.000"}};
        QStringList shown;
        for (const Case &c : cases) {
            QTest::mouseClick(f.page().cmdXinJian(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(f.settled(), kWaitMs);
            QVERIFY(choose(f.combo(W::ComboDevType), "开出"));
            QVERIFY(choose(f.combo(W::ComboDataRW), "下置（写）"));
            f.wizard()->nameBox()->lineEdit()->clear();
            QVERIFY(choose(f.combo(W::ComboDataFormat), c.format));
            typeInto(f.field(W::TextValBytes), c.bytes);
            typeInto(f.field(W::TextValPoint), "2");
            QVERIFY(choose(f.combo(W::ComboCheck), "16位CRC HEX"));
            QVERIFY(choose(f.combo(W::ComboCheckBytes), "2 字节"));
            typeInto(f.field(W::TextCmdStr), "01 06 00 01 ");
            QVERIFY(f.field(W::TextCRC)->isVisible());
            shown << f.field(W::TextCRC)->text();
            f.finish();
            QTRY_VERIFY_WITH_TIMEOUT(!f.wizard(), kWaitMs);
        }

        // 41 bytes: refused at Finish, the wizard stays open and the new row unchanged.
        QTest::mouseClick(f.page().cmdXinJian(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.settled(), kWaitMs);
        const QStringList newRow = rowCells(g, 4);
        typeInto(f.field(W::TextCmdStr), QString("01 ").repeated(41));
        f.finish();
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text, QString("报文内容超过40个字节！"));
        QVERIFY(f.wizard());
        QCOMPARE(rowCells(g, 4), newRow);
        QTest::mouseClick(f.wizard()->cmdQuXiao(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!f.wizard(), kWaitMs);
        QCOMPARE(g.rows(), 4);

        f.unit.clearReceived();
        QTest::mouseClick(f.page().cmdGengXin(), Qt::LeftButton);
        QVERIFY(f.unit.waitFor([&] { return !f.list().writeRunning(); }, kWaitMs));
        const QList<QByteArray> writes = f.requestsWith(0x8B, kSubExDev);
        QCOMPARE(writes.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QByteArray rec = recordOfWrite(writes[i], i);
            const QByteArray sent = QByteArray::fromHex("01060001") + cases[i].placeholder;
            QCOMPARE(int(rec[60]), int(sent.size()));
            QCOMPARE(rec.mid(64, 40), sent + QByteArray(40 - sent.size(), '\0'));
            const quint16 crc = SimUnit::crc16(sent);
            QCOMPARE(shown[i], QString("%1 %2")
                                   .arg(crc & 0xFF, 2, 16, QChar('0'))
                                   .arg(crc >> 8, 2, 16, QChar('0'))
                                   .toUpper());
        }
    }

    // Opening a row in edit mode and pressing Finish without an edit changes none of its
    // cells and none of its record bytes: rows of every kind the picker offers, read from
    // the unit and made in the wizard. The unit's rows carry channel counts that differ
    // from their model's templates.
    void unchangedRowsKeepEveryByte() {
        using R = DevRecord;
        // Modbus model: read and write templates, and a DCON one whose command is all
        // characters; DCON model: a read in a character format, a write in hex.
        const Rec mbRead{{{R::devType, 1},
                          {R::cmdCheck, 3},
                          {R::cmdCrcbytes, 2},
                          {R::valStart, 4},
                          {R::valBytes, 2},
                          {R::devChNum, 2},
                          {R::backPos, 1},
                          {R::tailPos, 1},
                          {R::devSn, 1}},
                         QByteArray::fromHex("010300000002"),
                         QByteArray::fromHex("0103"),
                         QByteArray::fromHex("0D0A")};
        const Rec mbWrite{{{R::devType, 3},
                           {R::cmdType, 1},
                           {R::cmdCheck, 3},
                           {R::cmdCrcbytes, 2},
                           {R::valBytes, 2},
                           {R::devChNum, 1},
                           {R::devSn, 1}},
                          QByteArray::fromHex("010600010000"),
                          {},
                          {}};
        const Rec mbDcon{{{R::cmdXieyi, 1},
                          {R::devType, 0},
                          {R::valFormat, 3},
                          {R::pSflg, '+'},
                          {R::nSflg, '-'},
                          {R::devSn, 1}},
                         "#01",
                         ">",
                         {}};
        const Rec dcRead{{{R::cmdXieyi, 1},
                          {R::devType, 1},
                          {R::valFormat, 3},
                          {R::pSflg, '+'},
                          {R::nSflg, '-'},
                          {R::valStart, 2},
                          {R::valBytes, 7},
                          {R::devChNum, 8},
                          {R::backPos, 1},
                          {R::tailPos, 1},
                          {R::devSn, 2}},
                         "#01",
                         ">",
                         QByteArray::fromHex("0D")};
        const Rec dcWrite{{{R::cmdXieyi, 1},
                           {R::devType, 3},
                           {R::cmdType, 1},
                           {R::valFormat, 2},
                           {R::pSflg, 0x2B},
                           {R::nSflg, 0x2D},
                           {R::valBytes, 2},
                           {R::devChNum, 2},
                           {R::devSn, 2}},
                          QByteArray("#02") + QByteArray::fromHex("0000"),
                          {},
                          {}};
        const Rec otherRead{{{R::cmdCheck, 3},
                             {R::cmdCrcbytes, 2},
                             {R::valStart, 4},
                             {R::valBytes, 1},
                             {R::devChNum, 8},
                             {R::valHbit, 0x30},
                             {R::valHbit1, 0x31},
                             {R::chStart, 4},
                             {R::chBytes, 1}},
                            QByteArray::fromHex("010200000008"),
                            {},
                            {}};
        const Rec otherWrite{{{R::devType, 2},
                              {R::cmdType, 1},
                              {R::valBytes, 2},
                              {R::devChNum, 4},
                              {R::cmdXieyi, 2 + 3},
                              {R::cmdCheck, 1},
                              {R::cmdCrcbytes, 1}},
                             QByteArray::fromHex("010500FF00"),
                             {},
                             {}};
        Flow f;
        QVERIFY(
            f.start({modelRow(1, "MB100"), modelRow(2, "DC200"), templateOf("MB100", mbRead.make()),
                     templateOf("MB100", mbWrite.make()), templateOf("MB100", mbDcon.make()),
                     templateOf("DC200", dcRead.make()), templateOf("DC200", dcWrite.make())}));
        MsgRecorder boxes;
        GridModel &g = f.grid();

        QList<QByteArray> records;
        for (const Rec &r : {mbRead, mbWrite, dcRead, dcWrite, otherRead, otherWrite}) {
            QByteArray rec = r.make();
            rec[R::devChNum] = char(rec[R::devChNum] + 3); // the user's own count
            records << rec;
        }
        QVERIFY(f.readDevices(records));

        // Rows made in the wizard from each model template: pick the model, its type
        // and direction, Finish.
        const QList<QStringList> picks{{"MB100", "模拟入", "采集（读）"},
                                       {"MB100", "模拟出", "下置（写）"},
                                       {"DC200", "模拟入", "采集（读）"},
                                       {"DC200", "模拟出", "下置（写）"}};
        for (const QStringList &p : picks) {
            QTest::mouseClick(f.page().cmdXinJian(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(f.settled(), kWaitMs);
            QVERIFY(choose(f.combo(W::ComboDevName), p[0]));
            QVERIFY(choose(f.combo(W::ComboDevType), p[1]));
            QVERIFY(choose(f.combo(W::ComboDataRW), p[2]));
            f.finish();
            QTRY_VERIFY_WITH_TIMEOUT(!f.wizard(), kWaitMs);
        }
        QCOMPARE(g.rows(), 11);

        const QStringList &names = f.tool.templates().ComboDevName;
        // A row made from a template sends the template's command: a write template's
        // placeholder stands once behind it, not twice.
        const QList<Rec> picked{mbRead, mbWrite, dcRead, dcWrite};
        for (int i = 0; i < picked.size(); ++i) {
            const QByteArray want = picked[i].make();
            const QByteArray got = Grid2xToBytes(g, int(records.size()) + 1 + i, names);
            const int n = std::uint8_t(want[R::cmdLen]);
            QCOMPARE(int(std::uint8_t(got[R::cmdLen])), n);
            QCOMPARE(got.mid(R::cmdData, n).toHex(' '), want.mid(R::cmdData, n).toHex(' '));
        }
        for (int row = 1; row < g.rows(); ++row) {
            const QStringList cells = rowCells(g, row);
            const QByteArray record = Grid2xToBytes(g, row, names);
            if (row <= records.size())
                QCOMPARE(record.toHex(' '), records[row - 1].toHex(' '));
            f.doubleClickRow(row);
            QVERIFY(f.wizard());
            QTRY_VERIFY_WITH_TIMEOUT(f.settled(), kWaitMs);
            f.finish();
            QTRY_VERIFY_WITH_TIMEOUT(!f.wizard(), kWaitMs);
            QCOMPARE(rowCells(g, row), cells);
            QCOMPARE(Grid2xToBytes(g, row, names).toHex(' '), record.toHex(' '));
        }
        QVERIFY(boxes.shown.isEmpty());
    }

    // While the wizard is open the row operations and the grid stay locked, also after
    // a transfer ends; Finish and Cancel reach only the wizard's own row.
    void wizardHoldsItsRowWhileTheListRuns() {
        Flow f;
        QVERIFY(f.start());
        MsgRecorder boxes;
        GridModel &g = f.grid();
        QVERIFY(f.readDevices({unitDevice(1), unitDevice(2)}));
        const QList<QStringList> before = allRows(g);

        // Edit DEV0, then DEV1: every row button pressed twice changes and sends nothing;
        // Finish rewrites the wizard's row even after the current row has moved.
        for (int row : {1, 2}) {
            f.doubleClickRow(row);
            QVERIFY(f.wizard());
            QTRY_VERIFY_WITH_TIMEOUT(f.settled(), kWaitMs);
            QVERIFY(f.rowOpsLocked());
            f.unit.clearReceived();
            f.pressEveryRowButton(2);
            QVERIFY(!f.unit.waitForRequests(1, kQuietMs));
            QCOMPARE(allRows(g), before);
            g.setRow(3 - row); // as a device write moves the selection
            typeInto(f.field(W::TextChNum), "7");
            f.finish();
            QTRY_VERIFY_WITH_TIMEOUT(!f.wizard(), kWaitMs);
            QVERIFY(f.rowOpsFree());
            QList<QStringList> edited = before;
            edited[row][ColDevChNum] = "7";
            QCOMPARE(allRows(g), edited);
            g.setText(row, ColDevChNum, before[row][ColDevChNum]);
        }

        // A new row: repeated presses add no further rows; Cancel removes only it.
        QTest::mouseClick(f.page().cmdXinJian(), Qt::LeftButton);
        QVERIFY(f.wizard());
        QCOMPARE(g.rows(), 4);
        f.pressEveryRowButton(3);
        QCOMPARE(g.rows(), 4);
        g.setRow(1);
        QTest::mouseClick(f.wizard()->cmdQuXiao(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!f.wizard(), kWaitMs);
        QCOMPARE(allRows(g), before);

        // A write running: the rows are sent one by one, so no row can be added, removed
        // or edited until it ends.
        QTest::mouseClick(f.page().cmdGengXin(), Qt::LeftButton);
        QVERIFY(f.list().writeRunning());
        QVERIFY(!f.page().cmdXinJian()->isEnabled());
        QVERIFY(!f.page().cmdShanChu()->isEnabled());
        f.list().xinJianClick(); // a press in code is refused as well
        f.list().shanChuClick();
        f.doubleClickRow(1);
        QVERIFY(!f.wizard());
        QCOMPARE(allRows(g), before);
        QVERIFY(f.unit.waitFor([&] { return !f.list().writeRunning(); }, kWaitMs));
        QVERIFY(f.rowOpsFree());

        // A read running: the same, until the read has refilled the rows; then the
        // wizard edits the row it opens on.
        QTest::mouseClick(f.page().cmdReadDev(), Qt::LeftButton);
        QVERIFY(f.unit.waitFor([&] { return g.rows() >= 2; }, kWaitMs));
        f.doubleClickRow(1);
        QVERIFY(!f.wizard());
        QVERIFY(f.unit.waitFor([&] { return !f.list().readRunning(); }, kWaitMs));
        f.doubleClickRow(1);
        QVERIFY(f.wizard());
        QCOMPARE(f.wizard()->model().row(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(f.settled(), kWaitMs);
        typeInto(f.field(W::TextChNum), "9");
        f.finish();
        QTRY_VERIFY_WITH_TIMEOUT(!f.wizard(), kWaitMs);
        QList<QStringList> edited = before;
        edited[1][ColDevChNum] = "9";
        QCOMPARE(allRows(g), edited);
        QVERIFY(f.rowOpsFree());

        // A read-all refills the rows under an open wizard: when it changes the
        // wizard's own row, the wizard closes as cancelled and leaves the unit's device
        // there (a new row loses its "*"). The unit now holds other devices.
        for (bool newRow : {false, true}) {
            const int stored = newRow ? 4 : 3;
            for (int i = 0; i < stored; ++i)
                f.unit.setRecord(kSubExDev, std::uint8_t(i), unitDevice(10 + i));
            if (newRow)
                QTest::mouseClick(f.page().cmdXinJian(), Qt::LeftButton);
            else
                f.doubleClickRow(2);
            QVERIFY(f.wizard());
            const int held = newRow ? 4 : 2;
            QCOMPARE(f.wizard()->model().row(), held);
            QTRY_VERIFY_WITH_TIMEOUT(f.settled(), kWaitMs);
            f.unit.clearReceived();
            f.tool.exchange().begin(QStringLiteral("连接读取")); // as "连接" does
            f.tool.requests().readAcqSet();                      // the read-all's first step
            QTRY_VERIFY_WITH_TIMEOUT(!f.wizard(), kWaitMs);
            // Read up to the first empty slot.
            QVERIFY(f.unit.waitFor(
                [&] { return f.requestsWith(0x8A, kSubExDev).size() == stored + 1; }, kWaitMs));
            // The reply to the empty slot ends the list and frees the row operations.
            QTRY_VERIFY_WITH_TIMEOUT(f.rowOpsFree(), kWaitMs);
            QCOMPARE(g.rows(), stored + 1);
            QCOMPARE(g.text(held, ColDevNo), QString("DEV%1").arg(held - 1));
            QCOMPARE(g.text(held, ColDevChNum), QString::number(10 + held - 1));
            QCOMPARE(g.text(held, ColMark), QString());
            QCOMPARE(rowCells(g, 0), before[0]);
        }
        QVERIFY(boxes.shown.isEmpty());
    }
};

QTEST_MAIN(TestDeviceFlow)
#include "tst_deviceflow.moc"
