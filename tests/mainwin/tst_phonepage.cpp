/*
 * Tests the phone-number page and the recipient picker. Tests built on Rig run the whole tool:
 * typed numbers and clicks change the shared phone table, frames go to a simulated unit, and the
 * unit's requests and records and the recorded boxes are compared. Tests built on PickerRig need
 * no unit: they put a bit mask into a channel table's cell, open the picker on it, wait until its
 * timer has filled the check boxes, and compare the cell and the mask after a button is clicked.
 * Row 0 of each table is its heading, so data starts at row 1.
 */
#include "common/gbk.h"
#include "common/tables.h"
#include "link/linkstate.h"
#include "link/seriallink.h"
#include "mainwin/channeleditlogic.h"
#include "mainwin/gridview.h"
#include "mainwin/mainwindow.h"
#include "mainwin/phonepage.h"
#include "mainwin/phonepicker.h"
#include "app/tool.h"
#include "msgrecorder.h"
#include "reference.h"
#include "protocol/phonetable.h"
#include "simlink.h"
#include "simunit.h"
#include "toolonunit.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

constexpr int kWaitMs = kLoadCeilingMs;
// The fifth byte of the read frame and of the write frame, and the key under which the unit keeps
// the record. The clear frame has 0x11 in that place.
constexpr std::uint8_t kPhoneTab = 0x10;
const QByteArray kReadFrame = QByteArray::fromHex("688A000210003D2C");
const QByteArray kClearFrame = QByteArray::fromHex("688B00021100017C");

// The whole tool on a simulated unit that holds nothing until a test stores it;
// connect dialogs counted.
struct Rig : ToolOnUnit {
    Rig() : ToolOnUnit(ToolOnUnitSetup{.unitRecords = false}) { countConnectDialogs(); }
    PhonePage *page() { return w.phonePage(); }
    // The model the page edits, so a test can set the current row or count rows without going
    // through the grid.
    GridModel &phone() { return *w.tables().phone; }
    // The box starts with eleven asterisks and takes at most eleven characters, so without the
    // clear the typed digits would not fit. A number the page rejects adds no row but raises a
    // box.
    void type(const QString &number) {
        page()->textPhone()->clear();
        QTest::keyClicks(page()->textPhone(), number);
        page()->cmdAddPhone()->click();
    }
    // Numbers in table order without the heading row; an empty list means that only the heading is
    // left.
    QStringList numbers() {
        QStringList out;
        for (int r = 1; r < phone().rows(); ++r)
            out << phone().text(r, PhoneTab::kNumberCol);
        return out;
    }
    // Waits until at least n boxes have been shown since the rig was made. The count is
    // cumulative, so a second message is awaited with 2 and read at index 1.
    bool waitForBox(int n) {
        return unit.waitFor([this, n] { return boxes.shown.size() >= n; }, kWaitMs);
    }
};

// A picker on its own tables: 20 phone numbers unless told otherwise, DI and AI tables
// with two channel rows, row 2 current.
struct PickerRig {
    Tables tables;
    QWidget mainWindow;
    // Built from the two members above it, so it has to stay declared after them; it is then also
    // destroyed before them.
    PhonePicker picker{tables, &mainWindow};

    // With 0 phones the phone table holds only its heading, which is the state in which the picker
    // keeps waiting.
    explicit PickerRig(int phones = 20) {
        setPhones(phones);
        for (ChannelKind k : {KindDI, KindAI}) {
            GridModel &g = *tables.channel[k];
            g.addRow({"", "CH1"});
            g.addRow({"", "CH2"});
            g.setRow(2);
        }
    }
    void setPhones(int n) {
        // Cuts the table back to its heading, so a later call replaces the numbers instead of
        // adding to them.
        tables.phone->setRows(1);
        for (int k = 1; k <= n; ++k)
            tables.phone->addRow({"", QString::number(k), number(k)});
    }
    // Pads k to four digits, which makes eleven in all: number(20) is 13900000020.
    static QString number(int k) { return QStringLiteral("1390000%1").arg(k, 4, 10, QChar('0')); }
    QString cell(ChannelKind k, int row = 2) {
        return tables.channel[k]->text(row, ChannelEditLogic::recipientColumn(k));
    }
    // Puts the mask into the current row's recipient cell first, because the picker takes its mask
    // from there when it opens. Returns null if no picker opened.
    PhoneSelDialog *open(ChannelKind k, const QString &cellText) {
        tables.channel[k]->setText(2, ChannelEditLogic::recipientColumn(k), cellText);
        picker.openPhonePicker(k);
        return picker.dialog();
    }
    // The picker fills its boxes on a tick of timer1 and stops the timer once it has done so. A
    // stopped timer therefore means that captions and ticks are final.
    bool filled() { return picker.dialog() && !picker.dialog()->timer1()->isActive(); }
};

} // namespace

