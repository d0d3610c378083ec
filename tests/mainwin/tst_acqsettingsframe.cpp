#include "mainwin/acqsettingsframe.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using F = AcqSettingsModel::Field;

class TestAcqSettingsFrame : public QObject {
    Q_OBJECT
private slots:
    void showsTheDesignValuesUnderTheirNames() {
        AcqSettingsModel model;
        AcqSettingsFrame frame(&model);
        QCOMPARE(frame.findChild<QLineEdit *>("TxtPeriod")->text(), QString("1"));
        QCOMPARE(frame.findChild<QLineEdit *>("TxtTimeOut")->text(), QString("5"));
        QCOMPARE(frame.findChild<QLineEdit *>("TextReSend")->text(), QString("0"));
        QCOMPARE(frame.findChild<QLineEdit *>("TxtUpLoadTime")->text(), QString("10"));
        QCOMPARE(frame.findChild<QLineEdit *>("TextSaveRec")->text(), QString("0"));
        QVERIFY(frame.findChild<QRadioButton *>("Option9")->isChecked());
        QVERIFY(!frame.findChild<QRadioButton *>("Option10")->isChecked());
        QVERIFY(frame.findChild<QCheckBox *>("CheckHis")->isHidden());
    }

    void typedTextIsClamped() {
        AcqSettingsModel model;
        AcqSettingsFrame frame(&model);
        QLineEdit *period = frame.edit(F::TxtPeriod);
        period->clear();
        QTest::keyClicks(period, "300");
        QCOMPARE(period->text(), QString("255"));
        QCOMPARE(model.text(F::TxtPeriod), QString("255"));
        QLineEdit *resend = frame.edit(F::TextReSend);
        resend->clear();
        QTest::keyClicks(resend, "11");
        QCOMPARE(resend->text(), QString("10"));
    }

    void modelChangesShowInTheFrame() {
        AcqSettingsModel model;
        AcqSettingsFrame frame(&model);
        model.clearForRead();
        QCOMPARE(frame.edit(F::TxtTimeOut)->text(), QString());
        AcqSettings s;
        s.period = 0;
        s.timeout = 9;
        s.flags = 0x80;
        model.show(s);
        QCOMPARE(frame.edit(F::TxtTimeOut)->text(), QString("9"));
        QVERIFY(frame.option10()->isChecked());
        QVERIFY(frame.checkHis()->isChecked());
        frame.option9()->click();
        QVERIFY(model.autoAcquire());
    }
};

QTEST_MAIN(TestAcqSettingsFrame)
#include "tst_acqsettingsframe.moc"
