/*
 * Walks the main window through a full session against a simulated unit filled with demo records.
 * It connects, waits for the load to end, compares tables and settings fields with literal values,
 * reads the AI calibration values, then presses the update button and the four channel write
 * buttons. The unit's records are copied before the tool starts and compared at the end. The steps
 * build on one another, because the write-back sends what the load put into the window.
 */
#include "demounit.h"
#include "link/connectdialog.h"
#include "link/linkstate.h"
#include "link/seriallink.h"
#include "mainwin/calibpage.h"
#include "mainwin/channelpage.h"
#include "mainwin/devicepage.h"
#include "mainwin/mainwindow.h"
#include "mainwin/settingspage.h"
#include "app/tool.h"
#include "msgrecorder.h"
#include "reference.h"
#include "simunit.h"
#include "toolonunit.h"

#include <QComboBox>
#include <QDebug>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// What a user does first against the demo unit: connect, look at what was read, and
// write it back unchanged; the unit must then hold exactly what it held before.
class TestDemoWalk : public QObject {
    Q_OBJECT
private slots:
    void connectShowsTheDemoUnitAndWritesItBackUnchanged() {
        ToolOnUnit r(ToolOnUnitSetup{.unitRecords = false});
        SimUnit &unit = r.unit;
        QVERIFY(unit.isValid());
        DemoUnit demo(unit, 2);
        // Taken after the demo data is in place and before the tool starts. Plain auto makes this
        // a copy, so later writes to the unit cannot alter it.
        const auto before = unit.records();

        r.tool.start();
        const MsgRecorder &boxes = r.boxes;
        // boxes refers to the live recorder, so this count marks where messages that come after
        // start begin.
        const qsizetype atStart = boxes.shown.size();
        MainWindow &w = r.w;
        QVERIFY(r.dialog());
        r.connectTo(unit); // "连接"
        QTRY_COMPARE_WITH_TIMEOUT(w.linkState().progressText(), QString("结束"), kLoadCeilingMs);
        // Row 0 is the header, so three rows mean two phone entries, and text(2, 2) below reads
        // the last one.
        QTRY_COMPARE_WITH_TIMEOUT(w.tables().phone->rows(), 3, kLoadCeilingMs);

        const Tables &t = w.tables();
        QCOMPARE(t.device->rows(), 3);
        QCOMPARE(t.device->text(1, 35), QString("01 03 00 00 00 02 "));
        QCOMPARE(t.channel[KindDI]->rows(), DemoUnit::kDiChannels + 1);
        QCOMPARE(t.channel[KindDI]->text(1, 5), QString("机房门已打开"));
        QCOMPARE(t.channel[KindAI]->text(3, 8), QString("1.6"));
        QCOMPARE(t.channel[KindDO]->text(2, 5), QString("关闭电磁阀"));
        QCOMPARE(t.channel[KindAO]->text(1, 10), QString("[SETAO][DATA]"));
        QCOMPARE(t.phone->text(2, 2), QString("13912345678"));
        QCOMPARE(t.aiCalib->text(1, 1), QString("20mA"));

        SettingsPage *s = w.settingsPage();
        QCOMPARE(s->comboCom(0)->currentText(), QString("9600"));
        QCOMPARE(s->textNet(0)->text(), QString("dc.ovra-demo.cn"));
        QCOMPARE(s->textDtuSet(0)->text(), QString("13800138000"));
        QCOMPARE(s->textDtuSet(2)->text(), QString("01"));
        QCOMPARE(s->textDtuSet(3)->text(), QString("ON 60"));
        QCOMPARE(s->textDtuSet(1)->text(), QString("120"));
        QCOMPARE(s->textDtuSet(5)->text(), QString("1000"));

        // The reference module's readings land in the measured column.
        w.calibPage()->cmdAiRead9238()->click();
        // Only row 8 is waited for; row 1 is then checked at once, so it has to be filled by the
        // time row 8 is.
        QTRY_VERIFY_WITH_TIMEOUT(!t.aiCalib->text(8, 3).isEmpty(), kLoadCeilingMs);
        QVERIFY(t.aiCalib->text(1, 3).startsWith('+'));

        // Writing back what was read changes nothing on the unit.
        w.devicePage()->cmdGengXin()->click();
        // The idle caption is taken as the end of the update, so the channel writes start only
        // after it.
        QTRY_COMPARE_WITH_TIMEOUT(w.devicePage()->cmdGengXin()->text(), QString("更新设置"),
                                  kLoadCeilingMs);
        // One kind at a time: each write has to end before the next button is pressed.
        for (int k : {KindDI, KindAI, KindDO, KindAO}) {
            QPushButton *write = w.channelPage(k)->writeButton();
            write->click();
            QTRY_COMPARE_WITH_TIMEOUT(write->text(), QString("下置参数"), kLoadCeilingMs);
        }
        // Goes by the snapshot's keys, so a record that was altered or lost fails with its key and
        // its present bytes in hex.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(unit.record(it.key().sub, it.key().index) == it.value(),
                     qPrintable(QString("sub %1 index %2 changed: %3")
                                    .arg(it.key().sub)
                                    .arg(it.key().index)
                                    .arg(QString::fromLatin1(
                                        unit.record(it.key().sub, it.key().index).toHex(' ')))));
        // Nothing to report after start (which may miss the template database here).
        for (qsizetype i = atStart; i < boxes.shown.size(); ++i)
            qWarning() << "message:" << boxes.shown.at(i).title << boxes.shown.at(i).text;
        // The loop above prints the texts first, because this comparison would report only two
        // counts.
        QCOMPARE(boxes.shown.size(), atStart);
        w.link().close();
    }
};

QTEST_MAIN(TestDemoWalk)
#include "tst_demowalk.moc"