class TestPhonePage : public QObject {
    Q_OBJECT
private slots:
    void pageHasItsControls() {
        Tables tables;
        PhonePage page(tables);
        QCOMPARE(page.textPhone()->objectName(), QStringLiteral("TextPhone"));
        QCOMPARE(page.textPhone()->text(), QStringLiteral("***********"));
        QCOMPARE(page.textPhone()->maxLength(), 11);
        const QList<QPair<QString, QString>> buttons{{"CmdAddPhone", "增加号码"},
                                                     {"CmdDelPhone", "移除号码"},
                                                     {"CmdUp", "上升"},
                                                     {"CmdDown", "下降"},
                                                     {"CmdWritePhoneTab", "写入号码表"},
                                                     {"CmdReadPhoneTab", "读取号码表"},
                                                     {"CmdClearPhoneTab", "清空号码表"}};
        for (const auto &[name, caption] : buttons) {
            auto *b = page.findChild<QPushButton *>(name);
            QVERIFY2(b, qPrintable(name));
            QCOMPARE(b->text(), caption);
        }
        QCOMPARE(tables.phone->text(0, 1), QStringLiteral("序号"));
        QCOMPARE(tables.phone->text(0, 2), QStringLiteral("电话号码"));
    }

    void buttonsEditTheTable() {
        Rig rig;
        rig.type("13812345678");
        rig.type("15900001111");
        rig.type("1590000111"); // ten digits
        QCOMPARE(rig.numbers(), (QStringList{"13812345678", "15900001111"}));
        // One box in all: the ten-digit number raised it, and the two accepted numbers raised
        // none.
        QCOMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(rig.boxes.shown[0].text, QStringLiteral("您输入的电话号码不正确"));
        rig.phone().setRow(2);
        // The current row moves with its number: Up takes 15900001111 from row 2 to row 1, Down
        // takes it back to row 2, and the removal then hits that same number. If the current row
        // stayed behind, the steps below would act on the other one.
        rig.page()->cmdUp()->click();
        QCOMPARE(rig.numbers(), (QStringList{"15900001111", "13812345678"}));
        rig.page()->cmdDown()->click();
        QCOMPARE(rig.numbers(), (QStringList{"13812345678", "15900001111"}));
        rig.page()->cmdDelPhone()->click();
        QCOMPARE(rig.numbers(), QStringList{"13812345678"});
        QCOMPARE(rig.phone().text(1, PhoneTab::kSeqCol), QStringLiteral("1"));
    }

