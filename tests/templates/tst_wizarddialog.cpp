#include "link/connectdialog.h"
#include "mainwin/devicepage.h"
#include "mainwin/gridview.h"
#include "mainwin/mainwindow.h"
#include "protocol/devicelist.h"
#include "protocol/readall.h"
#include "app/tool.h"
#include "common/twips.h"
#include "msgrecorder.h"
#include "reference.h"
#include "protocol/devrecord.h"
#include "protocol/devicelist.h"
#include "templates/wizarddialog.h"
#include "wizardfixture.h"
#include "wizardopen.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using W = WizardModel;
using namespace DeviceTable;

namespace {

// What a preview box draws: the columns of its picture that hold the text's ink.
QPair<int, int> inkColumns(QLineEdit *box) {
    const QImage img = box->grab().toImage();
    const QColor base = box->palette().color(QPalette::Base);
    int first = -1;
    int last = -1;
    for (int x = 0; x < img.width(); ++x) {
        for (int y = 0; y < img.height(); ++y) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - base.red()) + std::abs(c.green() - base.green()) +
                    std::abs(c.blue() - base.blue()) >
                60) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// The box shows its whole text: it draws the same ink as a box of its kind wide enough
// never to scroll, and its cursor positions lie where that box has them (no scroll).
void verifyShownWhole(QLineEdit *box, const QString &text) {
    QCOMPARE(box->text(), text);
    QLineEdit ref;
    ref.setFont(box->font());
    ref.setFrame(box->hasFrame());
    ref.setTextMargins(box->textMargins());
    ref.setAlignment(box->alignment());
    ref.setPalette(box->palette());
    ref.setReadOnly(box->isReadOnly());
    ref.setText(text);
    ref.resize(box->width() + 400, box->height());
    const QPair<int, int> want = inkColumns(&ref);
    const QPair<int, int> got = inkColumns(box); // painting settles the box's scroll
    auto cursorAt = [](QLineEdit *e, int pos) {
        const int saved = e->cursorPosition();
        e->setCursorPosition(pos);
        const int x = e->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
        e->setCursorPosition(saved);
        return x;
    };
    const int n = int(text.size());
    const QString where = QString("%1 \"%2\": width %3, ink %4..%5 (unscrolled %6..%7), "
                                  "cursor %8..%9 (unscrolled %10..%11)")
                              .arg(box->objectName(), text)
                              .arg(box->width())
                              .arg(got.first)
                              .arg(got.second)
                              .arg(want.first)
                              .arg(want.second)
                              .arg(cursorAt(box, 0))
                              .arg(cursorAt(box, n))
                              .arg(cursorAt(&ref, 0))
                              .arg(cursorAt(&ref, n));
    QVERIFY2(want.first >= 0, qPrintable(where));
    QVERIFY2(got == want, qPrintable(where));
    QVERIFY2(cursorAt(box, 0) == cursorAt(&ref, 0) && cursorAt(box, n) == cursorAt(&ref, n),
             qPrintable(where));
    QVERIFY2(box->width() >= QFontMetrics(box->font()).horizontalAdvance(text), qPrintable(where));
}

} // namespace

class TestWizardDialog : public QObject {
    Q_OBJECT

    // A started tool on a program folder whose template holds one user template.
    struct Started {
        QTemporaryDir dir;
        MsgRecorder msgs;
        std::unique_ptr<Tool> tool;
        bool start() {
            if (!makeTemplateFile(
                    dir.filePath("src/src.mdb"),
                    {modelRow(1, "M1"), templateRow({{"devName", "mine"}, {"devCode", 1}}),
                     templateRow({{"devName", "M1"}, {"devSn", 1}, {"valStart", 3}})}))
                return false;
            tool = std::make_unique<Tool>(dir.path());
            tool->start();
            return true;
        }
        GridModel &grid() { return *tool->window().tables().device; }
        // "新建设备" once the start-up's connect dialog is up: the wizard, made the
        // active window; nullptr when it does not come.
        WizardDialog *openNewActive() {
            if (!QTest::qWaitFor([this] {
                    return tool->connectDialogs().dialog() &&
                           tool->connectDialogs().dialog()->isVisible();
                }))
                return nullptr;
            tool->deviceList().xinJianClick();
            WizardDialog *dlg = openedWizard(*tool);
            if (!dlg)
                return nullptr;
            QApplication::setActiveWindow(dlg);
            return QTest::qWaitForWindowActive(dlg) ? dlg : nullptr;
        }
    };

