/*
 * Checks the request senders: the frame each one builds, what it changes in the tables, settings
 * fields and progress state, and which refusals leave these as they were. Fixture puts a fake port
 * under the senders that keeps the sent frames and counts the calls for the connection dialog, so
 * most tests compare bytes without a link. Expected frames are either written out in full or
 * completed by withCrc. Whether the reply timer runs afterwards is part of the result too, as some
 * requests start it and others do not.
 */
#include "protocol/requests.h"

#include "link/linkstate.h"
#include "link/seriallink.h"
#include "protocol/acqsettings.h"

#include "fakeframeport.h"
#include "msgrecorder.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

QByteArray hex(const char *h) {
    return QByteArray::fromHex(h);
}

// The senders with everything they touch.
struct Fixture {
    // The order matters: req is built from the four members above it, and timer4 is bound through
    // req, so it can't be moved in front of it.
    FakeFramePort port;
    LinkState state;
    Tables tables;
    AcqSettingsModel acq;
    RecordRequests req{port.transport(), &state, &tables, &acq};
    QTimer &timer4 = *req.deviceReplyTimeout();

    // An empty array stands for "nothing sent", so a comparison fails cleanly instead of calling
    // last() on an empty list, which Qt does not allow.
    QByteArray last() const { return port.sent.isEmpty() ? QByteArray() : port.sent.last(); }
};

} // namespace