    void writeSendsTheTableAndShowsTheAcknowledgement() {
        Rig rig;
        QVERIFY(rig.open());
        rig.type("13812345678");
        rig.type("15900001111");
        rig.page()->cmdWritePhoneTab()->click();
        QVERIFY(rig.unit.waitForRequests(1, kWaitMs));
        // Check byte 0xCB = 2 + 0x01+0x38+0x12+0x34+0x56+0x78 + 0x01+0x59+0x11+0x11 mod 256.
        QByteArray expected =
            QByteArray::fromHex("688B00A41000CB02 0138123456780000 0159000011110000");
        // The frame has 170 bytes: 6 leading ones, a record of 162 and 2 closing ones. The record
        // is the check byte, the count and 20 entries of 8 bytes. Two entries bring the frame to
        // 24 bytes, so 144 zero bytes, or 18 unused entries, go in before the closing pair.
        expected.append(QByteArray(170 - 2 - expected.size(), '\0'));
        expected.append(QByteArray::fromHex("E84A"));
        QCOMPARE(rig.unit.requests().at(0).toHex(' '), expected.toHex(' '));
        QVERIFY(rig.waitForBox(1));
        QCOMPARE(rig.boxes.shown[0].text, QStringLiteral("写号码表成功！"));
        QCOMPARE(rig.boxes.shown[0].title, QStringLiteral("提示"));
        // The unit stores the record alone, without the 6 bytes before it and the 2 after it.
        QCOMPARE(rig.unit.record(kPhoneTab, 0), expected.mid(6, 162));

        // The same table is sent again and refused this time, so that the failure text is seen as
        // the second box.
        rig.unit.setFailure(SimUnit::Failure::Refuse, 1);
        rig.page()->cmdWritePhoneTab()->click();
        QVERIFY(rig.waitForBox(2));
        QCOMPARE(rig.boxes.shown[1].text, QStringLiteral("写号码表失败！"));
        rig.tool.window().link().close();
    }

    void writeOfAnEmptyTableIsRefused() {
        Rig rig;
        QVERIFY(rig.open());
        rig.page()->cmdWritePhoneTab()->click();
        // The refusal comes within the click itself, so no wait is needed before the box is
        // counted.
        QCOMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(rig.boxes.shown[0].text, QStringLiteral("您输入的电话号码表不完整"));
        QCOMPARE(rig.boxes.shown[0].title, QStringLiteral("请重新输入"));
        // Gives a wrongly sent frame 400 ms to arrive; an immediate check could pass before the
        // bytes got there.
        QVERIFY(!rig.unit.waitForBytes(1, 400));
        rig.tool.window().link().close();
    }

    void clearEmptiesTheTableAndShowsTheAcknowledgement() {
        Rig rig;
        QVERIFY(rig.open());
        // The unit starts without records, so one is stored here; otherwise its absence at the end
        // would prove nothing.
        rig.unit.setRecord(kPhoneTab, 0, QByteArray(162, '\x01'));
        rig.type("13812345678");
        rig.page()->cmdClearPhoneTab()->click();
        QCOMPARE(rig.phone().rows(), 1); // at once, before any reply
        QVERIFY(rig.unit.waitForRequests(1, kWaitMs));
        QCOMPARE(rig.unit.requests().at(0), kClearFrame);
        QVERIFY(rig.waitForBox(1));
        QCOMPARE(rig.boxes.shown[0].text, QStringLiteral("清空号码表成功！"));
        QVERIFY(!rig.unit.hasRecord(kPhoneTab, 0));

        rig.unit.setFailure(SimUnit::Failure::Refuse, 1);
        // The table is already empty by now, yet the clear still goes out, unlike a write, which
        // an empty table stops.
        rig.page()->cmdClearPhoneTab()->click();
        QVERIFY(rig.waitForBox(2));
        QCOMPARE(rig.boxes.shown[1].text, QStringLiteral("清空号码表失败！"));
        rig.tool.window().link().close();
    }

    void closedPortOpensTheConnectDialog() {
        Rig rig;
        rig.type("13812345678");
        rig.page()->cmdWritePhoneTab()->click();
        rig.page()->cmdClearPhoneTab()->click();
        rig.page()->cmdReadPhoneTab()->click();
        // One request for the dialog from each of the three clicks.
        QCOMPARE(rig.dialogs, 3);
        // With the port closed, clear and read leave the rows alone; with an open port both empty
        // the table at once.
        QCOMPARE(rig.numbers(), QStringList{"13812345678"});
        // The read click sets this flag even though no request could be sent.
        QCOMPARE(rig.page()->commands()->phoneReadByUser(), 1);
        QVERIFY(rig.boxes.shown.isEmpty());
    }