    // Saves a picture of the wizard when OVRA_SCREENSHOT_DIR names a folder.
    static void shoot(QWidget *w, const QString &name) {
        // With the variable unset the name is empty and no picture is taken, so normal runs write
        // no files.
        const QString dir = qEnvironmentVariable("OVRA_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(dir + "/" + name + ".png");
    }

private slots:
    // The new row must be gone as soon as the Cancel click returns, while the window itself may
    // take some turns of the event loop to go.
    void newModeOpensOnStepOneAndCancelRemovesRow() {
        Started s;
        QVERIFY(s.start());
        DevicePage *page = s.tool->window().devicePage();
        // A disabled widget ignores mouse events, so the page has to be enabled for the click to
        // count.
        page->setEnabled(true);
        QTest::mouseClick(page->cmdXinJian(), Qt::LeftButton);
        // Row 0 is the heading, so the appended device is row 1; its "*" marks it as not yet
        // written by the wizard.
        QCOMPARE(s.grid().rows(), 2);
        QCOMPARE(s.grid().text(1, ColMark), QString("*"));
        WizardDialog *dlg = openedWizard(*s.tool);
        QVERIFY(dlg);
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->windowTitle(), QString("新建设备-数据解析-1"));
        QVERIFY(!page->grid()->isEnabled());
        QVERIFY(dlg->page(1)->isVisible());
        QVERIFY(!dlg->page(2)->isVisible());
        QCOMPARE(dlg->nameBox()->currentText(), QString("mine"));
        // Two entries: the general "其它设备" and the model M1 from the template file.
        QCOMPARE(dlg->list(W::ComboDevName)->count(), 2);
        QCOMPARE(dlg->field(W::TextCmdStr)->text(), QString());
        QVERIFY(!dlg->cmdPre()->isEnabled());
        shoot(dlg, "wizard-step1");

        // Opening again only recaptions the one wizard.
        openWizard(*s.tool, 1, false);
        QCOMPARE(openedWizard(*s.tool), dlg);
        QCOMPARE(dlg->windowTitle(), QString("编辑-数据解析-1"));
        openWizard(*s.tool, 1, true);

        QTest::mouseClick(dlg->cmdQuXiao(), Qt::LeftButton);
        QCOMPARE(s.grid().rows(), 1); // the appended row is gone
        QTRY_VERIFY(!openedWizard(*s.tool));
        QVERIFY(page->grid()->isEnabled());
    }

    void typingAndClicksGoThroughTheModel() {
        Started s;
        QVERIFY(s.start());
        s.tool->deviceList().xinJianClick();
        WizardDialog *dlg = openedWizard(*s.tool);
        QVERIFY(dlg);
        QLineEdit *bytes = dlg->field(W::TextValBytes);
        bytes->clear();
        QTest::keyClicks(bytes, "300");
        QCOMPARE(bytes->text(), QString("255"));
        QCOMPARE(dlg->model().text(W::TextValBytes), QString("255"));
        QLineEdit *pos = dlg->field(W::TextBackPos);
        pos->clear();
        QTest::keyClicks(pos, "25");
        QCOMPARE(pos->text(), QString("0"));

        // The command preview: a CRC over the typed command.
        dlg->list(W::ComboCheck)->setCurrentIndex(3);
        emit dlg->list(W::ComboCheck)->activated(3);
        dlg->list(W::ComboCheckBytes)->setCurrentIndex(2);
        emit dlg->list(W::ComboCheckBytes)->activated(2);
        QTest::keyClicks(dlg->field(W::TextCmdStr), "01 03 00 00 00 02");
        QCOMPARE(dlg->field(W::TextCRC)->text(), QString("C4 0B"));
        QVERIFY(dlg->field(W::TextCRC)->isVisible());

        QTest::mouseClick(dlg->toggleButton(10), Qt::LeftButton);
        QCOMPARE(dlg->toggleButton(10)->text(), QString("Hex")); // 01 cannot be a character
        QCOMPARE(s.msgs.shown.last().text, QString("不能转换为ASCII码字符"));

        for (int step = 2; step <= 7; ++step) {
            QTest::mouseClick(dlg->cmdNext(), Qt::LeftButton);
            QVERIFY(dlg->page(step)->isVisible());
            QVERIFY(!dlg->page(step - 1)->isVisible());
            shoot(dlg, QString("wizard-step%1").arg(step));
        }
        QCOMPARE(dlg->cmdNext()->text(), W::finishText());
        QVERIFY(dlg->cmdPre()->isEnabled());

        dlg->nameBox()->lineEdit()->clear();
        QTest::keyClicks(dlg->nameBox()->lineEdit(), "new dev");
        QTest::mouseClick(dlg->cmdNext(), Qt::LeftButton);
        QTRY_VERIFY(!openedWizard(*s.tool));
        QCOMPARE(s.grid().text(1, ColDevName), QString("new dev"));
        QCOMPARE(s.grid().text(1, ColValBytes), QString("255"));
        QCOMPARE(s.grid().text(1, ColDevCode), QString("2"));
        QCOMPARE(s.grid().text(1, ColMark), QString());
        QCOMPARE(s.tool->templates().GetUserDevName(2), QString("new dev"));
        QVERIFY(s.tool->window().devicePage()->grid()->isEnabled());
    }

