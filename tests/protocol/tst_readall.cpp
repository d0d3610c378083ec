/*
 * Drives ReadAll through hand-built reply frames and checks what it does with them: the next
 * request on the fake port, the grid rows, the progress state and the hooks it calls. A frame fed
 * to ReplyHandler reaches ReadAll, which stores the data and either asks for the next item through
 * RecordRequests or ends the step. Reading runs from the settings through the devices to the
 * channel tables; writing runs from the settings acknowledgement through the device rows.
 * Time-outs are simulated by calling the handler directly, so no test waits for a timer. The last
 * test adds a real ChannelTransfer and plays the unit's side until the chain ends.
 */
#include "protocol/readall.h"

#include "common/gridmodel.h"
#include "link/linkstate.h"
#include "protocol/channelcodec.h"
#include "protocol/channeltransfer.h"
#include "protocol/acqsettings.h"
#include "protocol/digitallabels.h"
#include "protocol/replyhandler.h"
#include "protocol/requests.h"

#include "fakeframeport.h"

#include <QTest>
#include <QTimer>

namespace {

// fromHex skips characters that are not hex digits, so a row may put spaces between groups of
// bytes.
QByteArray hex(const char *h) {
    return QByteArray::fromHex(h);
}

// A 104-byte device record whose devChNum field tells the devices apart.
QByteArray device(int channels) {
    QByteArray r(DevRecord::kSize, '\0');
    r[DevRecord::devChNum] = char(channels);
    return r;
}

// Four 16-bit counts in the order DI, AI, DO, AO, low byte first, unlike the high-first n of a
// record. 16 becomes 10 00, and -1 becomes FF FF, which lets a row send negative counts.
QByteArray counts(int di, int ai, int dout, int ao) {
    QByteArray b;
    for (int c : {di, ai, dout, ao}) {
        b.append(char(c & 0xFF));
        b.append(char((c >> 8) & 0xFF));
    }
    return b;
}

// Read reply 0x0A or acknowledgement 0x0B: sub, index, n (high first), bytes.
QByteArray record(std::uint8_t code, std::uint8_t sub, int index, const QByteArray &bytes,
                  int n = -1) {
    // Without an explicit n the header tells the true size. Passing n builds a header that
    // disagrees with the data, for example n = 12 over 13 bytes, to test the length checks.
    if (n < 0)
        n = int(bytes.size());
    QByteArray p;
    p.append(char(sub));
    p.append(char(index));
    p.append(char(n >> 8));
    p.append(char(n & 0xFF));
    p.append(bytes);
    return testFrame(code, p);
}

// Request for one device slot: a length of 0002 covers the sub code 06 and the slot byte, and the
// check bytes follow.
QByteArray exDevRead(int slot) {
    return withCrc(QByteArray::fromHex("688A000206") + QByteArray(1, char(slot)));
}

// Members are constructed in the order of declaration, and later ones take pointers to earlier
// ones: req needs port, state, tables and acq, and all needs req and replies. Keep that order when
// adding a member.
struct Fixture {
    FakeFramePort port;
    LinkState state;
    Tables tables;
    AcqSettingsModel acq;
    DigitalLabels labels;
    QTimer timer7, timer13;
    RecordRequests req{port.transport(), &state, &tables, &acq};
    // An alias of the time-out timer owned by req, not a timer of its own, so a test sees the very
    // timer that a request starts.
    QTimer &timer4 = *req.deviceReplyTimeout();
    ReplyHandler replies{&tables, &labels, &timer7, &timer13};
    ReadAll all{&state, &tables, &acq, &req, &replies};

    // These two flags stand for the read and write toggles. A test sets one to pretend that the
    // toggle is running, and the stop hooks clear it again, so code that asks first does not stop
    // it twice.
    bool readRunning = false, writeRunning = false;
    int readStops = 0, writeStops = 0, pagesEnabled = 0;
    QList<int> moduleTypes;
    QList<ChannelKind> started;
    QStringList notices, halts;