    void readFillsTheTable() {
        Rig rig;
        QVERIFY(rig.open());
        QByteArray rec(162, '\0');
        // Byte 1 is the count, and the entries follow from byte 2, 8 bytes each, hence 24 bytes
        // for three. Byte 0, where a write puts its check byte, stays 0 here, and the read fills
        // the table all the same.
        rec[1] = 3;
        rec.replace(2, 24,
                    QByteArray::fromHex("0138123456780000 0159000011110000 0000001234560000"));
        rig.unit.setRecord(kPhoneTab, 0, rec);
        // Gives the table a row that the unit does not hold, so that the read has something to
        // replace.
        rig.type("99999999999");
        rig.page()->cmdReadPhoneTab()->click();
        QCOMPARE(rig.phone().rows(), 1); // emptied before the request goes out
        // Four rows are the heading and the three numbers.
        QVERIFY(rig.unit.waitFor([&] { return rig.phone().rows() == 4; }, kWaitMs));
        QCOMPARE(rig.unit.requests().at(0), kReadFrame);
        // An entry is twelve digits in six bytes, then two zero bytes, and the first digit is
        // dropped. 00 00 00 12 34 56 therefore reads as 00000123456: a short number keeps its
        // leading zeros up to eleven digits.
        QCOMPARE(rig.numbers(), (QStringList{"13812345678", "15900001111", "00000123456"}));
        QCOMPARE(rig.phone().text(3, PhoneTab::kSeqCol), QStringLiteral("3"));
        QVERIFY(rig.boxes.shown.isEmpty());
        rig.tool.window().link().close();

        // The first row is current and shown selected, and the row buttons act on it.
        auto *grid = rig.tool.window().findChild<GridView *>("GridPhoneTab");
        QCOMPARE(rig.phone().row(), 1);
        const QModelIndexList selected = grid->selectionModel()->selectedIndexes();
        // Two cells, both in row 0 of the view. The view does not count the heading, so its row 0
        // is row 1 of the table.
        QCOMPARE(selected.size(), 2);
        for (const QModelIndex &i : selected)
            QCOMPARE(i.row(), 0);
        // The current row follows 13812345678 down to row 2, so the removal below takes that
        // number and not the one that moved up.
        rig.page()->cmdDown()->click();
        QCOMPARE(rig.numbers(), (QStringList{"15900001111", "13812345678", "00000123456"}));
        QCOMPARE(rig.phone().row(), 2);
        rig.page()->cmdDelPhone()->click();
        QCOMPARE(rig.numbers(), (QStringList{"15900001111", "00000123456"}));
    }

    void emptyUnitTableIsReportedAfterTheUsersRead() {
        Rig rig;
        QVERIFY(rig.open());
        // The unit holds no phone record in this rig, so the reply is an empty table. Because the
        // user asked for this read, it is reported in a box.
        rig.page()->cmdReadPhoneTab()->click();
        QVERIFY(rig.waitForBox(1));
        QCOMPARE(rig.boxes.shown[0].text, QStringLiteral("号码表空的"));
        QCOMPARE(rig.boxes.shown[0].title, QStringLiteral("提示"));
        QCOMPARE(rig.tool.window().linkState().progressText(), QStringLiteral("结束"));
        rig.tool.window().link().close();
    }

    void emptyUnitTableIsSilentInTheReadAll() {
        Rig rig;
        // A "读取号码表" that found the port closed leaves the flag set.
        rig.page()->cmdReadPhoneTab()->click();
        QCOMPARE(rig.page()->commands()->phoneReadByUser(), 1);
        QVERIFY(rig.open());
        // The read-all sends QZ+LIST first and the phone read second, so the unit needs a text
        // reply for the first step.
        rig.unit.setTextReply("QZ+LIST", Gbk::encode(QStringLiteral("QZ_LIST\r\n主端口:5001\r\n")));
        rig.tool.window().menus().mnuQZ_LIST->trigger();
        QVERIFY(rig.unit.waitForRequests(2, kWaitMs));
        QCOMPARE(rig.unit.requests().at(1), kReadFrame);
        // The flag and the boxes are checked only after the progress text says the run has ended;
        // sooner, a box raised by the phone reply could still be on its way.
        QVERIFY(rig.unit.waitFor(
            [&] { return rig.tool.window().linkState().progressText() == QStringLiteral("结束"); },
            kWaitMs));
        // The read-all has put the flag left by the earlier click back to 0, so the empty table is
        // not taken for the user's own read.
        QCOMPARE(rig.page()->commands()->phoneReadByUser(), 0);
        QVERIFY(rig.boxes.shown.isEmpty());
        rig.tool.window().link().close();
    }