    // "(B)", "(N)" and "(F)" of the step buttons work with Alt; the captions keep their
    // texts.
    void stepButtonsAnswerTheirAltLetters() {
        Started s;
        QVERIFY(s.start());
        WizardDialog *dlg = s.openNewActive(); // after the start-up's connect dialog
        QVERIFY(dlg);
        // A shortcut presses its button as a click does, after the button's short
        // pressed look.
        auto alt = [](Qt::Key key) {
            QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        };
        alt(Qt::Key_N);
        QTRY_VERIFY(dlg->page(2)->isVisible());
        alt(Qt::Key_B);
        QTRY_VERIFY(dlg->page(1)->isVisible());
        for (int step = 2; step <= 7; ++step) {
            alt(Qt::Key_N);
            QTRY_VERIFY(dlg->page(step)->isVisible());
        }
        QCOMPARE(dlg->cmdNext()->text(), W::finishText());
        QCOMPARE(dlg->cmdPre()->text(), QString("< 上一步(B) "));
        // No "(N)" on the last step (from the button: a text box would take the letter).
        dlg->cmdNext()->setFocus();
        alt(Qt::Key_N);
        QVERIFY(passTime(300)); // past the pressed look a click would have
        QVERIFY(dlg->page(7)->isVisible());
        alt(Qt::Key_F);
        QTRY_VERIFY(!openedWizard(*s.tool));
    }

    // The check value stands behind the command text as the box draws it.
    void checkValueStandsAfterTheDrawnCommand_data() {
        QTest::addColumn<bool>("characters");
        QTest::addColumn<QString>("command");
        QTest::newRow("characters") << true << "@01";
        QTest::newRow("hex") << false << "01 03 00 00 00 02";
    }
    void checkValueStandsAfterTheDrawnCommand() {
        QFETCH(bool, characters);
        QFETCH(QString, command);
        Started s;
        QVERIFY(s.start());
        s.tool->deviceList().xinJianClick();
        WizardDialog *dlg = openedWizard(*s.tool);
        QVERIFY(dlg);
        if (characters)
            QTest::mouseClick(dlg->toggleButton(10), Qt::LeftButton); // empty: caption only
        dlg->list(W::ComboCheck)->setCurrentIndex(3);
        emit dlg->list(W::ComboCheck)->activated(3);
        QLineEdit *cmd = dlg->field(W::TextCmdStr);
        QTest::keyClicks(cmd, command);
        QLineEdit *crc = dlg->field(W::TextCRC);
        QVERIFY(crc->isVisible());
        cmd->setCursorPosition(int(cmd->text().size()));
        const int drawnEnd = cmd->x() + cmd->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
        QVERIFY2(crc->x() >= drawnEnd, qPrintable(QString("%1 < %2").arg(crc->x()).arg(drawnEnd)));
        QVERIFY(crc->x() < drawnEnd + twipsToPx(300));
    }

