#include "link/connectdialog.h"
#include "link/linkstate.h"
#include "link/seriallink.h"
#include "mainwin/devicepage.h"
#include "mainwin/mainwindow.h"
#include "mainwin/tabstrip.h"
#include "mainwin/tool.h"
#include "msgrecorder.h"
#include "simunit.h"

#include <QComboBox>
#include <QTest>

// The whole connect-time sequence against a simulated unit: handshake, polling
// settings, extension devices, every channel kind, the information text and the phone
// table, until the dialog closes.
class TestConnectReadAll : public QObject {
    Q_OBJECT
private:
    static QByteArray filled(int size, char value) {
        QByteArray b(size, '\0');
        b[0] = value;
        return b;
    }

private slots:
    void connectReadsEverythingTheUnitHolds() {
        MsgRecorder boxes;
        SimUnit unit;
        QVERIFY(unit.isValid());
        // Polling settings: no devices listed, period 1, time-out 5, resend 0.
        unit.setRecord(7, 0, QByteArray::fromHex("000001050000000A00000000"));
        unit.setRecord(6, 0, QByteArray(104, '\0'));
        unit.setChannelCounts(2, 1, 1, 1);
        unit.setRecord(2, 0, filled(126, 0));
        unit.setRecord(2, 1, filled(126, 0));
        unit.setRecord(1, 0, filled(105, 0));
        unit.setRecord(3, 0, filled(140, 0));
        unit.setRecord(4, 0, filled(76, 0));
        unit.setRecord(0x10, 0, QByteArray(162, '\0'));
        unit.setTextReply("QZ+LIST", "QZ_LIST\r\nOK\r\n");

        Tool tool;
        tool.start();
        MainWindow &w = tool.window();
        ConnectDialog *dialog = tool.connectDialogs().dialog();
        QVERIFY(dialog);
        dialog->combo1()->setEditText(unit.slavePath());
        dialog->command1Click(0); // "连接"
        QVERIFY(w.link().isOpen());
        QVERIFY(!w.tabStrip()->isEnabled());

        QTRY_COMPARE_WITH_TIMEOUT(w.linkState().progressText(), QString("结束"), 20000);
        QCOMPARE(w.linkState().readAllMode(), 0);
        QCOMPARE(w.tables().device->rows(), 2);
        QCOMPARE(w.tables().channel[KindDI]->rows(), 3);
        QCOMPARE(w.tables().channel[KindDO]->rows(), 2);
        QCOMPARE(w.tables().channel[KindAI]->rows(), 2);
        QCOMPARE(w.tables().channel[KindAO]->rows(), 2);
        QCOMPARE(w.tables().channel[KindDI]->text(2, 1), QString("CH2"));
        QVERIFY(w.tabStrip()->isEnabled());
        QVERIFY(w.devicePage()->isEnabled());
        QTRY_VERIFY(!tool.connectDialogs().dialog());

        // The unit saw the whole sequence in its order, ending with the phone table.
        const QList<QByteArray> seen = unit.requests();
        QVERIFY(seen.contains("QZ+LIST"));
        QCOMPARE(seen.last(), QByteArray::fromHex("688A000210003D2C"));
        QCOMPARE(seen.indexOf(QByteArray::fromHex("688A0002070032DC")), 1);
        w.link().close();
    }
};

QTEST_MAIN(TestConnectReadAll)
#include "tst_connectreadall.moc"