    // --- The recipient picker --------------------------------------------------------

    void pickerFillsFromPhoneMaskAndHandsItBack() {
        PickerRig r;
        // Bit 19 and bit 0: entries 20 and 1.
        PhoneSelDialog *d = r.open(KindDI, "524289");
        QVERIFY(d);
        QCOMPARE(d->objectName(), QStringLiteral("frmPhoneSel"));
        QCOMPARE(d->windowTitle(), QStringLiteral("选择号码 - 短信报警 - 开关量"));
        // The mask is taken over from the cell on opening, before any box is filled: 524289 is
        // 2^19 + 1.
        QCOMPARE(r.picker.phoneMask(), 524289);
        QCOMPARE(d->check1(19)->text(), QStringLiteral("号码 20")); // before the first tick
        QTRY_VERIFY_WITH_TIMEOUT(r.filled(), kWaitMs);
        QCOMPARE(d->check1(19)->text(), PickerRig::number(20));
        QCOMPARE(d->check1(0)->text(), PickerRig::number(1));
        QVERIFY(d->check1(19)->isChecked());
        QVERIFY(d->check1(0)->isChecked());
        QVERIFY(!d->check1(1)->isChecked());
        // A ticked box has a bold caption, an unticked one does not.
        QVERIFY(d->check1(0)->font().bold() && !d->check1(2)->font().bold());
        r.tables.channel[KindDI]->setText(2, 9, "0"); // "确定" writes the boxes, not the cell
        d->command1()->click();
        QCOMPARE(r.cell(KindDI), QStringLiteral("524289"));
        QCOMPARE(r.picker.phoneMask(), 524289);
        // Only the table of the kind the picker was opened for is written.
        QCOMPARE(r.cell(KindAI), QString());
        // The dialog does not go away within the click, so its end is awaited.
        QTRY_VERIFY_WITH_TIMEOUT(!r.picker.dialog(), kWaitMs); // unloaded
    }

    // Entry n is bit n - 1. All twenty give 2^20 - 1 = 1048575; the administrators are entries 1
    // and 2, bits worth 1 + 2, which leaves 1048572. With no box ticked the cell gets "0", not an
    // empty text.
    void pickerSelectAllAndAdministrators_data() {
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("noAdmins");
        QTest::addColumn<QString>("cell");
        QTest::newRow("none") << false << false << "0";
        QTest::newRow("all twenty") << true << false << "1048575";
        QTest::newRow("all but the administrators") << true << true << "1048572";
    }
    void pickerSelectAllAndAdministrators() {
        QFETCH(bool, all);
        QFETCH(bool, noAdmins);
        QFETCH(QString, cell);
        PickerRig r;
        PhoneSelDialog *d = r.open(KindAI, "3");
        QCOMPARE(d->windowTitle(), QStringLiteral("选择号码 - 短信报警 - 模拟量"));
        QTRY_VERIFY_WITH_TIMEOUT(r.filled(), kWaitMs);
        QVERIFY(d->check1(0)->isChecked() && d->check1(1)->isChecked());
        // The exclusion is clicked before "select all", which then honours it. The cell started as
        // 3, so entries 1 and 2 were ticked and have to lose their ticks for 1048572 to come out.
        if (noAdmins)
            d->check3()->click();
        if (all)
            d->check2()->click();
        else
            for (int i = 0; i < 2; ++i)
                d->check1(i)->click(); // untick entries 1 and 2
        d->command1()->click();
        QCOMPARE(r.cell(KindAI), cell);
        QCOMPARE(r.picker.phoneMask(), cell.toInt());
        QCOMPARE(r.cell(KindDI), QString());
    }

