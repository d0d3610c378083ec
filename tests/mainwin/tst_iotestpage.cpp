#include "link/seriallink.h"
#include "mainwin/iotestpage.h"
#include "mainwin/mainwindow.h"
#include "app/tool.h"
#include "protocol/exchange.h"
#include "protocol/channeltransfer.h"
#include "mainwin/statusnotice.h"
#include "mainwin/channelpage.h"
#include "protocol/digitallabels.h"
#include "protocol/iotest.h"

#include "fakeframeport.h"
#include "msgrecorder.h"
#include "simiomodule.h"
#include "simlink.h"
#include "simunit.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using Bank = DigitalLabels::Bank;

constexpr int kWaitMs = 3000;
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kLightGreen(224, 255, 224);

QByteArray hex(const char *h) {
    return QByteArray::fromHex(h);
}

bool shows(const DigitalLabelView *v, const QString &caption, const QColor &color) {
    return v->text() == caption && v->backColor() == color;
}

// The whole tool on a simulated unit with an I/O module.
struct Rig {
    MsgRecorder boxes;
    Tool tool;
    SimUnit unit;
    SimIoModule module{unit};
    IoTestPage *page = tool.window().ioTestPage();
    int dialogs = 0;

    Rig() {
        tool.window().hooks().showConnectDialog = [this](QWidget *) { ++dialogs; };
    }
    bool open() { return openOnUnit(tool.window().link(), unit); }
    IoTest &io() { return tool.ioTest(); }
};

} // namespace

class TestIoTestPage : public QObject {
    Q_OBJECT
private slots:
    void pageHasTheControlsOfTheFrame() {
        Rig rig;
        IoTestPage *p = rig.page;
        QCOMPARE(p->objectName(), QStringLiteral("FrameDIOTest"));
        QCOMPARE(p->title(), QStringLiteral("DTU 测试(开关量8入4出模块)"));
        for (int i = 0; i < 16; ++i)
            QCOMPARE(p->findChild<DigitalLabelView *>(QStringLiteral("LabelDIval_%1").arg(i)),
                     p->labelDIval(i));
        for (int i = 0; i < 8; ++i)
            QCOMPARE(p->findChild<DigitalLabelView *>(QStringLiteral("LabelDOval_%1").arg(i)),
                     p->labelDOval(i));
        QCOMPARE(p->labelDOval(0)->toolTip(), QStringLiteral("单击设置输出，红色为0，绿色为1"));
        QCOMPARE(p->findChild<QPushButton *>("CmdDIRead")->text(), QStringLiteral("读状态"));
        QCOMPARE(p->findChild<QPushButton *>("CmdDORead")->text(), QStringLiteral("读状态"));
        QCOMPARE(p->findChild<QCheckBox *>("CheckDIAutoRead")->text(), QStringLiteral("自动读取"));
        QVERIFY(!p->checkDIAutoRead()->isChecked());
        QVERIFY(p->labelDIval(0)->text().isEmpty());
        QCOMPARE(p->labelDIval(0)->backColor(), IoTestPage::buttonFaceColor());
        QVERIFY(p->ioTest());
    }

    void labelsShowTheModelsExactColours() {
        Rig rig;
        DigitalLabels &m = rig.tool.labels();
        m.setState(Bank::DI, 3, true);
        m.setLook(Bank::DO, 1, "0", IoTest::pendingOffColor());
        m.setEnabled(Bank::DO, 1, false);
        QVERIFY(shows(rig.page->labelDIval(3), "1", kGreen));
        QVERIFY(shows(rig.page->labelDOval(1), "0", QColor(255, 224, 224)));
        QVERIFY(!rig.page->labelDOval(1)->isEnabled());
        m.setBlank(Bank::DI, 3);
        QVERIFY(shows(rig.page->labelDIval(3), "", IoTestPage::buttonFaceColor()));
    }

