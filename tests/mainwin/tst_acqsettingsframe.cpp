/*
 * Checks that AcqSettingsFrame and AcqSettingsModel stay in step both ways: typed text is limited
 * and lands in the model, and changes of the model appear in the fields. Those cases work on a
 * bare frame that is never shown. The layout case starts the whole Tool instead, because sizes
 * mean something only once the real window has laid out its widgets.
 */
#include "mainwin/acqsettingsframe.h"

#include "app/tool.h"
#include "mainwin/devicepage.h"
#include "mainwin/mainwindow.h"
#include "msgrecorder.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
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
        // The frame itself is not shown, so isVisible would be false for every child; isHidden
        // tells whether the box was hidden on purpose.
        QVERIFY(frame.findChild<QCheckBox *>("CheckHis")->isHidden());
    }

    // In the frame "采集设置（全局）" of the started window, each field is as high as its
    // font needs, and every field, label and option lies whole inside the frame.
    void fieldsGetTheHeightTheirFontNeeds() {
        MsgRecorder boxes;
        QTemporaryDir dir;
        Tool tool(dir.path());
        tool.start();
        QGroupBox *frame3 = tool.window().devicePage()->frame3();
        auto *fields = frame3->findChild<AcqSettingsFrame *>();
        QVERIFY(fields);
        const QRect room = frame3->rect();
        // geometry() is given in the coordinates of the parent, so this check holds only while the
        // fields are a direct child of the frame.
        QVERIFY2(room.contains(fields->geometry()), "the fields reach out of the frame");
        const QList<QLineEdit *> edits = fields->findChildren<QLineEdit *>();
        QCOMPARE(edits.size(), 5);
        for (QLineEdit *e : edits) {
            QVERIFY2(e->height() >= e->sizeHint().height(),
                     qPrintable(QStringLiteral("%1: %2 px, needs %3")
                                    .arg(e->objectName())
                                    .arg(e->height())
                                    .arg(e->sizeHint().height())));
            // Five digits show whole.
            QVERIFY(e->fontMetrics().horizontalAdvance(QStringLiteral("65000")) <
                    e->contentsRect().width());
        }
        for (QWidget *c : fields->findChildren<QWidget *>()) {
            // A hidden widget takes no part in the layout, so its geometry says nothing.
            if (c->isHidden())
                continue;
            QVERIFY2(fields->rect().contains(c->geometry()), qPrintable(c->objectName()));
            if (auto *label = qobject_cast<QLabel *>(c))
                QVERIFY2(label->width() >= label->sizeHint().width() &&
                             label->height() >= label->fontMetrics().height(),
                         qPrintable(label->text()));
        }
    }

    void typedTextIsClamped() {
        AcqSettingsModel model;
        AcqSettingsFrame frame(&model);
        QLineEdit *period = frame.edit(F::TxtPeriod);
        // The field starts with "1"; without clearing it the digits would be added to that.
        period->clear();
        // The keys arrive one at a time: "3" and "30" pass, and the third digit makes 300, which
        // is cut to 255.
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
        // The way back: after show() option10 is the checked one, so this click is a real change,
        // and it must reach the model.
        frame.option9()->click();
        QVERIFY(model.autoAcquire());
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestAcqSettingsFrame)
#include "tst_acqsettingsframe.moc"
