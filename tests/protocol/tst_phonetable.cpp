/*
 * Checks the phone-number table from both ends: the grid the user edits, and the frames and
 * records exchanged with the unit. Edits, reads and writes go through one PhoneTabCommands working
 * on its own tables, a link state and a fake port that keeps the sent frames. Replies are handed
 * straight to the command object, or to the hooks it installs, so no link is needed. Message boxes
 * are caught by a MsgRecorder, which a test creates before the step that may show one.
 */
#include "common/tables.h"
#include "fakeframeport.h"
#include "link/linkstate.h"
#include "msgrecorder.h"
#include "protocol/phonetable.h"
#include "protocol/replyhandler.h"

#include <QTest>

namespace {

// Title of the box that asks for the number to be typed again. The duplicate and full-table
// messages have titles of their own.
const QString kRetype = QStringLiteral("请重新输入");
const QString kBadNumber = QStringLiteral("您输入的电话号码不正确");

// The phone-table commands on their own tables, writing to a fake port.
struct Fixture {
    // The commands keep a pointer to these tables, so the tables are declared first: members are
    // built in this order and destroyed in reverse.
    Tables tables;
    LinkState state;
    FakeFramePort port;
    PhoneTabCommands commands{&tables};
    int reads = 0;

    Fixture() {
        commands.setTransport(port.transport());
        commands.setLinkState(&state);
        // Takes the place of the real read request. On a closed port it reports failure and counts
        // nothing; otherwise it counts the read and cuts the grid down to its heading row, as if
        // waiting for a reply to fill it.
        commands.readRequest = [this] {
            if (!port.open)
                return false;
            ++reads;
            tables.phone->setRows(1);
            return true;
        };
    }
    GridModel &phone() { return *tables.phone; }
    // Row 0 is the heading, so setRows(1) empties the table and the first number lands in row 1
    // with sequence "1". The numbers are not checked, which lets a test put bad cells into the
    // grid.
    void setNumbers(const QStringList &numbers) {
        phone().setRows(1);
        for (int r = 0; r < numbers.size(); ++r)
            phone().addRow({QString(), QString::number(r + 1), numbers[r]});
    }
    QStringList numbers() const {
        QStringList out;
        for (int r = 1; r < tables.phone->rows(); ++r)
            out << tables.phone->text(r, PhoneTab::kNumberCol);
        return out;
    }
    QStringList seqs() const {
        QStringList out;
        for (int r = 1; r < tables.phone->rows(); ++r)
            out << tables.phone->text(r, PhoneTab::kSeqCol);
        return out;
    }
};

// A read reply or acknowledgement as the reply handler passes it on.
RecordReply reply(std::uint8_t code, std::uint8_t sub, const QByteArray &data, int frameExtra = 0) {
    // A regular frame is ten bytes longer than its data, for example 172 bytes for a 162-byte
    // record. A nonzero frameExtra breaks that relation on purpose, to test the length check.
    RecordReply r;
    r.frameCode = code;
    r.subCode = sub;
    r.n = static_cast<int>(data.size());
    r.data = data;
    r.frameLen = r.n + 10 + frameExtra;
    return r;
}

// A phone record as the unit holds it: count and raw 8-byte entries.
QByteArray unitRecord(int count, const QList<QByteArray> &entries) {
    // Byte 1 holds the count and entry k starts at 2 + 8 * k, so entry 1 is at byte 10. Byte 0,
    // where a written record has its check byte, stays zero. The count is set apart from the
    // entries given, so that a record can claim more or fewer than it holds.
    QByteArray rec(PhoneTab::kRecordSize, '\0');
    rec[1] = char(count);
    for (int k = 0; k < entries.size(); ++k)
        rec.replace(2 + 8 * k, entries[k].size(), entries[k]);
    return rec;
}

} // namespace