    void stateReadsThroughTheUnit() {
        Rig rig;
        QVERIFY(rig.open());
        rig.module.inputs = 0x0081; // inputs 1 and 8 on
        rig.module.inputCount = 8;
        rig.module.outputs = 0x02;
        rig.module.outputCount = 4;
        QPushButton *di = rig.page->cmdDIRead();
        di->click();
        QCOMPARE(di->text(), QStringLiteral("停止"));
        QTRY_COMPARE_WITH_TIMEOUT(di->text(), QStringLiteral("读状态"), kWaitMs);
        QCOMPARE(rig.unit.requests().value(0), hex("6882000102EDE0"));
        QVERIFY(shows(rig.page->labelDIval(0), "1", kGreen));
        QVERIFY(shows(rig.page->labelDIval(1), "0", kRed));
        QVERIFY(shows(rig.page->labelDIval(7), "1", kGreen));
        for (int i = 8; i < 16; ++i) // a unit with 8 inputs leaves 9 to 16 blank
            QVERIFY(shows(rig.page->labelDIval(i), "", IoTestPage::buttonFaceColor()));

        QPushButton *dout = rig.page->cmdDORead();
        dout->click();
        QTRY_COMPARE_WITH_TIMEOUT(dout->text(), QStringLiteral("读状态"), kWaitMs);
        QCOMPARE(rig.unit.requests().value(1), hex("6882000101ADE1"));
        QVERIFY(shows(rig.page->labelDOval(0), "0", kRed));
        QVERIFY(shows(rig.page->labelDOval(1), "1", kGreen));
        QVERIFY(shows(rig.page->labelDOval(4), "", IoTestPage::buttonFaceColor()));
        QCOMPARE(rig.dialogs, 0);
    }