    void editModeLoadsTheRowAfterItsDelay() {
        Started s;
        QVERIFY(s.start());
        s.grid().setRows(2);
        s.grid().setRow(1);
        s.grid().setText(1, ColDevName, "M1");
        s.grid().setText(1, ColAttr, "开入,采集（读）");
        s.grid().setText(1, ColValStart, "12");
        s.grid().setText(1, ColCmdLen, "6");
        s.grid().setText(1, ColCmdData, "01 03 00 00 00 02 ");
        s.tool->deviceList().gridDoubleClick();
        WizardDialog *dlg = openedWizard(*s.tool);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QString("编辑-数据解析-1"));
        QVERIFY(!s.tool->window().devicePage()->grid()->isEnabled());
        QVERIFY(dlg->timer1()->isActive());
        QTRY_COMPARE(dlg->field(W::TextValStart)->text(), QString("12"));
        QCOMPARE(dlg->list(W::ComboDevName)->currentText(), QString("M1"));
        QCOMPARE(dlg->field(W::TextCmdStr)->text(), QString("01 03 00 00 00 02 "));
        QVERIFY(!dlg->timer1()->isActive());
        // Cancel in edit mode keeps the row.
        QTest::mouseClick(dlg->cmdQuXiao(), Qt::LeftButton);
        QTRY_VERIFY(!openedWizard(*s.tool));
        QCOMPARE(s.grid().rows(), 2);
        QCOMPARE(s.grid().text(1, ColValStart), QString("12"));
    }

    // The check value and the placeholder show their whole texts after every edit of the
    // command: their boxes take the width the font gives their texts, whatever a box
    // scrolled before, and stand behind the command.
    void previewBoxesShowTheirTextWhole() {
        TemplateDb db;
        GridModel grid(DeviceTable::ColumnCount, 2);
        const QMap<int, QString> cells{{ColAttr, "开入,采集（读）"},
                                       {ColXieYi, "Modbus RTU"},
                                       {ColCheck, "16位CRC HEX"},
                                       {ColCheckBytes, "2 字节"},
                                       {ColCmdLen, "6"},
                                       {ColCmdData, "01 03 00 00 00 02 "}};
        for (auto it = cells.begin(); it != cells.end(); ++it)
            grid.setText(1, it.key(), it.value());
        grid.setRow(1);
        auto *dlg = new WizardDialog(db, grid);
        QPointer<WizardDialog> alive(dlg);
        dlg->showForm();
        dlg->model().setCaption("编辑-数据解析-1");
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        QTRY_COMPARE(dlg->field(W::TextCmdStr)->text(), QString("01 03 00 00 00 02 "));
        QLineEdit *cmd = dlg->field(W::TextCmdStr);
        QLineEdit *crc = dlg->field(W::TextCRC);
        QLineEdit *val = dlg->field(W::TextDataVal);
        QVERIFY(crc->isVisible());
        verifyShownWhole(crc, "C4 0B");

        // One character typed and deleted, then more: the value comes back whole.
        cmd->setFocus();
        cmd->end(false);
        QTest::keyClicks(cmd, "1");
        verifyShownWhole(crc, dlg->model().text(W::TextCRC));
        QTest::keyClick(cmd, Qt::Key_Backspace);
        verifyShownWhole(crc, "C4 0B");
        QTest::keyClick(cmd, Qt::Key_Backspace);
        QTest::keyClicks(cmd, " 0");
        verifyShownWhole(crc, dlg->model().text(W::TextCRC));
        QTest::keyClick(cmd, Qt::Key_Backspace);
        QTest::keyClick(cmd, Qt::Key_Backspace);
        QTest::keyClicks(cmd, " ");
        verifyShownWhole(crc, "C4 0B");

        // A write command: its placeholder whole behind it, the check value behind that.
        dlg->list(W::ComboDataRW)->setCurrentIndex(1);
        emit dlg->list(W::ComboDataRW)->activated(1);
        QLineEdit *bytes = dlg->field(W::TextValBytes);
        bytes->selectAll();
        QTest::keyClicks(bytes, "2");
        cmd->selectAll();
        QTest::keyClicks(cmd, "01 05 00 00");
        QVERIFY(val->isVisible());
        verifyShownWhole(val, "00 00 ");
        for (int k = 0; k < 3; ++k) {
            QTest::keyClick(cmd, Qt::Key_Backspace);
            QTest::keyClicks(cmd, "0");
            verifyShownWhole(val, "00 00 ");
            verifyShownWhole(crc, dlg->model().text(W::TextCRC));
        }
        const QFontMetrics fm(cmd->font());
        const int cmdEnd = cmd->x() + 2 + fm.horizontalAdvance(cmd->text()); // unscrolled
        QVERIFY(val->x() + 2 >= cmdEnd);
        QVERIFY(crc->x() >= val->x() + 2 + fm.horizontalAdvance(val->text()));
        shoot(dlg, "wizard-preview");
        delete dlg;
    }

    // The step counters show the step: Tab passes them by and typing cannot change them.
    void stepCountersAreNoTabStops() {
        Started s;
        QVERIFY(s.start());
        WizardDialog *dlg = s.openNewActive(); // after the start-up's connect dialog
        QVERIFY(dlg);
        const QList<QLineEdit *> counters{dlg->field(W::TextRenWuDan_0),
                                          dlg->field(W::TextRenWuDan_1)};
        dlg->cmdNext()->setFocus();
        QSet<QWidget *> reached;
        for (int k = 0; k < 80; ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.insert(QApplication::focusWidget());
        }
        QVERIFY(reached.contains(dlg->cmdQuXiao()));
        for (QLineEdit *c : counters) {
            QVERIFY(!reached.contains(c));
            QTest::keyClicks(c, "9");
        }
        QCOMPARE(counters[0]->text(), QString("1"));
        QCOMPARE(counters[1]->text(), QString("7"));
        QCOMPARE(dlg->model().text(W::TextRenWuDan_1), QString("7"));
    }

    // When the wizard closes the focus goes back to what opened it: "新建设备", or the
    // grid for a row opened in edit mode; never on to "清空全部设置".
    void focusReturnsToTheOpener_data() {
        QTest::addColumn<bool>("newDevice");
        QTest::addColumn<bool>("finish");
        QTest::newRow("new, finish") << true << true;
        QTest::newRow("new, cancel") << true << false;
        QTest::newRow("edit, finish") << false << true;
        QTest::newRow("edit, cancel") << false << false;
    }
    void focusReturnsToTheOpener() {
        QFETCH(bool, newDevice);
        QFETCH(bool, finish);
        Started s;
        QVERIFY(s.start());
        QTRY_VERIFY(s.tool->connectDialogs().dialog()->isVisible());
        s.tool->connectDialogs().dialog()->hide();
        MainWindow &w = s.tool->window();
        DevicePage *page = w.devicePage();
        page->setEnabled(true);
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QWidget *opener = newDevice ? static_cast<QWidget *>(page->cmdXinJian())
                                    : static_cast<QWidget *>(page->grid());
        if (newDevice) {
            page->cmdXinJian()->setFocus();
            QTest::keyClick(page->cmdXinJian(), Qt::Key_Space);
        } else {
            s.grid().setRows(2);
            s.grid().setRow(1);
            page->grid()->setFocus();
            s.tool->deviceList().gridDoubleClick();
        }
        WizardDialog *dlg = openedWizard(*s.tool);
        QVERIFY(dlg);
        QVERIFY(!opener->isEnabled() || !page->grid()->isEnabled());
        QTRY_VERIFY(QApplication::activeWindow() == dlg);
        if (finish) {
            for (int step = 1; step <= W::kSteps; ++step)
                QTest::mouseClick(dlg->cmdNext(), Qt::LeftButton);
        } else {
            QTest::mouseClick(dlg->cmdQuXiao(), Qt::LeftButton);
        }
        QTRY_VERIFY(!openedWizard(*s.tool));
        // The main window's own focus too, which a window manager gives back when the
        // window is activated again.
        QCOMPARE(w.focusWidget(), opener);
        QTRY_COMPARE(QApplication::focusWidget(), opener);
    }

    void helpTextsAreNotCutOff() {
        // Every label of a page is shown whole: one line fits its width, a wrapped
        // label has room for its lines, and no label runs past its page.
        TemplateDb db;
        GridModel grid(DeviceTable::ColumnCount, 2);
        WizardDialog dlg(db, grid);
        for (int step = 1; step <= W::kSteps; ++step) {
            QGroupBox *page = dlg.page(step);
            for (QLabel *l : page->findChildren<QLabel *>()) {
                const QFontMetrics m(l->font());
                const QRect need = m.boundingRect(
                    QRect(0, 0, l->width(), 10000),
                    l->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine, l->text());
                QVERIFY2(need.width() <= l->width() && need.height() <= l->height(),
                         qPrintable(QString("step %1: %2").arg(step).arg(l->text())));
                QVERIFY2(l->geometry().right() <= page->width(), qPrintable(l->text()));
            }
        }
    }
};

// QTEST_MAIN creates the application object that the widgets and the event loop need.
QTEST_MAIN(TestWizardDialog)
#include "tst_wizarddialog.moc"