class TestRequests : public QObject {
    Q_OBJECT
private slots:
    void channelReadFrames_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("ch");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("progressText");
        // Channel numbers start at 1 and travel as a byte that starts at 0, so DI 256 ends in FF
        // and AI 64 in 3F. The DI 1 frame is written out with its check bytes, which pins them
        // independently of withCrc.
        QTest::newRow("DI 1") << int(KindDI) << 1 << hex("688A00020200318C") << "开关量输入";
        QTest::newRow("DO 1") << int(KindDO) << 1 << withCrc(hex("688A00020100")) << "开关量输出";
        QTest::newRow("DI 256") << int(KindDI) << 256 << withCrc(hex("688A000202FF"))
                                << "开关量输入";
        QTest::newRow("AI 64") << int(KindAI) << 64 << withCrc(hex("688A0002033F")) << "模拟量输入";
        QTest::newRow("AO 2") << int(KindAO) << 2 << withCrc(hex("688A00020401")) << "模拟量输出";
    }
    void channelReadFrames() {
        QFETCH(int, kind);
        QFETCH(int, ch);
        QFETCH(QByteArray, frame);
        QFETCH(QString, progressText);
        Fixture f;
        QVERIFY(f.req.readChParam(ch, ChannelKind(kind)));
        QCOMPARE(f.port.sent.size(), 1);
        QCOMPARE(f.last().toHex(' '), frame.toHex(' '));
        QCOMPARE(f.state.progressPos(), ch);
        QCOMPARE(f.state.progressText(), progressText);
        // A channel read leaves the reply timer alone, unlike the settings and device requests
        // below.
        QVERIFY(!f.timer4.isActive());
    }

    // Just past the limits: DI 256 and AI 64 are accepted in the test above, 257 and 65 are
    // refused here, and so is channel 0, which would have no index byte.
    void channelOutsideItsKindSendsNothing_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("ch");
        QTest::newRow("DI 257") << int(KindDI) << 257;
        QTest::newRow("DO 0") << int(KindDO) << 0;
        QTest::newRow("AI 65") << int(KindAI) << 65;
        QTest::newRow("AO 65") << int(KindAO) << 65;
    }
    void channelOutsideItsKindSendsNothing() {
        QFETCH(int, kind);
        QFETCH(int, ch);
        Fixture f;
        // Marks the progress state, so that a sender which updates it before checking the channel
        // is caught.
        f.state.setProgressPos(7);
        f.state.setProgressText("x");
        QVERIFY(!f.req.readChParam(ch, ChannelKind(kind)));
        QVERIFY(f.port.sent.isEmpty());
        QCOMPARE(f.state.progressPos(), 7);
        QCOMPARE(f.state.progressText(), QString("x"));
        QCOMPARE(f.port.dialogs, 0);
    }

    void settingsReadEmptiesTheFieldsFirst() {
        Fixture f;
        // Both switches are set to the opposite of what the read leaves behind: auto-acquire ends
        // on, history ends off.
        f.acq.setAutoAcquire(false);
        f.acq.setHistory(true);
        QVERIFY(f.req.readAcqSet());
        QCOMPARE(f.last().toHex(' '), hex("688A0002070032DC").toHex(' '));
        for (auto fld : {AcqSettingsModel::TxtPeriod, AcqSettingsModel::TxtTimeOut,
                         AcqSettingsModel::TextReSend, AcqSettingsModel::TxtUpLoadTime,
                         AcqSettingsModel::TextSaveRec})
            QCOMPARE(f.acq.text(fld), QString());
        QVERIFY(f.acq.autoAcquire());
        QVERIFY(!f.acq.history());
        QVERIFY(f.timer4.isActive());
        QCOMPARE(f.timer4.interval(), 5000);
        QCOMPARE(f.state.progressText(), QString("读取参数"));
    }

    // The table shrinks from five rows to one when the request goes out, so rows of an earlier
    // read cannot mix with the new reply. No reply timer is started.
    void phoneTableReadEmptiesTheTable() {
        Fixture f;
        f.tables.phone->setRows(5);
        QVERIFY(f.req.readPhoneTab());
        QCOMPARE(f.last().toHex(' '), hex("688A000210003D2C").toHex(' '));
        QCOMPARE(f.tables.phone->rows(), 1);
        QVERIFY(!f.timer4.isActive());
    }

    void deviceRead() {
        Fixture f;
        QVERIFY(f.req.readExDev(3));
        QCOMPARE(f.last(), withCrc(hex("688A00020603")));
        QVERIFY(f.timer4.isActive());
        // Device number 16 is sent as index 0x10.
        QVERIFY(f.req.readExDev(16)); // not bounded here
        QCOMPARE(f.last(), withCrc(hex("688A00020610")));
    }

    void closedPortAsksForTheDialogAndChangesNothing() {
        Fixture f;
        f.port.open = false;
        f.tables.phone->setRows(3);
        f.tables.device->setRows(2);
        // Device 0 has a row and a full record, so the closed port is the one reason left for
        // writeExDev to refuse.
        f.req.devRecordOfRow = [](int) { return QByteArray(104, '\0'); };
        QVERIFY(!f.req.readChParam(1, KindDI));
        QVERIFY(!f.req.readExDev(0));
        QVERIFY(!f.req.writeExDev(0));
        QVERIFY(!f.req.readAcqSet());
        QVERIFY(!f.req.writeAcqSet());
        QVERIFY(!f.req.readPhoneTab());
        QCOMPARE(f.req.writeChParam(1, KindDI), 0);
        // Seven senders were called, and each asks for the dialog once.
        QCOMPARE(f.port.dialogs, 7);
        QVERIFY(f.port.sent.isEmpty());
        // On success the settings and phone reads empty their models. After a refusal the old
        // contents must still be there, so the port has to be checked before anything is cleared.
        QCOMPARE(f.acq.text(AcqSettingsModel::TxtPeriod), QString("1"));
        QCOMPARE(f.tables.phone->rows(), 3);
        QVERIFY(!f.timer4.isActive());
        QCOMPARE(f.state.progressPos(), 0);
    }

    // The same refusal on a real, unopened SerialLink: one signal per refused call, so two
    // requests give two.
    void closedSerialLinkAsksForTheDialogOnce() {
        SerialLink link;
        LinkState state;
        Tables tables;
        AcqSettingsModel acq;
        RecordRequests req(FrameTransport::forLink(&link), &state, &tables, &acq);
        QSignalSpy dialog(&link, &SerialLink::connectDialogRequested);
        QVERIFY(!req.readChParam(1, KindDI));
        QVERIFY(!req.readPhoneTab());
        QCOMPARE(dialog.count(), 2);
    }

    // The 12-byte record holds the period in its third byte, the time-out in its fourth, the
    // upload time in bytes six to eight with the high byte first, and the save value in the last
    // four with the low byte first. The design values 1, 5, 10 and 0 thus give 01, 05, 00000A and
    // 00000000.
    void settingsWrite_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("timeout");
        QTest::addColumn<QString>("upload");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("timeoutAfter");
        QTest::newRow("design values") << "1"
                                       << "5"
                                       << "10"
                                       << "0" << hex("000001050000000A00000000") << "5";
        // The time-out is held between 1 and 255, and the corrected value is written back to the
        // field: 0 and an empty text become 1, 300 becomes 255.
        QTest::newRow("time-out 0") << "1"
                                    << "0"
                                    << "10"
                                    << "0" << hex("000001010000000A00000000") << "1";
        QTest::newRow("time-out 300") << "1"
                                      << "300"
                                      << "10"
                                      << "0" << hex("000001FF0000000A00000000") << "255";
        QTest::newRow("empty time-out") << "1"
                                        << ""
                                        << "10"
                                        << "0" << hex("000001010000000A00000000") << "1";
        QTest::newRow("upload 65000") << "1"
                                      << "5"
                                      << "65000"
                                      << "0"
                                      << hex("0000010500"
                                             "00FDE8"
                                             "00000000")
                                      << "5";
        // 16777226 is 2^24 + 10. Three bytes are sent, so just the 10 remains.
        QTest::newRow("upload low 24 bits") << "1"
                                            << "5"
                                            << "16777226"
                                            << "0"
                                            << hex("0000010500"
                                                   "00000A"
                                                   "00000000")
                                            << "5";
        QTest::newRow("save 3") << "1"
                                << "5"
                                << "10"
                                << "3" << hex("000001050000000A03000000") << "5";
        // A negative value goes out in two's complement: -2 is FFFFFFFE, which reads FE FF FF FF
        // with the low byte first.
        QTest::newRow("save -2") << "1"
                                 << "5"
                                 << "10"
                                 << "-2" << hex("000001050000000AFEFFFFFF") << "5";
        // The period is limited to one byte as well, so 300 is sent as FF.
        QTest::newRow("period 300") << "300"
                                    << "5"
                                    << "10"
                                    << "0" << hex("0000FF050000000A00000000") << "5";
        // 2.5 lies midway and goes to the even neighbour 2; rounding half up would send 3.
        QTest::newRow("period half to even") << "2.5"
                                             << "5"
                                             << "10"
                                             << "0" << hex("000002050000000A00000000") << "5";
    }
    void settingsWrite() {
        QFETCH(QString, period);
        QFETCH(QString, timeout);
        QFETCH(QString, upload);
        QFETCH(QString, save);
        QFETCH(QByteArray, record);
        QFETCH(QString, timeoutAfter);
        Fixture f;
        f.acq.setText(AcqSettingsModel::TxtPeriod, period);
        f.acq.setText(AcqSettingsModel::TxtTimeOut, timeout);
        f.acq.setText(AcqSettingsModel::TxtUpLoadTime, upload);
        f.acq.setText(AcqSettingsModel::TextSaveRec, save);
        QVERIFY(f.req.writeAcqSet());
        QCOMPARE(f.port.sent.size(), 1);
        // Length 000E is 14: sub-code, index and the 12 record bytes.
        QCOMPARE(f.last().toHex(' '), withCrc(hex("688B000E0700") + record).toHex(' '));
        QCOMPARE(f.acq.text(AcqSettingsModel::TxtTimeOut), timeoutAfter);
        QVERIFY(f.timer4.isActive());
        QCOMPARE(f.timer4.interval(), 5000);
    }

    // Here the check bytes are written out too, so an error shared by the sender and withCrc would
    // show.
    void settingsWriteDesignValuesByteForByte() {
        Fixture f;
        QVERIFY(f.req.writeAcqSet());
        QCOMPARE(f.last().toHex(' '), hex("688B000E07000000010500"
                                          "00000A000000008515")
                                          .toHex(' '));
    }

    void settingsWriteModeHistoryAndDeviceCount() {
        Fixture f;
        f.acq.setAutoAcquire(false);
        f.acq.setText(AcqSettingsModel::TxtPeriod, "abc"); // not read in passive mode
        f.acq.setHistory(true);
        QVERIFY(f.req.writeAcqSet());
        // Offset 6 is the first record byte. History sets the second byte to 80. In passive mode
        // the period byte is 00, and the text "abc" does not stop the write.
        QCOMPARE(f.last().mid(6, 3), hex("008000"));
        f.tables.device->setRows(4);
        QVERIFY(f.req.writeAcqSet());
        // Four table rows give 3, because the first row is not a device.
        QCOMPARE(f.last().mid(6, 2), hex("0380"));
    }

    // 1E+20 is a valid number but too large to convert. The write ends in one message box, with no
    // frame sent and no timer left waiting for an answer.
    void settingsWriteThatDoesNotFitSendsNothing() {
        Fixture f;
        MsgRecorder boxes;
        f.acq.setText(AcqSettingsModel::TxtUpLoadTime, "1E+20");
        QVERIFY(!f.req.writeAcqSet());
        QVERIFY(f.port.sent.isEmpty());
        QVERIFY(!f.timer4.isActive());
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text, QString("执行错误溢出"));
        QCOMPARE(boxes.shown[0].title, QString("提示"));
        QCOMPARE(boxes.shown[0].buttons, MsgButtons::Ok);
        QCOMPARE(boxes.shown[0].icon, MsgIcon::None);
    }

    void deviceWrite() {
        Fixture f;
        f.tables.device->setRows(3);
        QList<int> rowsAsked;
        // Fills the record with its row number, so the frame itself shows which row was encoded:
        // device 1 must carry the bytes of row 2.
        f.req.devRecordOfRow = [&](int row) {
            rowsAsked << row;
            return QByteArray(104, char(row));
        };
        QVERIFY(f.req.writeExDev(1));
        QCOMPARE(rowsAsked, QList<int>{2});
        const QByteArray fr = f.last();
        // 6 header bytes, 104 record bytes and 2 check bytes make 112. The length field 006A is
        // 106, the record plus sub-code and index.
        QCOMPARE(fr.size(), 112);
        QCOMPARE(fr.left(6), hex("688B006A0601"));
        QCOMPARE(fr.mid(6, 104), QByteArray(104, char(2)));
        // Computing the check bytes again over the first 110 bytes must give back the same frame.
        QCOMPARE(withCrc(fr.left(110)), fr);
        QCOMPARE(f.state.progressPos(), 3);
        QVERIFY(f.timer4.isActive());
        QCOMPARE(f.tables.device->row(), 2);
        QCOMPARE(f.tables.device->selectionMode(), GridModel::SelectionMode::ByRow);
        QCOMPARE(f.tables.device->colSel(), DeviceTable::ColumnCount - 1);
    }

    // Four rows hold devices 0 to 2, so device 3 would need a row that is not there, which ends
    // the write. With the port closed no dialog is asked for either, so this end is tested before
    // the port.
    void deviceWritePastTheLastRowEndsTheWrite() {
        for (bool open : {true, false}) {
            Fixture f;
            f.port.open = open;
            f.tables.device->setRows(4);
            f.req.devRecordOfRow = [](int) { return QByteArray(104, '\0'); };
            bool running = true;
            int stops = 0;
            f.req.deviceWriteRunning = [&] { return running; };
            f.req.stopDeviceWrite = [&] { ++stops, running = false; };
            QVERIFY(!f.req.writeExDev(3));
            QCOMPARE(stops, 1);
            // The stop hook is called only while the write is running; the second call finds it
            // stopped and leaves the count at 1.
            QVERIFY(!f.req.writeExDev(3)); // the toggle no longer reads "停止"
            QCOMPARE(stops, 1);
            QVERIFY(f.port.sent.isEmpty());
            QCOMPARE(f.port.dialogs, 0);
        }
    }

    // Three ways to have no usable record: no function bound, 103 bytes instead of 104, and an
    // empty optional. None of them may send a frame or start the timer.
    void deviceWriteWithoutARecordSendsNothing() {
        Fixture f;
        f.tables.device->setRows(2);
        QVERIFY(!f.req.writeExDev(0)); // no codec bound
        f.req.devRecordOfRow = [](int) { return QByteArray(103, '\0'); };
        QVERIFY(!f.req.writeExDev(0));
        f.req.devRecordOfRow = [](int) { return std::optional<QByteArray>(); };
        QVERIFY(!f.req.writeExDev(0));
        QVERIFY(f.port.sent.isEmpty());
        QVERIFY(!f.timer4.isActive());

        // A running "更新设置" stops at once and says so, instead of waiting for Timer4.
        bool running = true;
        QStringList notices;
        f.req.deviceWriteRunning = [&] { return running; };
        f.req.stopDeviceWrite = [&] { running = false; };
        f.req.notice = [&](const QString &t) { notices << t; };
        // The record function still returns an empty optional, so this call fails like the one
        // before; the running write is what adds the stop and the notice.
        QVERIFY(!f.req.writeExDev(0));
        QVERIFY(!running);
        QCOMPARE(notices, QStringList{"更新设置：扩展设备 DEV0 参数无法下置，已停止"});
    }
};

QTEST_GUILESS_MAIN(TestRequests)
#include "tst_requests.moc"