    void pickerWaitsForThePhoneTable() {
        PickerRig r(0);
        PhoneSelDialog *d = r.open(KindDI, "2");
        // Several ticks pass without a number in the table. The timer must keep running, and the
        // mask 2 from the cell must not tick a box yet.
        QVERIFY(passTime(3 * PhoneSelDialog::kFillTickMs));
        QVERIFY(d->timer1()->isActive());
        for (int i = 0; i < PhoneSelDialog::kBoxes; ++i) {
            QCOMPARE(d->check1(i)->text(), QStringLiteral("号码 %1").arg(i + 1));
            QVERIFY(!d->check1(i)->isChecked());
        }
        // Boxes the user ticks meanwhile, with an entry to come and without, stay ticked.
        d->check1(0)->click();
        d->check1(5)->click();
        r.setPhones(3); // a phone-table reply brings rows
        QTRY_VERIFY_WITH_TIMEOUT(r.filled(), kWaitMs);
        QCOMPARE(d->check1(1)->text(), PickerRig::number(2));
        // Filling adds the cell's ticks to those of the user: box 1 comes from the mask 2, while
        // boxes 0 and 5 were clicked by hand.
        QVERIFY(d->check1(1)->isChecked());
        QVERIFY(d->check1(0)->isChecked());
        QVERIFY(d->check1(5)->isChecked());
        QVERIFY(!d->check1(2)->isChecked());
        QCOMPARE(d->check1(3)->text(), QStringLiteral("号码 4")); // no entry: design caption
    }

    void pickerCancelChangesNothing() {
        PickerRig r;
        PhoneSelDialog *d = r.open(KindDI, "6");
        QTRY_VERIFY_WITH_TIMEOUT(r.filled(), kWaitMs);
        // Ticks every box, so a cancel that wrote anything would change both values below. The
        // mask follows the boxes only on "确定".
        d->check2()->click();
        d->command2()->click();
        QCOMPARE(r.cell(KindDI), QStringLiteral("6"));
        QCOMPARE(r.picker.phoneMask(), 6);
        QTRY_VERIFY_WITH_TIMEOUT(!r.picker.dialog(), kWaitMs);
    }

    void pickerWithoutTargetRowChangesPhoneMaskOnly() {
        PickerRig r;
        PhoneSelDialog *d = r.open(KindDI, "1");
        QTRY_VERIFY_WITH_TIMEOUT(r.filled(), kWaitMs);
        // Only the heading is left, so there is no row 2 to write to. Confirming still sets the
        // mask, to 1 + 16 = 17 from boxes 0 and 4, and must not add a row.
        r.tables.channel[KindDI]->setRows(1); // the DI table was emptied meanwhile
        d->check1(4)->click();
        d->command1()->click();
        QCOMPARE(r.picker.phoneMask(), 17);
        QCOMPARE(r.tables.channel[KindDI]->rows(), 1);
        QCOMPARE(r.cell(KindAI), QString());
    }

    void pickerOpenedAgainIsBroughtToTheFront() {
        PickerRig r;
        PhoneSelDialog *d = r.open(KindDI, "1");
        QTRY_VERIFY_WITH_TIMEOUT(r.filled(), kWaitMs);
        d->check1(5)->click();
        // Opening again changes the title, the mask and the table to be written, but not the
        // boxes. Ticks 0 and 5 stay, so confirming writes 1 + 32 = 33 to the AI cell, and the 4
        // placed there is overwritten.
        QCOMPARE(r.open(KindAI, "4"), d); // the same picker, not loaded again
        QCOMPARE(d->windowTitle(), QStringLiteral("选择号码 - 短信报警 - 模拟量"));
        QCOMPARE(r.picker.phoneMask(), 4);
        QVERIFY(d->check1(0)->isChecked() && d->check1(5)->isChecked()); // not refilled
        QVERIFY(!d->check1(2)->isChecked());
        d->command1()->click();
        QCOMPARE(r.cell(KindAI), QStringLiteral("33"));
    }

    void pickerIgnoresKindsWithoutRecipients() {
        PickerRig r;
        r.picker.openPhonePicker(KindDO);
        QVERIFY(!r.picker.dialog());
        r.tables.channel[KindDI]->setRows(1);
        r.picker.openPhonePicker(KindDI); // no channel row: nothing opens
        QVERIFY(!r.picker.dialog());
    }
};

QTEST_MAIN(TestPhonePage)
#include "tst_phonepage.moc"
