/*
 * Runs the settings commands end to end against a simulated unit. A command leaves through the
 * serial link as text; the unit's answer comes back as a packet, which the dispatcher hands to the
 * decoder, and the decoder writes an in-memory set of fields. Both directions need the event loop,
 * so the tests wait for a request, a packet or a field value before they compare. A scripted reply
 * has to be set before the command that asks for it.
 */
#include "common/gbk.h"
#include "link/linkstate.h"
#include "mapfields.h"
#include "protocol/dispatcher.h"
#include "protocol/settingdesign.h"
#include "protocol/textcommands.h"
#include "simlink.h"
#include "reference.h"
#include "simunit.h"

#include <QSignalSpy>
#include <QTest>

using namespace SettingNames;

namespace {

// Upper limit for a wait, not a delay: a wait returns as soon as its condition holds.
constexpr int kWaitMs = kLoadCeilingMs;

// The settings commands wired to a simulated unit the way the main window wires them:
// commands go out through the serial link, packets come back through the dispatcher.
struct Rig {
    // Declared first and so destroyed last: the sender and the packet connection below both use
    // this link.
    SimLink sim;
    LinkState state;
    Dispatcher dispatcher{&state};
    MapFields fields;
    SettingsCommands commands{fields};
    int phoneReads = 0;
    int frames = 0;

    // Design values and start selections go in before the hooks are set, so a test begins with a
    // filled page, for example baud index 3.
    Rig() {
        ApplySettingDesignValues(fields);
        ApplySettingStartSelections(fields);
        commands.setSender([this](const QByteArray &b) { return sim.link.sendText(b); });
        DispatchHooks &h = dispatcher.hooks();
        h.decodeSettingReply = [this](const QString &t) { return commands.decodeSettingReply(t); };
        h.parseListReply = [this](const QString &t) { return commands.parseListReply(t); };
        h.readPhoneTabAfterList = [this] { ++phoneReads; };
        h.frame = [this](const QByteArray &, int) { ++frames; };
        QObject::connect(&sim.link, &SerialLink::packetReceived, &dispatcher,
                         &Dispatcher::DispatchReceived);
    }
};

} // namespace

class TestSettingsLink : public QObject {
    Q_OBJECT
private slots:
    void writesGoOutExactlyAsTheirCommands() {
        Rig rig;
        QVERIFY(rig.sim.open());
        // Item 3 of the RTU list makes row 2 of the DTU frame write the register command QZ+MADR2.
        rig.fields.setCurrentIndex(comboRtuSet(), 3);
        rig.commands.comWrite(0);
        QVERIFY(rig.sim.unit.waitForRequests(1, kWaitMs));
        rig.commands.dtuWrite(2);
        QVERIFY(rig.sim.unit.waitForRequests(2, kWaitMs));
        rig.commands.dtuWrite(3);
        QVERIFY(rig.sim.unit.waitForRequests(3, kWaitMs));
        QCOMPARE(rig.sim.unit.requests(),
                 (QList<QByteArray>{"QZ+BAUD=4", "QZ+MADR2=1", "QZ+RMTE=0,60"}));
        // The raw bytes run together without a separator, which shows that no line end is sent
        // with a command.
        QCOMPARE(rig.sim.unit.received(), QByteArray("QZ+BAUD=4QZ+MADR2=1QZ+RMTE=0,60"));
    }

    void closedPortSendsAndShowsNothing() {
        Rig rig; // never opened
        QSignalSpy dialog(&rig.sim.link, &SerialLink::connectDialogRequested);
        rig.commands.comWrite(0);
        rig.commands.netRead(4); // still clears its box
        rig.commands.requestInfoText();
        QCOMPARE(dialog.count(), 0);
        QCOMPARE(rig.fields.text(textNet(4)), QString());
        // Gives stray bytes time to arrive; an immediate check would pass even if something had
        // been sent.
        QVERIFY(passTime(50));
        QVERIFY(rig.sim.unit.received().isEmpty());
    }

    void queryAnswerLandsInItsField() {
        Rig rig;
        rig.sim.unit.setTextReply("QZ+BAUD=?", "QZ_BAUD:9\r\nOK\r\n");
        rig.sim.unit.setTextReply("QZ+UP=?", "QZ_UP:pa\xc3\xdc\r\nOK\r\n"); // GBK "pa密"
        QVERIFY(rig.sim.open());
        rig.commands.comRead(0);
        // The read empties the list at once, before the event loop can deliver the answer, so the
        // index 8 awaited next must come from the reply: number 9 is the ninth item.
        QCOMPARE(rig.fields.currentIndex(comboCom(0)), -1);
        QTRY_COMPARE_WITH_TIMEOUT(rig.fields.currentIndex(comboCom(0)), 8, kWaitMs);
        rig.commands.netRead(6);
        QTRY_COMPARE_WITH_TIMEOUT(rig.fields.text(textNet(6)), QStringLiteral("pa密"), kWaitMs);
    }