    Fixture() {
        ReadAllHooks &h = all.hooks;
        h.devReadRunning = [this] { return readRunning; };
        h.stopDevRead = [this](bool) {
            ++readStops;
            readRunning = false;
        };
        h.devWriteRunning = [this] { return writeRunning; };
        h.stopDevWrite = [this] {
            ++writeStops;
            writeRunning = false;
        };
        h.enablePages = [this] { ++pagesEnabled; };
        h.applyModuleType = [this](int t) { moduleTypes << t; };
        h.startChannelRead = [this](ChannelKind k) { started << k; };
        h.notice = [this](const QString &t) { notices << t; };
        h.readAllHalted = [this](const QString &t) { halts << t; };
        // The record of a row carries the row number as its channel number, so a sent frame shows
        // which row it was taken from.
        req.devRecordOfRow = [](int row) { return std::optional<QByteArray>(device(row)); };
        req.deviceWriteRunning = [this] { return writeRunning; };
        // Shares its counter with the stopDevWrite hook above: a write may be ended through either
        // path, and writeStops == 1 shows that just one of them ran, once.
        req.stopDeviceWrite = [this] {
            ++writeStops;
            writeRunning = false;
        };
    }

    // The length is passed beside the buffer and is that of the original frame, whatever handOver
    // returns.
    void feed(const QByteArray &frame) {
        replies.ReadBack_data_proc(handOver(frame), int(frame.size()));
    }
    // Rows count from 1 because row 0 is there even in an empty table. Row r belongs to device
    // slot r - 1, so n rows make rows() equal to n + 1.
    void addDeviceRows(int n) {
        for (int r = 1; r <= n; ++r)
            Grid2x_Update(*tables.device, r, device(r), {});
    }
};

} // namespace

class TestReadAll : public QObject {
    Q_OBJECT
private slots:
    void settingsReplyShowsFieldsAndAsksForDevice0_data() {
        QTest::addColumn<QByteArray>("rec");
        QTest::addColumn<int>("moduleType");
        QTest::addColumn<bool>("history");
        QTest::addColumn<bool>("autoAcquire");
        QTest::addColumn<QStringList>("texts"); // period, time-out, resend, upload, save
        // Byte by byte: 03 devices, flags 02 (module type 2), period 05, time-out 0A = 10, resend
        // 03, one byte not checked here, upload time 00FA = 250 high byte first, save 03.
        QTest::newRow("analog module") << hex("0302050A030000FA03000000") << 2 << false << true
                                       << QStringList{"5", "10", "3", "250", "3"};
        // Flags 81 split into the history bit 80 and module type 1. The save byte FF is shown as
        // 0.
        QTest::newRow("history, digital") << hex("0081010502000001FFFFFFFF") << 1 << true << true
                                          << QStringList{"1", "5", "2", "1", "0"};
        // A period of 0 goes with automatic acquisition being off, resend 0C = 12 is cut to 10,
        // and FDE8 = 65000 shows that the upload time is read as unsigned.
        QTest::newRow("passive, resend clamped")
            << hex("00050014 0C00FDE8 02000000") << 5 << false << false
            << QStringList{"0", "20", "10", "65000", "2"};
        // The record stops after the upload time, so the save field has no byte to come from and
        // shows 0.
        QTest::newRow("8 bytes") << hex("0100010503000010") << 0 << false << true
                                 << QStringList{"1", "5", "3", "16", "0"};
    }
    void settingsReplyShowsFieldsAndAsksForDevice0() {
        QFETCH(QByteArray, rec);
        QFETCH(int, moduleType);
        QFETCH(bool, history);
        QFETCH(bool, autoAcquire);
        QFETCH(QStringList, texts);
        Fixture f;
        f.feed(record(0x0A, 7, 0, rec));
        using F = AcqSettingsModel;
        const QStringList shown{f.acq.text(F::TxtPeriod), f.acq.text(F::TxtTimeOut),
                                f.acq.text(F::TextReSend), f.acq.text(F::TxtUpLoadTime),
                                f.acq.text(F::TextSaveRec)};
        QCOMPARE(shown, texts);
        QCOMPARE(f.acq.history(), history);
        QCOMPARE(f.acq.autoAcquire(), autoAcquire);
        QCOMPARE(f.replies.modFlags(), std::uint8_t(rec[1]));
        QCOMPARE(f.moduleTypes, QList<int>{moduleType});
        QCOMPARE(f.all.devCount(), int(rec[0]));
        // The total comes from the device count in byte 0. Two rows have a count of 0, yet device
        // 0 is still asked for below: the list is ended by the device replies, not by this count.
        QCOMPARE(f.state.progressTotal(), int(rec[0]));
        QCOMPARE(f.state.progressPos(), 1);
        QCOMPARE(f.state.progressText(), QStringLiteral("扩展模块参数"));
        QCOMPARE(f.port.sent, QList<QByteArray>{exDevRead(0)});
        // The request for device 0 must leave its time-out running, or a silent unit would stall
        // the sequence.
        QVERIFY(f.timer4.isActive());
    }

