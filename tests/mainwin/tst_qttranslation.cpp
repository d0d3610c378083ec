#include "mainwin/qttranslation.h"
#include "mainwin/widgetmessages.h"
#include "common/msgbox.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Qt's own texts in Chinese whatever the locale: the standard buttons of the tool's
// message boxes and the file dialog's captions.
class TestQtTranslation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(installQtChineseTranslation(*qApp));
    }

    // The duplicate-template question, shown by the tool's message handler: its buttons
    // are the ones the text tells the user to choose.
    void questionBoxButtonsReadChinese() {
        QWidget owner;
        installWidgetMessages(&owner);
        QStringList buttons;
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            box->button(QMessageBox::Cancel)->click();
        });
        const MsgResult r =
            showMessage(QStringLiteral("选择 “是”保留原有记录"), QStringLiteral("提示"),
                        MsgButtons::YesNoCancel, MsgIcon::Question);
        setMessageHandler({});
        QCOMPARE(r, MsgResult::Cancel);
        QCOMPARE(buttons.size(), 3);
        QVERIFY2(buttons.contains(QStringLiteral("是(&Y)")), qPrintable(buttons.join(',')));
        QVERIFY(buttons.contains(QStringLiteral("否(&N)")));
        QVERIFY(buttons.contains(QStringLiteral("取消")));
    }

    void standardButtonsAndFileDialogReadChinese() {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));

        // Qt's own (non-native) Save dialog: its accept button and the labels.
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QStringList labels;
        for (const QLabel *l : dialog.findChildren<QLabel *>())
            labels << l->text();
        QVERIFY2(labels.join(' ').contains(QStringLiteral("文件名")), qPrintable(labels.join('|')));
        QCOMPARE(dialog.labelText(QFileDialog::Accept), QStringLiteral("保存(&S)"));
    }
};

QTEST_MAIN(TestQtTranslation)
#include "tst_qttranslation.moc"
