/*
 * Checks the settings commands without a port: what a page of fields sends when a row is written
 * or read, and what a reply text does to those fields. The sender is a lambda that records the
 * bytes, and replies are passed straight to the decoder, so everything here runs synchronously.
 * Most tests are tables of rows, with one data function per test function. The order of calls
 * matters where the commands keep something between them, as with the remote-control mode number
 * taken from a reply.
 */
#include "common/gbk.h"
#include "mapfields.h"
#include "msgrecorder.h"
#include "protocol/settingdesign.h"
#include "protocol/textcommands.h"

#include <QTest>

using namespace SettingNames;

namespace {

// The decoder expects this ending after a value; the line break at its front is also what ends the
// value.
const QString kOk = QStringLiteral("\r\nOK\r\n");

// A reply as the unit sends it: name, separator, value, CR LF "OK" CR LF.
QString reply(const QString &nameAndValue) {
    // The caller supplies the separator as well, so reply("BAUD:9") gives a whole reply, while
    // reply("SDEV") gives one whose line ends before any value.
    return QStringLiteral("QZ_") + nameAndValue + kOk;
}

} // namespace

// Tests that send something build a Page, filled as at start-up; tests that only decode use bare
// fields, where a write can be told from a value that was there before.
class TestTextCommands : public QObject {
    Q_OBJECT