    void replyWithoutOkChangesNothing() {
        Rig rig;
        QVERIFY(rig.sim.open());
        QSignalSpy packets(&rig.sim.link, &SerialLink::packetReceived);
        // Taken after the set-up, which itself fills fields, so that a later write shows even if
        // it stores the value already there.
        const int writesBefore = rig.fields.writes;
        rig.sim.unit.send("QZ_BAUD:9\r\n");
        QVERIFY(packets.wait(kWaitMs));
        QCOMPARE(rig.fields.writes, writesBefore);
        QCOMPARE(rig.fields.currentIndex(comboCom(0)), 3);
    }

    // A reply that shares its packet with frames (a channel read still being resent) is
    // read from its own "QZ_" mark, and the frames of the packet are all handed on.
    void replySharingAPacketIsReadFromItsOwnStart_data() {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("frames");
        QByteArray diFrames;
        for (int i = 0; i < 4; ++i) {
            // The four records have equal length, so the frames do too, and a quarter of the
            // joined bytes is exactly the first frame.
            QByteArray record(126, '\0');
            record[0] = char(0x90 + i); // bytes that are no text
            record[125] = char(0xB7);
            diFrames += SimUnit::recordReply(0x0A, 2, std::uint8_t(i), record);
        }
        QTest::newRow("four DI frames, then the heartbeat") << diFrames + "QZ_OHRT=60\r\nOK\r\n"
                                                            << textNet(8) << "60" << 4;
        // The line ends right after the name, so there is no value to read and the field must keep
        // what it held; the frame behind it still counts.
        QTest::newRow("a fixed-width reply cut short, then a frame")
            << "QZ_SDEV\r\nOK\r\n" + diFrames.left(diFrames.size() / 4) << textDtuSet(8) << "7"
            << 1;
    }
    void replySharingAPacketIsReadFromItsOwnStart() {
        QFETCH(QByteArray, packet);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, frames);
        Rig rig;
        // A known value for the cut-short row: it would be lost if the decoder wrote an empty or
        // foreign text.
        rig.fields.setText(textDtuSet(8), "7");
        QVERIFY(rig.sim.open());
        QSignalSpy packets(&rig.sim.link, &SerialLink::packetReceived);
        rig.sim.unit.send(packet);
        QVERIFY(packets.wait(kWaitMs));
        // The case holds only if the reply and its frames arrived together in a single packet.
        QCOMPARE(packets.count(), 1);
        QCOMPARE(rig.fields.text(field), value);
        QCOMPARE(rig.frames, frames);
    }

    void informationTextFillsThePageThenReadsThePhoneTable() {
        Rig rig;
        // Some lines are indented and the last has trailing blanks; neither may reach the fields.
        // The last line fills two boxes, split at the comma: "ON 20" is the mode and "90" the
        // time.
        const QString text = QStringLiteral("QZ_LIST\r\n串口波特率:57600\r\n    串口数据位:8\r\n"
                                            "主服务器:srv.example.org\r\n    备用服务器:x\r\n"
                                            "密码:abc\r\n遥控模式:ON 20,90  \r\n");
        rig.sim.unit.setTextReply("QZ+LIST", Gbk::encode(text));
        QVERIFY(rig.sim.open());
        QSignalSpy unlocked(&rig.commands, &SettingsCommands::infoTextParsed);
        rig.commands.requestInfoText();
        // The phone table is read after the list has been handled, so once this count is 1 the
        // fields below can be compared without further waiting.
        QTRY_COMPARE_WITH_TIMEOUT(rig.phoneReads, 1, kWaitMs);
        QCOMPARE(unlocked.count(), 1);
        QCOMPARE(rig.fields.currentIndex(comboCom(0)), 7);
        QCOMPARE(rig.fields.currentIndex(comboCom(1)), 0);
        // The backup server line also contains the words of the main server's label, yet its "x"
        // must not end up here.
        QCOMPARE(rig.fields.text(textNet(0)), QStringLiteral("srv.example.org"));
        QCOMPARE(rig.fields.text(textNet(6)), QStringLiteral("abc"));
        QCOMPARE(rig.fields.text(textDtuSet(3)), QStringLiteral("ON 20"));
        QCOMPARE(rig.fields.text(textDtuSet(1)), QStringLiteral("90"));
        // Cleared by the request and not in the text: stays cleared.
        QCOMPARE(rig.fields.currentIndex(comboNet(2)), -1);
        QCOMPARE(rig.fields.text(textNet(4)), QString());
    }
};

// Needs no display: the fields are plain maps, and the core application supplies the event loop
// that the waits rely on.
QTEST_GUILESS_MAIN(TestSettingsLink)
#include "tst_settingslink.moc"