class TestPhoneTable : public QObject {
    Q_OBJECT
private slots:
    void writeFrameIsByteExact_data() {
        // Eleven digits are an odd number of nibbles, so an entry begins with a zero nibble:
        // "12345678901" becomes 01 23 45 67 89 01, then two zero bytes. In the head, byte 6 is the
        // check byte and byte 7 the count; the entries start at byte 8.
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QByteArray>("head"); // frame bytes 0 .. end of the last entry
        QTest::addColumn<QByteArray>("crc");
        // Check byte 0x5B = (1 + 1 + 0x23 + 0x45 + 0x67 + 0x89 + 0x01) mod 256.
        QTest::newRow("one number") << QStringList{"12345678901"}
                                    << QByteArray::fromHex("688B00A410005B01 0123456789010000")
                                    << QByteArray::fromHex("C976");
        // Check byte: 2 + (1+0x38+0x12+0x34+0x56+0x78) + (1+0x59+0x11+0x11) = 459 -> 0xCB.
        QTest::newRow("two numbers")
            << QStringList{"13812345678", "15900001111"}
            << QByteArray::fromHex("688B00A41000CB02 0138123456780000 0159000011110000")
            << QByteArray::fromHex("E84A");
    }
    void writeFrameIsByteExact() {
        QFETCH(QStringList, numbers);
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, crc);
        Fixture f;
        MsgRecorder boxes;
        f.setNumbers(numbers);
        QVERIFY(f.commands.writePhoneTab());
        QCOMPARE(f.port.sent.size(), 1);
        QByteArray expected = head;
        // The frame has a fixed size however many numbers it carries. The unused entries are zero
        // bytes, filling the space between the head and the two CRC bytes: one number gives a head
        // of 16 bytes, two give 24.
        expected.append(QByteArray(PhoneTab::kWriteFrameSize - 2 - head.size(), '\0'));
        expected.append(crc);
        QCOMPARE(f.port.sent.at(0).toHex(' '), expected.toHex(' '));
        QVERIFY(boxes.shown.isEmpty());
        QCOMPARE(f.numbers(), numbers); // the table is kept
    }

    // Clearing sends a constant frame without a record. Once it is sent the grid is emptied at
    // once, down to the heading row, without waiting for the acknowledgement.
    void clearFrameEmptiesTheTable() {
        QCOMPARE(PhoneTab::PhoneTabClearFrame(), QByteArray::fromHex("688B00021100017C"));
        Fixture f;
        f.setNumbers({"13812345678"});
        QVERIFY(f.commands.clearPhoneTab());
        QCOMPARE(f.port.sent, QList<QByteArray>{QByteArray::fromHex("688B00021100017C")});
        QCOMPARE(f.phone().rows(), 1);
    }

    // A command that cannot send must leave the table as it was, otherwise the user would lose
    // numbers the unit never received. Each refused write or clear raises the connect dialog once,
    // hence 2 and then 3.
    void closedPortShowsTheConnectDialog() {
        Fixture f;
        MsgRecorder boxes;
        f.port.open = false;
        f.setNumbers({"13812345678"});
        QVERIFY(!f.commands.clearPhoneTab());
        QVERIFY(!f.commands.writePhoneTab());
        QCOMPARE(f.port.dialogs, 2);
        QVERIFY(f.port.sent.isEmpty());
        QCOMPARE(f.numbers(), QStringList{"13812345678"}); // clear left the table
        // The port is tested before the numbers: a bad cell on a closed port shows only
        // the connect dialog.
        f.phone().setText(1, PhoneTab::kNumberCol, "123");
        QVERIFY(!f.commands.writePhoneTab());
        QCOMPARE(f.port.dialogs, 3);
        QVERIFY(boxes.shown.isEmpty());
        // "读取号码表" marks the read as the user's even when nothing is sent.
        QVERIFY(!f.commands.readPhoneTab());
        QCOMPARE(f.commands.phoneReadByUser(), 1);
    }

    void writeRefusesAnEmptyTable() {
        Fixture f;
        MsgRecorder boxes;
        f.port.open = false; // the empty table is refused before the port is asked
        QVERIFY(!f.commands.writePhoneTab());
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text, QStringLiteral("您输入的电话号码表不完整"));
        QCOMPARE(boxes.shown[0].title, kRetype);
        QCOMPARE(boxes.shown[0].icon, MsgIcon::Information);
        QCOMPARE(f.port.dialogs, 0);
        QVERIFY(f.port.sent.isEmpty());
    }

    // Each of these cells breaks the rule for a writable number: exactly eleven characters, digits
    // or upper-case A to F. The full-width digit has the right length and looks like an 8, but it
    // is not an ASCII digit.
    void writeRefusesBadNumbers_data() {
        QTest::addColumn<QString>("cell");
        QTest::newRow("ten digits") << "1381234567";
        QTest::newRow("twelve hex digits") << "1F1234567890";
        QTest::newRow("lower-case hex") << "1381234567a";
        QTest::newRow("blank inside") << "13812 45678";
        QTest::newRow("design text") << "***********";
        QTest::newRow("empty cell") << "";
        QTest::newRow("full-width digit") << QStringLiteral("1381234567８");
    }
    void writeRefusesBadNumbers() {
        QFETCH(QString, cell);
        Fixture f;
        MsgRecorder boxes;
        // The bad cell stands between two good ones. The whole write is refused with a single
        // message: no frame goes out with the good numbers only, and the grid keeps the bad cell
        // for the user to correct.
        f.setNumbers({"13812345678", cell, "15900001111"});
        QVERIFY(!f.commands.writePhoneTab());
        QVERIFY(f.port.sent.isEmpty());
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text, kBadNumber);
        QCOMPARE(boxes.shown[0].title, kRetype);
        QCOMPARE(f.numbers(), (QStringList{"13812345678", cell, "15900001111"}));
    }

    void hexFillerNumbersWriteBackAsTheyCame() {
        // An entry whose nibbles are not all decimal shows as hex digits and goes back
        // to the unit unchanged.
        Fixture f;
        MsgRecorder boxes;
        // The number sits in the first six bytes: dropping the leading zero nibble of 0F 38 12 34
        // 56 78 gives "F3812345678". The two bytes after it are not shown and go out as zeros, so
        // FF FF comes back as 00 00.
        const QByteArray entry = QByteArray::fromHex("0F3812345678FFFF");
        const QByteArray rec = unitRecord(1, {entry});
        f.commands.PhoneTabReply(reply(0x0A, 0x10, rec));
        QCOMPARE(f.numbers(), QStringList{"F3812345678"});
        QVERIFY(f.commands.writePhoneTab());
        QCOMPARE(f.port.sent.size(), 1);
        QCOMPARE(f.port.sent[0].mid(8, 8), QByteArray::fromHex("0F38123456780000"));
    }

    void entryTextRoundTrip_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("writable");
        // Only the first nibble is dropped, and only when it is zero: 00 00 00 12 34 56 keeps its
        // other zeros and shows as "00000123456", eleven characters.
        QTest::newRow("digits") << QByteArray::fromHex("013812345678") << "13812345678" << true;
        QTest::newRow("first byte zero")
            << QByteArray::fromHex("000000123456") << "00000123456" << true;
        QTest::newRow("hex nibbles")
            << QByteArray::fromHex("0ABCDEF01234") << "ABCDEF01234" << true;
        // A first byte above 0x0F gives 12 characters: shown, but never cut to write.
        QTest::newRow("wide first byte")
            << QByteArray::fromHex("1F3812345678") << "1F3812345678" << false;
    }
    void entryTextRoundTrip() {
        QFETCH(QByteArray, entry);
        QFETCH(QString, text);
        QFETCH(bool, writable);
        QCOMPARE(PhoneTab::phoneEntryText(entry, 0), text);
        QCOMPARE(PhoneTab::isWritableNumber(text), writable);
        // The way back is tested only for writable texts. The sample entries have six bytes while
        // PhoneEntry gives eight, so two zero bytes are added before the comparison.
        if (writable)
            QCOMPARE(PhoneTab::PhoneEntry(text).toHex(), (entry + QByteArray(2, '\0')).toHex());
    }

    // Typing is held to a stricter rule than writing: "1590000111A" is refused here although A to
    // F are accepted in a cell that came from the unit. Duplicates are refused too, except for
    // numbers starting with "0000".
    void addPhone_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("added");
        const QStringList one{"13812345678"};
        QTest::newRow("appended") << one << "15900001111"
                                  << ""
                                  << "" << true;
        QTest::newRow("ten digits") << one << "1590000111" << kBadNumber << kRetype << false;
        QTest::newRow("a letter") << one << "1590000111A" << kBadNumber << kRetype << false;
        QTest::newRow("design text") << one << "***********" << kBadNumber << kRetype << false;
        QTest::newRow("duplicate")
            << one << "13812345678" << QStringLiteral("电话号码有重复，请检查电话号码")
            << QStringLiteral("系统提示") << false;
        QTest::newRow("0000 may repeat") << QStringList{"00001234567"} << "00001234567"
                                         << ""
                                         << "" << true;
    }
    void addPhone() {
        QFETCH(QStringList, before);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(bool, added);
        Fixture f;
        MsgRecorder boxes;
        f.setNumbers(before);
        QCOMPARE(f.commands.addPhone(typed), added);
        QStringList expected = before;
        if (added)
            expected << typed;
        QCOMPARE(f.numbers(), expected);
        // An empty message column stands for success: no box may appear, and the new last row must
        // carry the next sequence number. With one number before, that is "2".
        if (message.isEmpty()) {
            QVERIFY(boxes.shown.isEmpty());
            QCOMPARE(f.seqs().last(), QString::number(expected.size()));
        } else {
            QCOMPARE(boxes.shown.size(), 1);
            QCOMPARE(boxes.shown[0].text, message);
            QCOMPARE(boxes.shown[0].title, title);
        }
    }

    void addPhoneRefusesTheTwentyFirst() {
        Fixture f;
        MsgRecorder boxes;
        // The counter is padded to eight digits behind "139", giving "13900000000" to
        // "13900000019". They are valid and all different, so neither the number check nor the
        // duplicate check can stop the loop before the table is full.
        for (int i = 0; i < 20; ++i)
            QVERIFY(f.commands.addPhone(QStringLiteral("139%1").arg(i, 8, 10, QChar('0'))));
        QVERIFY(boxes.shown.isEmpty());
        QCOMPARE(f.seqs().last(), QStringLiteral("20"));
        QVERIFY(!f.commands.addPhone("15900001111"));
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text, QStringLiteral("号码表已满"));
        QCOMPARE(boxes.shown[0].title, QStringLiteral("提示"));
        // Twenty numbers and the heading row. The refused number must not have added a row.
        QCOMPARE(f.phone().rows(), 21);
    }

    // Deleting works on the selected row and closes the gap in the sequence column, so
    // "33333333333" moves from 3 to 2. The third delete selects no row first and so relies on the
    // selection the second one leaves behind.
    void removeRenumbersTheRowsBelow() {
        Fixture f;
        f.setNumbers({"11111111111", "22222222222", "33333333333"});
        f.phone().setRow(2);
        QVERIFY(f.commands.delPhone());
        QCOMPARE(f.numbers(), (QStringList{"11111111111", "33333333333"}));
        QCOMPARE(f.seqs(), (QStringList{"1", "2"}));
        f.phone().setRow(2); // the last row is simply dropped
        QVERIFY(f.commands.delPhone());
        QCOMPARE(f.numbers(), QStringList{"11111111111"});
        QVERIFY(f.commands.delPhone());
        QVERIFY(!f.commands.delPhone()); // empty: nothing happens
        QCOMPARE(f.phone().rows(), 1);
    }

    // A move exchanges the number cells of two neighbouring rows; the sequence cells stay, so they
    // still read 1, 2, 3. The selection follows the moved number, which lets the user press the
    // button again to carry it further.
    void moveSwapsNumbersOnly() {
        Fixture f;
        const QStringList three{"11111111111", "22222222222", "33333333333"};
        f.setNumbers(three);
        f.phone().setRow(1);
        QVERIFY(!f.commands.moveUp()); // row 1 has nothing above
        f.phone().setRow(3);
        QVERIFY(!f.commands.moveDown()); // the last row has nothing below
        QCOMPARE(f.numbers(), three);

        // Row 3 is still selected, since the refused move down did not change the selection. The
        // number there moves up to row 2.
        QVERIFY(f.commands.moveUp());
        QCOMPARE(f.numbers(), (QStringList{"11111111111", "33333333333", "22222222222"}));
        QCOMPARE(f.seqs(), (QStringList{"1", "2", "3"}));
        QCOMPARE(f.phone().row(), 2); // the moved number stays selected
        QCOMPARE(f.phone().colSel(), f.phone().cols() - 1);

        f.phone().setRow(1);
        QVERIFY(f.commands.moveDown());
        QCOMPARE(f.numbers(), (QStringList{"33333333333", "11111111111", "22222222222"}));
        QCOMPARE(f.phone().row(), 2);
    }

    void readReplyFillsTheTable() {
        Fixture f;
        MsgRecorder boxes;
        // Three old numbers against a reply with two: the reply must replace the table, not just
        // overwrite its first rows, or "77777777777" would be left as a number the unit does not
        // hold.
        f.setNumbers({"99999999999", "88888888888", "77777777777"});
        const QByteArray rec = unitRecord(
            2, {QByteArray::fromHex("0138123456780000"), QByteArray::fromHex("0159000011110000")});
        f.commands.PhoneTabReply(reply(0x0A, 0x10, rec));
        QCOMPARE(f.numbers(), (QStringList{"13812345678", "15900001111"}));
        QCOMPARE(f.seqs(), (QStringList{"1", "2"}));
        QCOMPARE(f.state.progressText(), QStringLiteral("结束"));
        QCOMPARE(f.state.progressPos(), 2);
        QCOMPARE(f.state.progressTotal(), 1);
        QVERIFY(boxes.shown.isEmpty());
    }

    void readReplyOfAnotherShapeIsIgnored_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("frameExtra");
        // Each row breaks one condition: a count from 1 to 20, a record of 162 bytes, and a frame
        // ten bytes longer than its data. A count of 0 does not empty the table either; an empty
        // table is reported by a reply without data.
        const QByteArray entry = QByteArray::fromHex("0138123456780000");
        QTest::newRow("count 21") << unitRecord(21, {entry}) << 0;
        QTest::newRow("count 0") << unitRecord(0, {entry}) << 0;
        QTest::newRow("short record") << unitRecord(1, {entry}).left(161) << 0;
        QTest::newRow("frame too long") << unitRecord(1, {entry}) << 1;
    }
    void readReplyOfAnotherShapeIsIgnored() {
        QFETCH(QByteArray, record);
        QFETCH(int, frameExtra);
        Fixture f;
        MsgRecorder boxes;
        f.setNumbers({"99999999999"});
        f.commands.PhoneTabReply(reply(0x0A, 0x10, record, frameExtra));
        QCOMPARE(f.numbers(), QStringList{"99999999999"});
        QCOMPARE(f.state.progressText(), QStringLiteral("结束")); // progress ends whatever follows
        QVERIFY(boxes.shown.isEmpty());
    }

    // The unit is also read as part of a larger sequence, where a box about an empty table would
    // interrupt. readPhoneTab sets a flag, and the reply shows the box only if it is set and then
    // clears it. readPhoneTabAfterList clears the flag before its own read.
    void emptyTableMessageOnlyAfterTheUsersRead() {
        Fixture f;
        MsgRecorder boxes;
        const RecordReply empty = reply(0x0A, 0x10, {});
        QVERIFY(f.commands.readPhoneTab());
        QCOMPARE(f.reads, 1);
        f.commands.PhoneTabReply(empty);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text, QStringLiteral("号码表空的"));
        QCOMPARE(boxes.shown[0].title, QStringLiteral("提示"));
        f.commands.PhoneTabReply(empty); // once: the flag is cleared
        QCOMPARE(boxes.shown.size(), 1);

        // The read-all's read after the information text clears a flag left set.
        f.port.open = false;
        // The closed port lets no read out, so the counter stays at 1 while the flag is set. It
        // would otherwise remain for a later reply that the user did not ask for.
        QVERIFY(!f.commands.readPhoneTab());
        f.port.open = true;
        QCOMPARE(f.commands.phoneReadByUser(), 1);
        f.commands.readPhoneTabAfterList();
        QCOMPARE(f.commands.phoneReadByUser(), 0);
        QCOMPARE(f.reads, 2);
        f.commands.PhoneTabReply(empty);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(f.state.progressText(), QStringLiteral("结束"));
    }

    void acknowledgementMessages_data() {
        QTest::addColumn<int>("sub");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("message");
        // Only a length of exactly 162, the size of a record, means success, for clearing as well
        // as for writing. Any other length gives the failure message, be it 0 or just one byte
        // short.
        QTest::newRow("write ok") << 0x10 << 162 << QStringLiteral("写号码表成功！");
        QTest::newRow("write refused") << 0x10 << 0 << QStringLiteral("写号码表失败！");
        QTest::newRow("write odd length") << 0x10 << 161 << QStringLiteral("写号码表失败！");
        QTest::newRow("clear ok") << 0x11 << 162 << QStringLiteral("清空号码表成功！");
        QTest::newRow("clear refused") << 0x11 << 0 << QStringLiteral("清空号码表失败！");
    }
    void acknowledgementMessages() {
        QFETCH(int, sub);
        QFETCH(int, n);
        QFETCH(QString, message);
        Fixture f;
        MsgRecorder boxes;
        ReplyHooks hooks;
        // The acknowledgements are reached through the installed hooks, so the test also covers
        // the wiring: with the two hooks exchanged, a write would be reported as a clear.
        f.commands.installReplyHooks(hooks);
        const RecordReply ack = reply(0x0B, std::uint8_t(sub), QByteArray(n, '\0'));
        (sub == 0x10 ? hooks.phoneTabAck : hooks.phoneTabClearAck)(ack);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text, message);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("提示"));
        QCOMPARE(boxes.shown[0].icon, MsgIcon::Information);
    }
};

QTEST_MAIN(TestPhoneTable)
#include "tst_phonetable.moc"