    void settingsReplyOfBadLengthIsIgnored_data() {
        QTest::addColumn<QByteArray>("frame");
        // Header and data agree here, but 7 bytes are one fewer than the shortest record accepted
        // above.
        QTest::newRow("n = 7") << record(0x0A, 7, 0, hex("01020304050607"));
        QTest::newRow("longer than n + 10")
            << record(0x0A, 7, 0, hex("0302050A030000FA0300000000"), 12);
    }
    void settingsReplyOfBadLengthIsIgnored() {
        QFETCH(QByteArray, frame);
        Fixture f;
        // A marker value: if the handler touched the model before checking the length, this text
        // would be gone.
        f.acq.setText(AcqSettingsModel::TxtPeriod, "7");
        f.feed(frame);
        QCOMPARE(f.acq.text(AcqSettingsModel::TxtPeriod), QStringLiteral("7"));
        QVERIFY(f.port.sent.isEmpty());
        QVERIFY(f.moduleTypes.isEmpty());
    }

    // The text after the first "][" is replaced by the module name, provided that the pair starts
    // at the 14th character or later. A caption without such a pair stays as it is.
    void captionTakesTheModuleSuffix_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        const QString connected = "Ovra 参数设置V1.0 [COM1,9600bps][正在初始化...]";
        QTest::newRow("analog") << connected << 2
                                << "Ovra 参数设置V1.0 [COM1,9600bps][模拟量8入2出]";
        QTest::newRow("digital") << "Ovra 参数设置V1.0 [COM3,9600bps][打开串口]" << 1
                                 << "Ovra 参数设置V1.0 [COM3,9600bps][开关量8入4出]";
        QTest::newRow("other") << connected << 0 << "Ovra 参数设置V1.0 [COM1,9600bps][DTU扩展模块]";
        QTest::newRow("design caption") << "Ovra 参数设置V1.3" << 2 << "Ovra 参数设置V1.3";
        QTest::newRow("pair before the 14th character")
            << "a][b cdefghijklmn" << 1 << "a][b cdefghijklmn";
        // The letters a to m fill 13 places, so the bracket is the 14th character and the lowest
        // position that counts. In the row before it is the 2nd.
        QTest::newRow("pair at the 14th character")
            << "abcdefghijklm][x" << 1 << "abcdefghijklm][开关量8入4出]";
    }
    void captionTakesTheModuleSuffix() {
        QFETCH(QString, caption);
        QFETCH(int, type);
        QFETCH(QString, expected);
        QCOMPARE(ReadAll::captionWithModule(caption, type), expected);
    }

    // A reply with a device holds the 104-byte record and then 8 bytes of counts. One with the
    // counts alone means that there is no such device, and ends the list.
    void threeDevicesFillRowsAndEndTheList() {
        Fixture f;
        f.readRunning = true;
        for (int i = 0; i < 3; ++i)
            f.feed(record(0x0A, 6, i, device(10 + i) + counts(1, 2, 3, i)));
        QCOMPARE(f.tables.device->rows(), 4);
        QCOMPARE(f.readStops, 0);
        // The unit has no fourth device. No row is added, no further request goes out, and the
        // counts of this reply replace those stored before.
        f.feed(record(0x0A, 6, 3, counts(0, 8, 4, 2)));
        QCOMPARE(f.tables.device->rows(), 4);
        for (int r = 1; r <= 3; ++r) {
            QCOMPARE(f.tables.device->text(r, DeviceTable::ColDevNo), QString("DEV%1").arg(r - 1));
            // The record in row r came from index r - 1, which was built with 10 + (r - 1) = 9 + r
            // channels.
            QCOMPARE(f.tables.device->text(r, DeviceTable::ColDevChNum), QString::number(9 + r));
            QCOMPARE(f.all.devRec(r), device(9 + r));
        }
        QCOMPARE(f.all.chCount(), (ChCounts{0, 8, 4, 2}));
        QCOMPARE(f.port.sent, (QList<QByteArray>{exDevRead(1), exDevRead(2), exDevRead(3)}));
        QCOMPARE(f.state.progressPos(), 4);
        QCOMPARE(f.readStops, 1);
        QCOMPARE(f.pagesEnabled, 1);
        QVERIFY(f.started.isEmpty()); // outside the read-all sequence
    }

    void countsOfTheLastDeviceReplyChooseTheFirstKind_data() {
        QTest::addColumn<QByteArray>("lastReply");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        // The expected progress total depends on the kind: 256 for the digital kinds DI and DO, 64
        // for the analog kinds AI and AO.
        QTest::newRow("DI") << counts(16, 8, 4, 2) << int(KindDI) << 256 << "开关量输入";
        // The chain runs DI, DO, AI, AO: starting at AI would never read the DO table.
        QTest::newRow("DO before AI") << counts(0, 8, 4, 2) << int(KindDO) << 256 << "开关量输出";
        QTest::newRow("AI") << counts(0, 8, 0, 2) << int(KindAI) << 64 << "模拟量输入";
        // The DI count goes out as FF FF. Taken as signed it is -1 and DI is skipped; taken as
        // unsigned it would be 65535 and DI would be chosen.
        QTest::newRow("DO") << counts(-1, 0, 4, 2) << int(KindDO) << 256 << "开关量输出";
        QTest::newRow("none: AO") << counts(0, 0, 0, 0) << int(KindAO) << 64 << "模拟量输出";
        // 0x8000 is the lowest signed 16-bit value, so DO counts as having no channels, and AO is
        // the fallback even with a count of 0.
        QTest::newRow("negative: AO")
            << counts(-5, -1, 0x8000, 0) << int(KindAO) << 64 << "模拟量输出";
    }
    void countsOfTheLastDeviceReplyChooseTheFirstKind() {
        QFETCH(QByteArray, lastReply);
        QFETCH(int, kind);
        QFETCH(int, total);
        QFETCH(QString, text);
        Fixture f;
        f.state.setReadAllMode(1);
        // This reply has a device and non-zero counts for every kind. It must not start a channel
        // read, because more devices may follow.
        f.feed(record(0x0A, 6, 0, device(1) + counts(9, 9, 9, 9)));
        QVERIFY(f.started.isEmpty());
        f.feed(record(0x0A, 6, 1, lastReply));
        QCOMPARE(f.started, QList<ChannelKind>{ChannelKind(kind)});
        QCOMPARE(f.state.progressTotal(), total);
        QCOMPARE(f.state.progressPos(), 0);
        QCOMPARE(f.state.progressText(), text);
        QCOMPARE(f.pagesEnabled, 1);
        QVERIFY(!f.timer4.isActive()); // the device step's time-out cannot halt the channels
    }

    // A reply shorter than the 8 count bytes, or for a slot past the sixteenth, ends the list.
    // Other lengths that fit no known layout are dropped, and the step goes on waiting.
    void deviceReplyEndsOrIsIgnored_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("ends");
        QTest::newRow("n = 0") << record(0x0A, 6, 2, {}) << true;
        QTest::newRow("n = 7") << record(0x0A, 6, 2, hex("01020304050607")) << true;
        // Slots run from 0 to 15. Even a complete record for slot 16 must not become a row; it
        // only ends the list.
        QTest::newRow("slot 16 with a device")
            << record(0x0A, 6, 16, device(1) + counts(1, 0, 0, 0)) << true;
        QTest::newRow("n = 50") << record(0x0A, 6, 2, QByteArray(50, '\1')) << false;
        // n = 8 alone would be a valid end of the list, but the frame carries 9 bytes, so it is
        // ignored as a whole.
        QTest::newRow("longer than n + 10")
            << record(0x0A, 6, 2, counts(1, 0, 0, 0) + "x", 8) << false;
    }
    void deviceReplyEndsOrIsIgnored() {
        QFETCH(QByteArray, frame);
        QFETCH(bool, ends);
        Fixture f;
        f.readRunning = true;
        // With the read-all mode set, the end of the device list also starts a channel read, which
        // makes the started list a second sign of the end.
        f.state.setReadAllMode(1);
        f.feed(frame);
        QCOMPARE(f.readStops, ends ? 1 : 0);
        QCOMPARE(f.started.size(), ends ? 1 : 0);
        QCOMPARE(f.pagesEnabled, ends ? 1 : 0);
        QVERIFY(f.port.sent.isEmpty());
        QCOMPARE(f.tables.device->rows(), 1);
    }

    void deviceWithoutCountsIsShownAndTheListGoesOn() {
        Fixture f;
        f.feed(record(0x0A, 6, 0, device(3) + counts(4, 0, 0, 0)));
        // A bare 104-byte record has no counts. The device is shown, the counts of the reply
        // before it stay, and the next slot is asked for.
        f.feed(record(0x0A, 6, 1, device(5)));
        QCOMPARE(f.tables.device->rows(), 3);
        QCOMPARE(f.tables.device->text(2, DeviceTable::ColDevChNum), QStringLiteral("5"));
        QCOMPARE(f.all.chCount(), (ChCounts{4, 0, 0, 0}));
        QCOMPARE(f.port.sent.last(), exDevRead(2));
    }

    void settingsAckWritesDevice0OrEndsTheWrite() {
        Fixture f;
        f.writeRunning = true;
        f.feed(record(0x0B, 7, 0, QByteArray(12, '\0')));
        // The write goes from the settings to the devices. With no device to send, the settings
        // acknowledgement is its last step.
        QCOMPARE(f.writeStops, 1); // no device rows
        QVERIFY(f.port.sent.isEmpty());

        f.writeRunning = true;
        f.addDeviceRows(2);
        // n is 7 and not 0, because an acknowledgement with n = 0 is a refusal and would end the
        // write.
        f.feed(record(0x0B, 7, 0, {}, 7)); // too short: ignored
        QVERIFY(f.port.sent.isEmpty());
        f.feed(record(0x0B, 7, 0, QByteArray(12, '\0')));
        QCOMPARE(f.port.sent.size(), 1);
        // The length 006A is 106: the sub code, the slot and the 104 bytes of the record. Slot 00
        // takes its data from row 1.
        QCOMPARE(f.port.sent[0].left(6), hex("688B006A0600"));
        QCOMPARE(f.port.sent[0].mid(6, DevRecord::kSize), device(1));
        QCOMPARE(f.state.progressPos(), 2);
    }

    void deviceAcksWriteRowByRow() {
        Fixture f;
        f.writeRunning = true;
        f.addDeviceRows(3);
        // The acknowledgement of slot i sends slot i + 1 from row i + 2, so slot 0 brings out slot
        // 1 with the record of row 2.
        f.feed(record(0x0B, 6, 0, device(1)));
        f.feed(record(0x0B, 6, 1, device(2)));
        QCOMPARE(f.port.sent.size(), 2);
        QCOMPARE(f.port.sent[0].left(6), hex("688B006A0601"));
        QCOMPARE(f.port.sent[1].left(6), hex("688B006A0602"));
        // The write stays open after this one, so the proper acknowledgement of slot 2 can still
        // finish it.
        f.feed(record(0x0B, 6, 2, QByteArray(50, '\0'))); // wrong length: ignored
        QCOMPARE(f.writeStops, 0);
        f.feed(record(0x0B, 6, 2, device(3)));
        QCOMPARE(f.port.sent.size(), 2); // no row 4: the write is over
        QCOMPARE(f.writeStops, 1);
    }

    // A refusal is an acknowledgement with n = 0. It stops the write at once, sends no further
    // row, and the notice names the slot from the index of the reply.
    void refusalEndsTheWriteWithANotice_data() {
        QTest::addColumn<QByteArray>("ack");
        QTest::addColumn<QString>("notice");
        QTest::newRow("device") << record(0x0B, 6, 1, {})
                                << "更新设置：扩展设备 DEV1 被设备拒绝，已停止";
        QTest::newRow("settings") << record(0x0B, 7, 0, {})
                                  << "更新设置：采集设置被设备拒绝，已停止";
    }
    void refusalEndsTheWriteWithANotice() {
        QFETCH(QByteArray, ack);
        QFETCH(QString, notice);
        Fixture f;
        f.writeRunning = true;
        f.addDeviceRows(3);
        f.feed(ack);
        QCOMPARE(f.writeStops, 1);
        QVERIFY(f.port.sent.isEmpty());
        QCOMPARE(f.notices, QStringList{notice});
        f.feed(ack); // once the write is over a late refusal tells nothing
        QCOMPARE(f.notices.size(), 1);
    }

    // Timer4 names the request that got no answer: as a notice of the toggle that
    // stopped, or as the halt of the read-all sequence.
    void timeOutTellsWhatStopped_data() {
        QTest::addColumn<bool>("reading");
        QTest::addColumn<bool>("writing");
        QTest::addColumn<int>("readAll");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<QStringList>("halts");
        // A running write decides first: it gives a notice even when the read-all mode is still
        // set, as in the next row.
        QTest::newRow("更新设置") << false << true << 0
                                  << QStringList{"更新设置：扩展设备 DEV2 无应答，已停止"}
                                  << QStringList{};
        QTest::newRow("更新设置 after a halted read-all")
            << false << true << 1 << QStringList{"更新设置：扩展设备 DEV2 无应答，已停止"}
            << QStringList{};
        QTest::newRow("读取设置") << true << false << 0
                                  << QStringList{"读取设置：扩展设备 DEV2 无应答，已停止"}
                                  << QStringList{};
        QTest::newRow("read-all") << false << false << 1 << QStringList{}
                                  << QStringList{"扩展设备 DEV2 无应答"};
        // For a running read the read-all mode decides: the message goes out as a halt, without
        // the toggle's name and without a notice.
        QTest::newRow("读取设置 carrying the read-all on")
            << true << false << 1 << QStringList{} << QStringList{"扩展设备 DEV2 无应答"};
        QTest::newRow("nothing running") << false << false << 0 << QStringList{} << QStringList{};
    }
    void timeOutTellsWhatStopped() {
        QFETCH(bool, reading);
        QFETCH(bool, writing);
        QFETCH(int, readAll);
        Fixture f;
        f.addDeviceRows(3);
        // Makes DEV2 the latest request. The message takes its name from that, not from the number
        // of rows in the grid.
        f.req.readExDev(2);
        f.readRunning = reading;
        f.writeRunning = writing;
        f.state.setReadAllMode(readAll);
        f.all.deviceReplyTimedOut();
        QTEST(f.notices, "notices");
        QTEST(f.halts, "halts");
    }

    void settingsStepIsNamedAfterASettingsRequest() {
        Fixture f;
        // No device request comes before this one, so the halt text has to name the settings step.
        f.req.readAcqSet();
        f.state.setReadAllMode(1);
        f.all.deviceReplyTimedOut();
        QCOMPARE(f.halts, QStringList{"采集设置 无应答"});
    }

    // The sixteenth acknowledgement completes the write: no time-out, no notice.
    void ackOfTheSixteenthDeviceEndsTheWrite() {
        Fixture f;
        f.writeRunning = true;
        f.addDeviceRows(16);
        // Index 14 is the fifteenth device, and its acknowledgement sends the last slot, 0F, from
        // row 16.
        f.feed(record(0x0B, 6, 14, device(15)));
        QCOMPARE(f.port.sent.size(), 1);
        QCOMPARE(f.port.sent[0].left(6), hex("688B006A060F"));
        QCOMPARE(f.writeStops, 0);
        f.feed(record(0x0B, 6, 15, device(16)));
        QCOMPARE(f.port.sent.size(), 1);
        QCOMPARE(f.writeStops, 1);
        QVERIFY(f.notices.isEmpty());
    }

    void timeOutStopsBothTogglesAndEnablesThePages() {
        Fixture f;
        // Long enough not to run out during the test, so an inactive timer below means that it was
        // stopped.
        f.timer4.start(100000);
        f.readRunning = f.writeRunning = true;
        f.all.deviceReplyTimedOut();
        QVERIFY(!f.timer4.isActive());
        QCOMPARE(f.readStops, 1);
        QCOMPARE(f.writeStops, 1);
        QCOMPARE(f.pagesEnabled, 1);
        // The stop hooks cleared both flags, so a second time-out finds nothing to stop. The pages
        // are enabled again on each call, whether a toggle was running or not.
        f.all.deviceReplyTimedOut(); // idle toggles are left alone
        QCOMPARE(f.readStops, 1);
        QCOMPARE(f.writeStops, 1);
        QCOMPARE(f.pagesEnabled, 2);
    }

    // Whichever kinds have channels, a read-all leaves every table with this unit's
    // channels only: the tables of another unit read before are gone, also those of a
    // kind the chain does not reach.
    void everyTableShowsThisUnitsChannels_data() {
        QTest::addColumn<int>("mask"); // bit k: kind k (DI, AI, DO, AO) has channels
        for (int mask = 0; mask < 16; ++mask)
            QTest::addRow("%s%s%s%s", mask & 1 ? "DI" : "-", mask & 2 ? "AI" : "-",
                          mask & 4 ? "DO" : "-", mask & 8 ? "AO" : "-")
                << mask;
    }
    void everyTableShowsThisUnitsChannels() {
        QFETCH(int, mask);
        Fixture f;
        ChannelTransfer channels(&f.req, &f.tables, &f.state);
        std::array<int, kChannelKinds> have{};
        // Each kind that is present gets its own count, DI 1, AI 2, DO 3 and AO 4, so channels
        // stored in the wrong table show up. Mask 5 gives 1, 0, 3, 0.
        for (int k = 0; k < kChannelKinds; ++k)
            have[k] = (mask >> k) & 1 ? k + 1 : 0;
        channels.chCount = [&have](ChannelKind k) { return have[k]; };
        bool chainEnded = false;
        channels.readAllChainEnded = [&chainEnded] { chainEnded = true; };
        // Replaces the recording hook of the fixture with the real transfer, so the chain runs on
        // by itself. The next hook brings the channel replies back to it.
        f.all.hooks.startChannelRead = [&channels](ChannelKind k) { channels.startReadAllFrom(k); };
        f.replies.hooks.chParamReply = [&channels](ChannelKind k, const RecordReply &r) {
            channels.chParamReply(k, r);
        };
        // Another unit's channels on screen: three of every kind.
        for (GridModel *grid : f.tables.channel) {
            // Row 0 and three channels. The leftovers have to be cleared even in a table whose
            // kind has no channels.
            grid->setRows(4);
            for (int r = 1; r < 4; ++r)
                grid->setText(r, 1, QStringLiteral("CH%1").arg(r));
        }

        f.state.setReadAllMode(1);
        // Index 0 with the counts alone: a unit without extension devices, which leads straight to
        // the channel chain.
        f.feed(record(0x0A, 6, 0, counts(have[KindDI], have[KindAI], have[KindDO], have[KindAO])));
        // The unit answers each channel read: a record while it has the channel, else n = 0.
        for (int guard = 0; !chainEnded && guard < 100; ++guard) {
            // Each pass answers one request. All four kinds have 1 + 2 + 3 + 4 = 10 records and
            // need one empty answer each, so the limit of 100 is reached only if the chain does
            // not end.
            QVERIFY(!f.port.sent.isEmpty());
            const QByteArray request = f.port.sent.last();
            const std::optional<ChannelKind> k =
                ChannelCodec::kindOfSubCode(std::uint8_t(request[4]));
            QVERIFY(k);
            // Bytes 4 and 5 follow the start byte, the code and the two length bytes: the sub
            // code, which tells the kind, and the channel index.
            const int index = std::uint8_t(request[5]);
            const QByteArray data =
                index < have[*k] ? QByteArray(ChannelCodec::kRecordLength[*k], '\0') : QByteArray();
            f.feed(record(0x0A, std::uint8_t(request[4]), index, data));
        }
        QVERIFY(chainEnded);
        // A kind without channels must be back to 1 row, which is row 0 alone.
        for (int k = 0; k < kChannelKinds; ++k)
            QCOMPARE(f.tables.channel[k]->rows(), have[k] + 1);
    }
};

QTEST_MAIN(TestReadAll)
#include "tst_readall.moc"