    // The page as the start-up leaves it, and every command it sends.
    struct Page {
        // Must stand before the commands, which are constructed on it and read and write it from
        // then on.
        MapFields fields;
        SettingsCommands commands{fields};
        QList<QByteArray> sent;
        Page() {
            ApplySettingDesignValues(fields);
            ApplySettingStartSelections(fields);
            // Returning true plays an open port that accepts everything. The raw bytes are kept,
            // so a test can compare the encoding as well as the text.
            commands.setSender([this](const QByteArray &bytes) {
                sent.append(bytes);
                return true;
            });
        }
        // Decodes the recorded bytes from GBK, so that commands with Chinese text can be compared
        // as strings.
        QStringList sentTexts() const {
            QStringList out;
            for (const QByteArray &b : sent)
                out << Gbk::decode(b);
            return out;
        }
        // Picks the frame by its name in the data table. A name other than "com" or "net" ends up
        // in the DTU frame, so a misspelt name in a row would test the wrong command.
        void write(const QString &frame, int row) {
            if (frame == QLatin1String("com"))
                commands.comWrite(row);
            else if (frame == QLatin1String("net"))
                commands.netWrite(row);
            else
                commands.dtuWrite(row);
        }
        // Counterpart of write() with the same row numbers. A read empties the row's own controls
        // before the query goes out, which several tests use to get an empty list.
        void read(const QString &frame, int row) {
            if (frame == QLatin1String("com"))
                commands.comRead(row);
            else if (frame == QLatin1String("net"))
                commands.netRead(row);
            else
                commands.dtuRead(row);
        }
    };

private slots:
    void designValuesWriteTheirCommands_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("row");
        // Matters for row 2 of the DTU frame, where the RTU list decides between the address, the
        // four registers and the device count. The other rows leave it at 0.
        QTest::addColumn<int>("rtuChoice");
        QTest::addColumn<QString>("expected");
        // Lists differ in how an index becomes a number: baud sends index + 1, so start index 3
        // gives 4, while the parity and network mode lists send the index itself.
        QTest::newRow("baud") << "com" << 0 << 0 << "QZ+BAUD=4";
        QTest::newRow("data bits") << "com" << 1 << 0 << "QZ+DABT=8";
        QTest::newRow("stop bits") << "com" << 2 << 0 << "QZ+STOP=1";
        QTest::newRow("parity") << "com" << 3 << 0 << "QZ+CHCK=0";
        QTest::newRow("packet end") << "com" << 4 << 0 << "QZ+LPIT=50";
        QTest::newRow("server") << "net" << 0 << 0 << "QZ+DNS=" + kDefaultDataCenter;
        QTest::newRow("port") << "net" << 1 << 0 << "QZ+PORT=7707";
        QTest::newRow("access mode") << "net" << 2 << 0 << "QZ+SRCD=3";
        QTest::newRow("network mode") << "net" << 3 << 0 << "QZ+WT=0";
        QTest::newRow("apn") << "net" << 4 << 0 << "QZ+APN=CMNET";
        // Empty user and password are valid: the command still goes out, with nothing after the
        // equals sign. An empty address or device count, by contrast, is not sent.
        QTest::newRow("user") << "net" << 5 << 0 << "QZ+UN=";
        QTest::newRow("password") << "net" << 6 << 0 << "QZ+UP=";
        QTest::newRow("reconnect") << "net" << 7 << 0 << "QZ+RCTT=30";
        QTest::newRow("heartbeat") << "net" << 8 << 0 << "QZ+OHRT=60";
        QTest::newRow("dtu number") << "dtu" << 0 << 0 << "QZ+PHO=00000000001";
        QTest::newRow("sms") << "dtu" << 1 << 0 << "QZ+SMSO=0";
        QTest::newRow("rtu address") << "dtu" << 2 << 0 << "QZ+RTU=01";
        QTest::newRow("di register") << "dtu" << 2 << 1 << "QZ+MADR0=10001";
        QTest::newRow("ai register") << "dtu" << 2 << 2 << "QZ+MADR1=30001";
        QTest::newRow("do register") << "dtu" << 2 << 3 << "QZ+MADR2=1";
        QTest::newRow("ao register") << "dtu" << 2 << 4 << "QZ+MADR3=20001";
        QTest::newRow("device count") << "dtu" << 2 << 5 << "QZ+SDEV=0";
        QTest::newRow("remote mode") << "dtu" << 3 << 0 << "QZ+RMTE=0,60";
        QTest::newRow("subscribe") << "dtu" << 4 << 0 << "QZ+SUBT=TAQZ1-2";
        QTest::newRow("publish") << "dtu" << 5 << 0 << "QZ+PUBT=TAQZ2-1";
    }
    void designValuesWriteTheirCommands() {
        QFETCH(QString, frame);
        QFETCH(int, row);
        QFETCH(int, rtuChoice);
        QFETCH(QString, expected);
        Page page;
        // Set before the write, because the command and the box it reads are chosen from this list
        // at that moment.
        page.fields.setCurrentIndex(comboRtuSet(), rtuChoice);
        page.write(frame, row);
        QCOMPARE(page.sentTexts(), QStringList{expected});
        // No line end: the bytes are exactly the command.
        QCOMPARE(page.sent.at(0), Gbk::encode(expected));
    }

    void selectedItemsWriteTheirIndex_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        // Index 8 becomes 9, since baud numbers start at one. For data bits the number is index +
        // 8, so index 1 gives 9.
        QTest::newRow("115200") << "com" << 0 << comboCom(0) << 8 << "QZ+BAUD=9";
        QTest::newRow("9 data bits") << "com" << 1 << comboCom(1) << 1 << "QZ+DABT=9";
        QTest::newRow("2 stop bits") << "com" << 2 << comboCom(2) << 1 << "QZ+STOP=2";
        QTest::newRow("odd parity") << "com" << 3 << comboCom(3) << 2 << "QZ+CHCK=2";
        QTest::newRow("UDP-IOT") << "net" << 2 << comboNet(2) << 7 << "QZ+SRCD=8";
        // Index 7 is sent as 7, not 8: this list counts from zero, unlike the access mode in the
        // row above.
        QTest::newRow("no network") << "net" << 3 << comboNet(3) << 7 << "QZ+WT=7";
        QTest::newRow("sms alarm") << "dtu" << 1 << comboDtuSet(1) << 2 << "QZ+SMSO=2";
    }
    void selectedItemsWriteTheirIndex() {
        QFETCH(QString, frame);
        QFETCH(int, row);
        QFETCH(QString, list);
        QFETCH(int, index);
        QFETCH(QString, expected);
        Page page;
        page.fields.setCurrentIndex(list, index);
        page.write(frame, row);
        QCOMPARE(page.sentTexts(), QStringList{expected});
    }

    // These are the rows whose value comes from a list. With no selection the index is -1, and
    // turning that into a number would send a wrong setting, such as 0 for baud.
    void listWithoutSelectionSendsNothing_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("row");
        QTest::newRow("baud") << "com" << 0;
        QTest::newRow("data bits") << "com" << 1;
        QTest::newRow("stop bits") << "com" << 2;
        QTest::newRow("parity") << "com" << 3;
        QTest::newRow("access mode") << "net" << 2;
        QTest::newRow("network mode") << "net" << 3;
        QTest::newRow("sms") << "dtu" << 1;
    }
    void listWithoutSelectionSendsNothing() {
        QFETCH(QString, frame);
        QFETCH(int, row);
        Page page;
        page.read(frame, row); // clears the list; no reply comes
        // Drops the query that the read has just sent, so that what remains could only come from
        // the write.
        page.sent.clear();
        page.write(frame, row);
        QVERIFY(page.sent.isEmpty());
    }

    void packetEndTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: refused with the range message
        // The limits 10 and 1000 are themselves accepted. A text counts only if it consists of
        // digits: "1e3" is refused although it equals 1000, and so are a leading blank and a
        // decimal point.
        QTest::newRow("5") << "5"
                           << "";
        QTest::newRow("1001") << "1001"
                              << "";
        QTest::newRow("10") << "10"
                            << "QZ+LPIT=10";
        QTest::newRow("1000") << "1000"
                              << "QZ+LPIT=1000";
        // The number is sent, not the text, so the leading zero disappears: "050" goes out as 50.
        QTest::newRow("leading zero") << "050"
                                      << "QZ+LPIT=50";
        QTest::newRow("trailing letters") << "50abc"
                                          << "";
        QTest::newRow("leading blank") << " 50"
                                       << "";
        QTest::newRow("exponent") << "1e3"
                                  << "";
        QTest::newRow("decimal") << "50.5"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
        // Too many digits for an integer; it must end in the same range message, not wrap round to
        // a number that happens to fit.
        QTest::newRow("huge") << "99999999999999999999999"
                              << "";
    }
    void packetEndTime() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Set up before the write so that it catches the message box; the test can then check
        // text, title and icon without anyone closing a window.
        MsgRecorder boxes;
        Page page;
        page.fields.setText(textComLpit(), text);
        page.commands.comWrite(4);
        if (expected.isEmpty()) {
            // A refusal has two halves: nothing is sent and exactly one message appears. The
            // accepted rows check the opposite, one command and no message.
            QVERIFY(page.sent.isEmpty());
            QCOMPARE(boxes.shown.size(), 1);
            // The tilde is the full-width one, U+FF5E.
            QCOMPARE(boxes.shown.at(0).text, QStringLiteral("设置值超出范围 10\uFF5E1000"));
            QCOMPARE(boxes.shown.at(0).title, QStringLiteral("提示"));
            QCOMPARE(boxes.shown.at(0).icon, MsgIcon::Information);
        } else {
            QCOMPARE(page.sentTexts(), QStringList{expected});
            QVERIFY(boxes.shown.isEmpty());
        }
    }

    void rtuRowValueRules_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: nothing sent
        QTest::addColumn<QString>("boxAfter");
        // A plain address is padded to two characters, and the box is rewritten to match: "5"
        // becomes "05". In the other rows the box keeps what was typed, even where another value
        // is sent.
        QTest::newRow("address 5") << 0 << "5"
                                   << "QZ+RTU=05"
                                   << "05";
        QTest::newRow("address off") << 0 << "off"
                                     << "QZ+RTU=00"
                                     << "off";
        QTest::newRow("address OFF") << 0 << "OFF"
                                     << "QZ+RTU=00"
                                     << "OFF";
        // A whole number with three digits is cut to its first two characters, 300 to 30. It is
        // neither refused nor wrapped, which would have given 44.
        QTest::newRow("address 300") << 0 << "300"
                                     << "QZ+RTU=30"
                                     << "300";
        // A decimal text is rounded instead, halves to the even neighbour: 3.5 becomes 4 and is
        // sent as "04".
        QTest::newRow("address 3.5") << 0 << "3.5"
                                     << "QZ+RTU=04"
                                     << "3.5";
        QTest::newRow("address -1") << 0 << "-1"
                                    << ""
                                    << "-1";
        QTest::newRow("address empty") << 0 << ""
                                       << ""
                                       << "";
        // Rounds to 256, of which one byte keeps 0, so "00" is sent, the same address as for
        // "off".
        QTest::newRow("address 256.4") << 0 << "256.4"
                                       << "QZ+RTU=00"
                                       << "256.4";
        QTest::newRow("address too large") << 0 << "1.0e20"
                                           << ""
                                           << "1.0e20";
        // Decimal is tried first for a register, so 40001 stays 40001. A text that is no decimal
        // number is read as hexadecimal: 9C41 is 40001 too.
        QTest::newRow("register 40001") << 1 << "40001"
                                        << "QZ+MADR0=40001"
                                        << "40001";
        QTest::newRow("register hex 9C41") << 1 << "9C41"
                                           << "QZ+MADR0=40001"
                                           << "9C41";
        // Register numbers wrap at 65536: 70000 - 65536 = 4464. The sign survives, so -70000
        // further down gives -4464.
        QTest::newRow("register 70000") << 1 << "70000"
                                        << "QZ+MADR0=4464"
                                        << "70000";
        // Hexadecimal text is cut to four characters before conversion: "FFFFF" becomes FFFF,
        // which is 65535.
        QTest::newRow("register hex first 4") << 2 << "FFFFF"
                                              << "QZ+MADR1=65535"
                                              << "FFFFF";
        // An empty register box counts as 0 and is sent, unlike the empty address and the empty
        // device count.
        QTest::newRow("register empty") << 3 << ""
                                        << "QZ+MADR2=0"
                                        << "";
        // Exactly halfway goes to the even neighbour, so 12.5 gives 12 where ordinary rounding up
        // would give 13.
        QTest::newRow("register rounded") << 4 << "12.5"
                                          << "QZ+MADR3=12"
                                          << "12.5";
        QTest::newRow("register negative") << 4 << "-70000"
                                           << "QZ+MADR3=-4464"
                                           << "-70000";
        // Too large to convert before any wrapping can take place, so nothing is sent.
        QTest::newRow("register too large") << 1 << "99999999999"
                                            << ""
                                            << "99999999999";
        QTest::newRow("count 3") << 5 << "3"
                                 << "QZ+SDEV=3"
                                 << "3";
        // The device count has no hexadecimal reading: "3a", which a register box would accept,
        // sends nothing here.
        QTest::newRow("count 3a") << 5 << "3a"
                                  << ""
                                  << "3a";
        QTest::newRow("count empty") << 5 << ""
                                     << ""
                                     << "";
    }
    void rtuRowValueRules() {
        QFETCH(int, choice);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(QString, boxAfter);
        Page page;
        // Maps the list choice to its box: choice 0 is the address in box 2, and choices 1 to 5
        // use boxes 4 to 8. Box 3 is skipped because it holds the remote-control mode.
        const QString box = textDtuSet(choice == 0 ? 2 : choice + 3);
        page.fields.setCurrentIndex(comboRtuSet(), choice);
        page.fields.setText(box, text);
        page.commands.dtuWrite(2);
        QCOMPARE(page.sentTexts(), expected.isEmpty() ? QStringList() : QStringList{expected});
        QCOMPARE(page.fields.text(box), boxAfter);
    }

    void remoteModeWrite_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("timeout");
        QTest::addColumn<QString>("expected");
        // The number after "ON " is the mode, and the second box supplies the time after the
        // comma. Both "OFF" and its Chinese counterpart are sent as mode 0.
        QTest::newRow("on 30") << "ON 30"
                               << "120"
                               << "QZ+RMTE=30,120";
        QTest::newRow("design") << "关闭"
                                << "60"
                                << "QZ+RMTE=0,60";
        QTest::newRow("off") << "OFF"
                             << "60"
                             << "QZ+RMTE=0,60";
        QTest::newRow("plain number") << "60"
                                      << "60"
                                      << "QZ+RMTE=60,60";
        // The mode is kept to one byte: 300 - 256 = 44.
        QTest::newRow("wraps at 256") << "300"
                                      << "60"
                                      << "QZ+RMTE=44,60";
        // Unlike the mode, the time is passed on as typed, so "1.5" is neither rounded nor
        // refused.
        QTest::newRow("time not rounded") << "ON 10"
                                          << "1.5"
                                          << "QZ+RMTE=10,1.5";
        // A mode too large to convert stops the whole command; the valid time is not sent on its
        // own.
        QTest::newRow("too large") << "ON 9e99"
                                   << "60"
                                   << "";
    }
    void remoteModeWrite() {
        QFETCH(QString, mode);
        QFETCH(QString, timeout);
        QFETCH(QString, expected);
        Page page;
        // The boxes are in the reverse order of the command: the mode, sent first, sits in box 3,
        // and the time in box 1.
        page.fields.setText(textDtuSet(3), mode);
        page.fields.setText(textDtuSet(1), timeout);
        page.commands.dtuWrite(3);
        QCOMPARE(page.sentTexts(), expected.isEmpty() ? QStringList() : QStringList{expected});
    }

    void topicIdsAreCutTo36Characters() {
        Page page;
        // Characters and bytes differ here: the 36 characters that remain take two bytes each in
        // GBK, 72 in all, so a cut counted in bytes would give a shorter text and fail.
        const QString id = QStringLiteral("订阅").repeated(20); // 40 characters
        page.fields.setText(textDtuSet(9), id);
        page.fields.setText(textDtuSet(10), id);
        page.commands.dtuWrite(4);
        page.commands.dtuWrite(5);
        QCOMPARE(page.sentTexts(),
                 (QStringList{"QZ+SUBT=" + id.left(36), "QZ+PUBT=" + id.left(36)}));
        QCOMPARE(page.sent.at(0), Gbk::encode("QZ+SUBT=" + id.left(36))); // GBK on the wire
    }

    void readClearsTheRowAndQueries_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("rtuChoice");
        // The controls that the read must empty. A control missing here is expected to keep its
        // value, so a read that clears too much fails as well.
        QTest::addColumn<QStringList>("cleared");
        QTest::addColumn<QString>("query");
        QTest::newRow("baud") << "com" << 0 << 0 << QStringList{comboCom(0)} << "QZ+BAUD=?";
        QTest::newRow("data bits") << "com" << 1 << 0 << QStringList{comboCom(1)} << "QZ+DABT=?";
        QTest::newRow("stop bits") << "com" << 2 << 0 << QStringList{comboCom(2)} << "QZ+STOP=?";
        QTest::newRow("parity") << "com" << 3 << 0 << QStringList{comboCom(3)} << "QZ+CHCK=?";
        QTest::newRow("packet end") << "com" << 4 << 0 << QStringList{textComLpit()} << "QZ+LPIT=?";
        QTest::newRow("server") << "net" << 0 << 0 << QStringList{textNet(0)} << "QZ+DNS=?";
        QTest::newRow("port") << "net" << 1 << 0 << QStringList{textNet(1)} << "QZ+PORT=?";
        QTest::newRow("access") << "net" << 2 << 0 << QStringList{comboNet(2)} << "QZ+SRCD=?";
        QTest::newRow("network") << "net" << 3 << 0 << QStringList{comboNet(3)} << "QZ+WT=?";
        QTest::newRow("apn") << "net" << 4 << 0 << QStringList{textNet(4)} << "QZ+APN=?";
        QTest::newRow("user") << "net" << 5 << 0 << QStringList{textNet(5)} << "QZ+UN=?";
        QTest::newRow("password") << "net" << 6 << 0 << QStringList{textNet(6)} << "QZ+UP=?";
        QTest::newRow("reconnect") << "net" << 7 << 0 << QStringList{textNet(7)} << "QZ+RCTT=?";
        QTest::newRow("heartbeat") << "net" << 8 << 0 << QStringList{textNet(8)} << "QZ+OHRT=?";
        QTest::newRow("dtu number") << "dtu" << 0 << 0 << QStringList{textDtuSet(0)} << "QZ+PHO=?";
        QTest::newRow("sms") << "dtu" << 1 << 0 << QStringList{comboDtuSet(1)} << "QZ+SMSO=?";
        QTest::newRow("address") << "dtu" << 2 << 0 << QStringList{textDtuSet(2)} << "QZ+RTU=?";
        QTest::newRow("di reg") << "dtu" << 2 << 1 << QStringList{textDtuSet(4)} << "QZ+MADR0=?";
        QTest::newRow("ai reg") << "dtu" << 2 << 2 << QStringList{textDtuSet(5)} << "QZ+MADR1=?";
        QTest::newRow("do reg") << "dtu" << 2 << 3 << QStringList{textDtuSet(6)} << "QZ+MADR2=?";
        QTest::newRow("ao reg") << "dtu" << 2 << 4 << QStringList{textDtuSet(7)} << "QZ+MADR3=?";
        QTest::newRow("count") << "dtu" << 2 << 5 << QStringList{textDtuSet(8)} << "QZ+SDEV=?";
        // The one row with two controls: a single query brings back both mode and time, so both
        // boxes are emptied.
        QTest::newRow("remote") << "dtu" << 3 << 0 << QStringList{textDtuSet(1), textDtuSet(3)}
                                << "QZ+RMTE=?";
        QTest::newRow("subscribe") << "dtu" << 4 << 0 << QStringList{textDtuSet(9)} << "QZ+SUBT=?";
        QTest::newRow("publish") << "dtu" << 5 << 0 << QStringList{textDtuSet(10)} << "QZ+PUBT=?";
    }
    void readClearsTheRowAndQueries() {
        QFETCH(QString, frame);
        QFETCH(int, row);
        QFETCH(int, rtuChoice);
        QFETCH(QStringList, cleared);
        QFETCH(QString, query);
        Page page;
        page.fields.setCurrentIndex(comboRtuSet(), rtuChoice);
        // A full copy taken after the RTU choice is set, so that this choice itself must also come
        // through the read unchanged.
        const MapFields before = page.fields;
        page.read(frame, row);
        QCOMPARE(page.sentTexts(), QStringList{query});
        // Exactly the row's own controls changed, and they are empty now.
        for (auto it = before.texts.cbegin(); it != before.texts.cend(); ++it) {
            const QString now = page.fields.text(it.key());
            QCOMPARE(now, cleared.contains(it.key()) ? QString() : it.value());
        }
        for (auto it = before.indexes.cbegin(); it != before.indexes.cend(); ++it) {
            const int now = page.fields.currentIndex(it.key());
            QCOMPARE(now, cleared.contains(it.key()) ? -1 : it.value());
        }
    }

    void readClearsEvenWithThePortClosed() {
        Page page;
        // A sender that returns false plays a closed port. Clearing does not depend on the result
        // of sending, so the fields end up empty even though no answer can follow.
        page.commands.setSender([](const QByteArray &) { return false; });
        page.commands.netRead(4);
        page.commands.comRead(0);
        QCOMPARE(page.fields.text(textNet(4)), QString());
        QCOMPARE(page.fields.currentIndex(comboCom(0)), -1);
    }

    // --- Single-setting replies ---------------------------------------------------------

    void replyLandsInItsField_data() {
        QTest::addColumn<QString>("packet");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value"); // int: list index, string: text
        // The unit may answer with a list number or with the setting in words. Number 9 is the
        // ninth item, index 8; 19200 is beyond the list's numbers and is matched as the rate
        // itself.
        QTest::newRow("baud 9") << reply("BAUD:9") << comboCom(0) << QVariant(8);
        QTest::newRow("baud 0") << reply("BAUD:0") << comboCom(0) << QVariant(0);
        QTest::newRow("baud text") << reply("BAUD:19200") << comboCom(0) << QVariant(5);
        QTest::newRow("baud 1.4") << reply("BAUD:1.4") << comboCom(0) << QVariant(0);
        QTest::newRow("srcd 8") << reply("SRCD:8") << comboNet(2) << QVariant(7);
        QTest::newRow("srcd text") << reply("SRCD:UDP-2890") << comboNet(2) << QVariant(5);
        // Lists treat unknown values differently: access mode falls back to the first item, while
        // network mode, data bits and parity lose their selection (-1). Stop bits go to the first
        // item for anything tried here but 2.
        QTest::newRow("srcd unknown") << reply("SRCD:XYZ") << comboNet(2) << QVariant(0);
        QTest::newRow("wt 0") << reply("WT:0") << comboNet(3) << QVariant(0);
        // The blank after "4G" belongs to the code. Without it the digit decides, and 4 is a
        // different item.
        QTest::newRow("wt 4G") << reply("WT:4G ") << comboNet(3) << QVariant(5);
        QTest::newRow("wt 4") << reply("WT:4") << comboNet(3) << QVariant(4);
        QTest::newRow("wt GPRS") << reply("WT:GPRS") << comboNet(3) << QVariant(2);
        QTest::newRow("wt mNET") << reply("WT:mNET") << comboNet(3) << QVariant(0);
        QTest::newRow("wt unknown") << reply("WT:XYZ") << comboNet(3) << QVariant(-1);
        // The digit in the name selects the box, 4 + digit: MADR2 goes to box 6 and MADR0 to box
        // 4.
        QTest::newRow("madr 2") << reply("MADR2:30001") << textDtuSet(6) << QVariant("30001");
        QTest::newRow("madr short") << reply("MADR0:1") << textDtuSet(4) << QVariant("1");
        // The address is the two characters after "Modbus RTU ", shown as they come and not
        // converted to decimal.
        QTest::newRow("rtu 0A") << reply("RTU:Modbus RTU 0A") << textDtuSet(2) << QVariant("0A");
        QTest::newRow("rtu FE") << reply("RTU:Modbus RTU FE") << textDtuSet(2) << QVariant("FE");
        QTest::newRow("rtu off") << reply("RTU:OFF") << textDtuSet(2) << QVariant("OFF");
        QTest::newRow("sdev") << reply("SDEV:3") << textDtuSet(8) << QVariant("3");
        // Rounded with halves to the even neighbour: 2.5 is shown as 2.
        QTest::newRow("sdev rounded") << reply("SDEV:2.5") << textDtuSet(8) << QVariant("2");
        QTest::newRow("smso yes") << reply("SMSO:YES") << comboDtuSet(1) << QVariant(1);
        QTest::newRow("smso 1") << reply("SMSO:1") << comboDtuSet(1) << QVariant(1);
        QTest::newRow("smso alm") << reply("SMSO:ALM&CTL") << comboDtuSet(1) << QVariant(2);
        QTest::newRow("smso 2") << reply("SMSO:2") << comboDtuSet(1) << QVariant(2);
        QTest::newRow("smso off") << reply("SMSO:OFF") << comboDtuSet(1) << QVariant(0);
        QTest::newRow("smso 0") << reply("SMSO:0") << comboDtuSet(1) << QVariant(0);
        QTest::newRow("pho") << reply("PHO:13800138000") << textDtuSet(0)
                             << QVariant("13800138000");
        QTest::newRow("dns") << reply("DNS:data.example.net") << textNet(0)
                             << QVariant("data.example.net");
        QTest::newRow("port") << reply("PORT:7708") << textNet(1) << QVariant("7708");
        QTest::newRow("apn") << reply("APN:CMIOT") << textNet(4) << QVariant("CMIOT");
        QTest::newRow("un") << reply("UN:card") << textNet(5) << QVariant("card");
        // An empty value is a real answer and is written as such, unlike a reply whose line ends
        // before the separator.
        QTest::newRow("un empty") << reply("UN:") << textNet(5) << QVariant("");
        QTest::newRow("up") << reply("UP:s3cret") << textNet(6) << QVariant("s3cret");
        QTest::newRow("rctt") << reply("RCTT:45") << textNet(7) << QVariant("45");
        QTest::newRow("ohrt") << reply("OHRT:90") << textNet(8) << QVariant("90");
        QTest::newRow("dabt 9") << reply("DABT:9") << comboCom(1) << QVariant(1);
        QTest::newRow("dabt 8") << reply("DABT:8") << comboCom(1) << QVariant(0);
        QTest::newRow("dabt 7") << reply("DABT:7") << comboCom(1) << QVariant(-1);
        QTest::newRow("stop 2") << reply("STOP:2") << comboCom(2) << QVariant(1);
        QTest::newRow("stop 3") << reply("STOP:3") << comboCom(2) << QVariant(0);
        QTest::newRow("chck even") << reply("CHCK:EVEN") << comboCom(3) << QVariant(1);
        QTest::newRow("chck 2") << reply("CHCK:2") << comboCom(3) << QVariant(2);
        QTest::newRow("chck odd") << reply("CHCK:ODD") << comboCom(3) << QVariant(2);
        QTest::newRow("chck none") << reply("CHCK:NONE") << comboCom(3) << QVariant(0);
        QTest::newRow("chck other") << reply("CHCK:MARK") << comboCom(3) << QVariant(-1);
        QTest::newRow("lpit") << reply("LPIT:100") << textComLpit() << QVariant("100");
        QTest::newRow("subt") << reply("SUBT:sub/1") << textDtuSet(9) << QVariant("sub/1");
        QTest::newRow("pubt") << reply("PUBT:pub/1") << textDtuSet(10) << QVariant("pub/1");
        // The reply's two numbers fill two boxes, which the next row checks with the same packet:
        // 60 is shown as "ON 60" and 120 goes to the time box.
        QTest::newRow("rmte 60,120") << reply("RMTE:60,120") << textDtuSet(3) << QVariant("ON 60");
        QTest::newRow("rmte time") << reply("RMTE:60,120") << textDtuSet(1) << QVariant("120");
        // Mode 5 is shown in words, without its number, so the commands have to remember it for a
        // later write.
        QTest::newRow("rmte 5") << reply("RMTE:5,60") << textDtuSet(3) << QVariant("ON 接收");
        QTest::newRow("rmte 0") << reply("RMTE:0,60") << textDtuSet(3) << QVariant("OFF");
        // The mode is reduced to one byte before it is shown: 256 becomes 0 and therefore "OFF".
        // The reply has no comma, which is accepted too.
        QTest::newRow("rmte 256") << reply("RMTE:256") << textDtuSet(3) << QVariant("OFF");
        // "ON " with no number after it is shown with 10.
        QTest::newRow("rmte ON alone") << reply("RMTE:ON ") << textDtuSet(3) << QVariant("ON 10");
        QTest::newRow("rmte ON 30") << reply("RMTE:ON 30,60") << textDtuSet(3) << QVariant("ON 30");
        QTest::newRow("rmte ON 5") << reply("RMTE:ON 5,60") << textDtuSet(3) << QVariant("ON 接收");
        QTest::newRow("rmte OFF") << reply("RMTE:OFF,60") << textDtuSet(3) << QVariant("OFF");
        QTest::newRow("rmte OFF time") << reply("RMTE:OFF,90") << textDtuSet(1) << QVariant("90");
        // Positions count from the reply's own mark, whatever lies before it.
        QTest::newRow("preceded") << "xy" + reply("PHO:123") << textDtuSet(0) << QVariant("123");
        QTest::newRow("preceded, fixed width")
            << "\x01h" + reply("SDEV:12") << textDtuSet(8) << QVariant("12");
        QTest::newRow("preceded, Modbus RTU")
            << "Modbus RTU 33" + reply("RTU:Modbus RTU 0B") << textDtuSet(2) << QVariant("0B");
        // Two replies: the name that comes first in the order wins.
        QTest::newRow("two replies")
            << reply("RTU:OFF") + reply("PHO:123") << textDtuSet(2) << QVariant("OFF");
    }
    void replyLandsInItsField() {
        QFETCH(QString, packet);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        // Bare fields without design values: a control has an entry only once something was
        // written to it.
        MapFields fields;
        SettingsCommands commands(fields);
        QVERIFY(commands.decodeSettingReply(packet));
        // The type of the expected value tells which map to look in. Asking for the entry first
        // matters for empty texts, where a field that was not written would read the same.
        if (value.typeId() == QMetaType::Int) {
            QVERIFY(fields.indexes.contains(field));
            QCOMPARE(fields.currentIndex(field), value.toInt());
        } else {
            QVERIFY(fields.texts.contains(field));
            QCOMPARE(fields.text(field), value.toString());
        }
    }

    void replyThatChangesNothing_data() {
        QTest::addColumn<QString>("packet");
        QTest::addColumn<bool>("goesOn"); // false: the packet ends (no binary scan)
        // Only digits 0 to 3 have a register box, so 7 is passed over without an error.
        QTest::newRow("madr digit 7") << reply("MADR7:30001") << true;
        QTest::newRow("rtu neither") << reply("RTU:ON ") << true;
        QTest::newRow("smso other") << reply("SMSO:MAYBE") << true;
        QTest::newRow("unknown name") << reply("FOO:1") << true;
        QTest::newRow("no name") << QStringLiteral("QZ_") + kOk << true;
        // Cut short (the line ends before the value, or the value runs past the end):
        // nothing written, and the packet still goes on to the binary scan.
        QTest::newRow("madr cut") << reply("MADR1") << true;
        QTest::newRow("madr no digit") << QStringLiteral("QZ_MADR") << true;
        QTest::newRow("madr empty") << reply("MADR") << true;
        QTest::newRow("pho cut") << reply("PHO") << true;
        QTest::newRow("wt cut") << reply("WT") << true;
        QTest::newRow("sdev cut") << reply("SDEV") << true;
        QTest::newRow("rmte cut") << reply("RMTE") << true;
        QTest::newRow("rtu address cut") << reply("RTU:Modbus RTU") << true;
        // One character stands where the address needs two, and the text ends there; reading on
        // would go past its end.
        QTest::newRow("rtu address past end") << QStringLiteral("QZ_RTU:Modbus RTU 0") << true;
        // A value that holds a control character (frame bytes) leaves its field.
        QTest::newRow("ohrt with frame bytes")
            << QStringLiteral("QZ_OHRT:6\x01h\x02") + kOk << true;
        QTest::newRow("sdev with frame bytes") << QStringLiteral("QZ_SDEV:\x02\x0A1") + kOk << true;
        // Too large to convert.
        QTest::newRow("madr huge") << reply("MADR0:9e999") << false;
        QTest::newRow("sdev huge") << reply("SDEV:9e9") << false;
        QTest::newRow("rmte huge mode") << reply("RMTE:ON 9e99,60") << false;
        // The mode 60 is valid, yet it is not written either: both parts must convert before one
        // of them reaches its box.
        QTest::newRow("rmte huge time") << reply("RMTE:60,1e999") << false;
    }
    void replyThatChangesNothing() {
        QFETCH(QString, packet);
        QFETCH(bool, goesOn);
        MapFields fields;
        SettingsCommands commands(fields);
        QCOMPARE(commands.decodeSettingReply(packet), goesOn);
        // Counts writes instead of comparing values, so storing an equal or empty text would also
        // be noticed.
        QCOMPARE(fields.writes, 0);
    }

    void rtuAddressAboveRangeShowsOffAndEndsThePacket() {
        MapFields fields;
        SettingsCommands commands(fields);
        // The one refusal in these tests that still writes: FF is 255, one above the highest
        // accepted address FE, so the box shows "OFF" and the false result ends the packet.
        QVERIFY(!commands.decodeSettingReply(reply("RTU:Modbus RTU FF")));
        QCOMPARE(fields.text(textDtuSet(2)), QStringLiteral("OFF"));
    }

    // --- Remote-control mode remembered from a reply -------------------------------------

    void receiveOnlyModeIsWrittenBackAsTheUnitsNumber() {
        Page page;
        // The box now shows words without a number, so the 5 in the command below can come only
        // from what the decoder remembered. The time is taken from its box as usual.
        QVERIFY(page.commands.decodeSettingReply(reply("RMTE:5,90")));
        QCOMPARE(page.fields.text(textDtuSet(3)), QStringLiteral("ON 接收"));
        page.commands.dtuWrite(3);
        QCOMPARE(page.sentTexts(), QStringList{"QZ+RMTE=5,90"});

        // A later reply with a plain mode replaces it.
        page.sent.clear();
        // This reply has a mode but no time, so the time box keeps the 90 of the earlier reply and
        // the command becomes 7,90.
        QVERIFY(page.commands.decodeSettingReply(reply("RMTE:ON 7")));
        page.commands.dtuWrite(3);
        QCOMPARE(page.sentTexts(), QStringList{"QZ+RMTE=7,90"});
    }

    void receiveOnlyModeWithoutNumberIsRefused_data() {
        // Names the way in which the page comes to show receive-only mode with no number behind
        // it. In the first row the number was not there to begin with; in the others it was known
        // and then dropped.
        QTest::addColumn<QString>("how");
        QTest::newRow("reply held no number") << "reply";
        QTest::newRow("user edited") << "edited";
        QTest::newRow("read again") << "read";
        QTest::newRow("information text") << "list";
    }
    void receiveOnlyModeWithoutNumberIsRefused() {
        QFETCH(QString, how);
        // Has to exist before the write at the end, which answers with a message box in place of a
        // command.
        MsgRecorder boxes;
        Page page;
        if (how == QLatin1String("reply")) {
            // "x" is not a number, so the box shows receive-only mode but nothing is remembered
            // that could be sent.
            QVERIFY(page.commands.decodeSettingReply(reply("RMTE:ON x,60")));
        } else {
            // First makes the commands remember 5; each branch below must then make them forget
            // it, or the write would send 5,60.
            QVERIFY(page.commands.decodeSettingReply(reply("RMTE:5,60")));
            if (how == QLatin1String("edited"))
                page.commands.remoteModeEdited();
            else if (how == QLatin1String("read"))
                page.commands.dtuRead(3);
            else
                page.commands.parseListReply(QStringLiteral("QZ_LIST\r\n"));
            // Both boxes are filled again by hand, since reading the row empties them. This brings
            // back the wording alone, and the text must not be enough to revive the old number.
            page.fields.setText(textDtuSet(3), QStringLiteral("ON 接收"));
            page.fields.setText(textDtuSet(1), QStringLiteral("60"));
        }
        QCOMPARE(page.fields.text(textDtuSet(3)), QStringLiteral("ON 接收"));
        // Removes the query that the "read" case has sent; otherwise the check for an empty list
        // would fail there.
        page.sent.clear();
        page.commands.dtuWrite(3);
        // Sending a guessed mode would change how the unit behaves, so the command is withheld and
        // the user gets one message.
        QVERIFY(page.sent.isEmpty());
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown.at(0).title, QStringLiteral("提示"));
    }

    void infoRequestClearsItsFieldsAndSendsList() {
        Page page;
        // Kept for the fields that must survive: the list request clears only what its answer can
        // fill in again.
        const MapFields before = page.fields;
        page.commands.requestInfoText();
        QCOMPARE(page.sentTexts(), QStringList{"QZ+LIST"});
        // The four lists of the serial frame lose their selection; its fifth row is a text box and
        // is checked further down.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(page.fields.currentIndex(comboCom(i)), -1);
        for (const QString &list : {comboNet(2), comboNet(3), comboDtuSet(1)})
            QCOMPARE(page.fields.currentIndex(list), -1);
        for (const QString &box : {textComLpit(), textNet(0), textNet(1), textNet(4), textNet(5),
                                   textNet(6), textNet(7), textNet(8), textDtuSet(0), textDtuSet(1),
                                   textDtuSet(2), textDtuSet(3), textDtuSet(9), textDtuSet(10)})
            QCOMPARE(page.fields.text(box), QString());
        // Register addresses and the device count stay; so does the RTU choice.
        for (int i = 4; i <= 8; ++i)
            QCOMPARE(page.fields.text(textDtuSet(i)), before.text(textDtuSet(i)));
        QCOMPARE(page.fields.currentIndex(comboRtuSet()), before.currentIndex(comboRtuSet()));
    }

    // List choice (BAUD, SRCD): a number within the list picks item number - 1, made whole
    // by rounding, halves to the even neighbour; not cut to its whole part.
    void listChoiceRoundsTheNumber_data() {
        QTest::addColumn<QString>("packet");
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("index");
        // One is subtracted before rounding, and the order matters for halves: 2.5 - 1 = 1.5 goes
        // to index 2, whereas rounding 2.5 first would give 2 and then index 1.
        QTest::newRow("baud 1.6") << reply("BAUD:1.6") << comboCom(0) << 1;
        QTest::newRow("baud 2.5, half to even") << reply("BAUD:2.5") << comboCom(0) << 2;
        QTest::newRow("srcd 3.7") << reply("SRCD:3.7") << comboNet(2) << 3;
        // 1.5 - 1 = 0.5, and the even neighbour of that half is 0, the first item.
        QTest::newRow("srcd 1.5, half to even") << reply("SRCD:1.5") << comboNet(2) << 0;
    }
    void listChoiceRoundsTheNumber() {
        QFETCH(QString, packet);
        QFETCH(QString, list);
        QFETCH(int, index);
        MapFields fields;
        SettingsCommands commands(fields);
        QVERIFY(commands.decodeSettingReply(packet));
        QCOMPARE(fields.currentIndex(list), index);
    }

    void netModeCodes_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("index");
        // A mode can be given as a three-character code or as a digit in first place; what follows
        // the digit is ignored, as "1xx" shows.
        QTest::newRow("SMS") << "SMS" << 1;
        QTest::newRow("1") << "1xx" << 1;
        QTest::newRow("GPR") << "GPR" << 2;
        QTest::newRow("TDS") << "TDS" << 3;
        QTest::newRow("3") << "3" << 3;
        // The full code with its blank is compared before the digit, so this gives 5 and not 4. A
        // plain "5" leads to the same item.
        QTest::newRow("4G") << "4G " << 5;
        QTest::newRow("5") << "5" << 5;
        QTest::newRow("CDM") << "CDM" << 6;
        QTest::newRow("6") << "6" << 6;
        QTest::newRow("COM") << "COM" << 7;
        QTest::newRow("7") << "7" << 7;
        // Codes that have no item of their own but are known select the first item, the same as
        // "0". Unknown codes clear the selection.
        QTest::newRow("WIF") << "WIF" << 0;
        QTest::newRow("mNE") << "mNE" << 0;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("WCD") << "WCD" << 4;
        QTest::newRow("4 alone") << "4GX" << 4; // not "4G ", so the digit decides
        // Codes are compared with their case: "GPR" selects item 2, but "gpr" is unknown.
        QTest::newRow("lower case") << "gpr" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void netModeCodes() {
        QFETCH(QString, code);
        QFETCH(int, index);
        MapFields fields;
        // Starts from a selection in the middle, so that an index of 0 or -1 afterwards must have
        // been set by the call and is not a leftover.
        fields.setCurrentIndex(comboNet(3), 3);
        NetModeToCombo(code, fields);
        QCOMPARE(fields.currentIndex(comboNet(3)), index);
    }
};

// Runs without a display, which works because the fields are maps and the message boxes go to a
// recorder.
QTEST_GUILESS_MAIN(TestTextCommands)
#include "tst_textcommands.moc"