    void autoReadAsksEveryHalfSecond() {
        Rig rig;
        QVERIFY(rig.open());
        rig.module.inputs = 0x0004;
        QCheckBox *box = rig.page->checkDIAutoRead();
        box->click();
        QVERIFY(box->isChecked());
        QCOMPARE(rig.page->cmdDIRead()->text(), QStringLiteral("停止"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.module.inputReadTimes.size() >= 4, kWaitMs);
        box->click();
        QCOMPARE(rig.page->cmdDIRead()->text(), QStringLiteral("读状态"));
        const QList<qint64> t = rig.module.inputReadTimes;
        for (int i = 1; i < 4; ++i) {
            const qint64 gap = t[i] - t[i - 1];
            QVERIFY2(gap >= 400 && gap <= 800, qPrintable(QString("gap %1 ms").arg(gap)));
        }
        QVERIFY(shows(rig.page->labelDIval(2), "1", kGreen));
        const int reads = rig.module.inputReadTimes.size();
        QTest::qWait(700);
        QCOMPARE(rig.module.inputReadTimes.size(), reads); // unticked: no more reads
    }

    // The test is one exchange: while auto-read runs, a switch waits for the read in
    // flight and goes out in its place, so never two requests wait at once; a press of
    // another exchange meanwhile is refused with a notice.
    void switchesDuringAutoReadWaitTheirTurn() {
        Rig rig;
        QVERIFY(rig.open());
        int requests = 0, packets = 0, worst = 0;
        connect(&rig.tool.window().link(), &SerialLink::packetReceived, &rig.unit,
                [&packets] { ++packets; });
        connect(&rig.unit, &SimUnit::requestReceived, &rig.unit, [&] {
            ++requests;
            worst = std::max(worst, requests - packets);
        });
        rig.page->cmdDORead()->click(); // the outputs' states enable their labels
        QTRY_VERIFY_WITH_TIMEOUT(rig.page->labelDOval(0)->isEnabled(), kWaitMs);
        rig.page->checkDIAutoRead()->click();
        for (int i = 0; i < 3; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(rig.page->labelDOval(i)->isEnabled(), kWaitMs);
            QTest::mouseClick(rig.page->labelDOval(i), Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(rig.module.outputs == 0x07, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(rig.module.inputReadTimes.size() >= 4, kWaitMs);

        rig.tool.window().channelPage(KindDI)->readButton()->click();
        QVERIFY(!rig.tool.channels().reading(KindDI));
        QCOMPARE(rig.tool.window().notice()->text(), refusedNotice(QStringLiteral("开关量测试")));

        rig.page->checkDIAutoRead()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.tool.exchange().busy(), kWaitMs);
        QCOMPARE(worst, 1); // one request in flight at a time
    }

    void outputPulseCountsDownOncePerSecond() {
        Rig rig;
        QVERIFY(rig.open());
        rig.module.pulseSeconds[2] = 3;
        DigitalLabelView *label = rig.page->labelDOval(2);
        QElapsedTimer clock;
        QList<QPair<QString, qint64>> seen;
        qint64 echoAt = -1; // when the echo enabled the label again
        connect(&rig.tool.labels(), &DigitalLabels::labelChanged, this,
                [&](DigitalLabels::Bank b, int i) {
                    if (b != Bank::DO || i != 2)
                        return;
                    if (echoAt < 0 && rig.tool.labels().label(b, i).enabled && !seen.isEmpty())
                        echoAt = clock.elapsed();
                    seen.append({label->text(), clock.elapsed()});
                });
        clock.start();
        QTest::mouseClick(label, Qt::LeftButton);
        QVERIFY(shows(label, "1", kLightGreen));
        QVERIFY(!label->isEnabled());
        QVERIFY(rig.unit.waitForRequests(1, kWaitMs));
        QCOMPARE(rig.unit.requests().value(0), withCrc(hex("688600030F0201")));
        QTRY_VERIFY_WITH_TIMEOUT(label->isEnabled(), kWaitMs);
        QVERIFY(shows(label, "1", kGreen));
        QTRY_VERIFY_WITH_TIMEOUT(shows(label, "0", kRed), 4000);
        QVERIFY(!rig.io().switchTimeout()->isActive());
        // From the echo: "1", then "2", "1" and the fallback "0", a second apart.
        QStringList captions;
        QList<qint64> times;
        for (const auto &s : seen) {
            if (s.second >= echoAt && (captions.isEmpty() || captions.last() != s.first)) {
                captions << s.first;
                times << s.second;
            }
        }
        QCOMPARE(captions, (QStringList{"1", "2", "1", "0"}));
        for (int i = 1; i < 4; ++i) {
            const qint64 gap = times[i] - times[i - 1];
            QVERIFY2(gap >= 850 && gap <= 1300, qPrintable(QString("gap %1 ms").arg(gap)));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!rig.io().pulseCountdown()->isActive(), 1500);
    }

    void unansweredSwitchRevertsAfterFiveSeconds() {
        Rig rig;
        QVERIFY(rig.open());
        rig.module.echo = false;
        DigitalLabelView *label = rig.page->labelDOval(0);
        QTest::mouseClick(label, Qt::LeftButton);
        QVERIFY(rig.unit.waitForRequests(1, kWaitMs));
        QCOMPARE(rig.unit.requests().value(0), hex("688600030F00011CE7"));
        QVERIFY(shows(label, "1", kLightGreen));
        // A disabled label takes no clicks.
        QTest::mouseClick(label, Qt::LeftButton);
        QTest::qWait(4300);
        QCOMPARE(rig.unit.requests().size(), 1);
        QVERIFY(shows(label, "1", kLightGreen));
        QTRY_VERIFY_WITH_TIMEOUT(shows(label, "0", kRed), 1500);
        QVERIFY(label->isEnabled());
        QVERIFY(!rig.io().switchTimeout()->isActive());
    }

    void closedPortShowsTheConnectDialogAndSendsNothing() {
        Rig rig;
        QVERIFY(rig.unit.isValid());
        rig.tool.labels().setState(Bank::DO, 5, false);
        QTest::mouseClick(rig.page->labelDOval(5), Qt::LeftButton);
        QCOMPARE(rig.dialogs, 1);
        QVERIFY(shows(rig.page->labelDOval(5), "0", kRed));
        QVERIFY(rig.page->labelDOval(5)->isEnabled());
        QVERIFY(!rig.io().switchTimeout()->isActive());
        rig.page->cmdDORead()->click();
        QCOMPARE(rig.dialogs, 2);
        QCOMPARE(rig.page->cmdDORead()->text(), QStringLiteral("停止"));
        QVERIFY(rig.io().outputReadTimeout()->isActive());
        QTest::qWait(50);
        QVERIFY(rig.unit.received().isEmpty());
    }

    // Saves a picture of the page when OVRA_SCREENSHOT_DIR names a folder.
    void screenshot() {
        const QString dir = qEnvironmentVariable("OVRA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("OVRA_SCREENSHOT_DIR not set");
        Rig rig;
        DigitalLabels &m = rig.tool.labels();
        for (int i = 0; i < 12; ++i)
            m.setState(Bank::DI, i, i % 3 == 0);
        m.setState(Bank::DO, 0, true);
        m.setState(Bank::DO, 1, false);
        m.setLook(Bank::DO, 2, "1", IoTest::pendingOnColor());
        m.setEnabled(Bank::DO, 2, false);
        m.setLook(Bank::DO, 3, "7", kGreen);
        rig.page->ioTest()->cmdDIReadClick();
        IoTestPage *p = rig.page;
        p->setParent(nullptr);
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        QVERIFY(p->grab().save(dir + "/iotestpage.png"));
    }
};

QTEST_MAIN(TestIoTestPage)
#include "tst_iotestpage.moc"
