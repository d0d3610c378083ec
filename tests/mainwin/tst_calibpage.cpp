/*
 * Tests the calibration page with its input (AI) and output (AO) grids, the editors that open
 * inside their cells, and the buttons that turn the current row into a command for the unit. The
 * first cases use Page, a lone CalibPage whose frames end up in a FakeFramePort. The later ones
 * use Rig, the whole tool linked to a simulated unit, so that requests and answers travel the real
 * way. In both, row 0 of a grid is its header, and row n stands for the channel sent as n - 1. An
 * editor works on the current row and the buttons read that same row, so many cases first set the
 * row and the cells and then act.
 */
#include "common/tables.h"
#include "fakeframeport.h"
#include "link/seriallink.h"
#include "mainwin/calibpage.h"
#include "mainwin/gridview.h"
#include "mainwin/mainwindow.h"
#include "app/tool.h"
#include "protocol/channeltransfer.h"
#include "common/twips.h"
#include "msgrecorder.h"
#include "reference.h"
#include "protocol/calibration.h"
#include "simlink.h"
#include "simunit.h"
#include "toolonunit.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QTest>

#include <cstring>

using namespace Calib;

namespace {

constexpr int kWaitMs = kLoadCeilingMs;

QByteArray hex(const char *text) {
    return QByteArray::fromHex(QByteArray(text));
}

// Gives the four bytes of a float with the lowest first, whatever the byte order of the machine.
// For example 20.0 has the bits 0x41A00000 and becomes 00 00 A0 41, as in the AI full-scale frame
// further down.
QByteArray singleLE(float v) {
    std::uint32_t bits;
    // memcpy reads the bits without breaking the aliasing rules, as a pointer cast would.
    std::memcpy(&bits, &v, sizeof bits);
    QByteArray a;
    for (int i = 0; i < 4; ++i)
        a.append(char((bits >> (8 * i)) & 0xFF));
    return a;
}

void doubleClickCell(GridView *grid, int row, int col) {
    const QRect cell = grid->cellRect(row, col);
    QVERIFY(!cell.isEmpty());
    // Row 0 is drawn by the header, a widget of its own; a click sent to the grid's viewport would
    // never reach it. cellRect speaks in the grid's coordinates, so the point is mapped to
    // whichever widget gets the event.
    QWidget *target = row == 0 ? grid->horizontalHeader()->viewport() : grid->viewport();
    const QPoint at = target->mapFrom(grid, cell.center());
    // What the window system delivers: press, release, double click, release.
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

// For data rows only. The event goes straight to the viewport, so it arrives even where an open
// editor covers the cell.
void clickCell(GridView *grid, int row, int col) {
    const QRect cell = grid->cellRect(row, col);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->viewport()->mapFrom(grid, cell.center()));
}

// Delivers the event without moving the real focus, so a test can pick the reason freely. The
// editors treat a popup differently from a move to another control.
void loseFocus(QWidget *w, Qt::FocusReason reason = Qt::TabFocusReason) {
    QFocusEvent e(QEvent::FocusOut, reason);
    QCoreApplication::sendEvent(w, &e);
}

// The calibration frame on its own, shown, with the start-up's default ranges.
struct Page {
    // Members are initialised in the order of declaration: the page and both grid references use
    // tables, so tables has to stand first.
    Tables tables;
    CalibPage page{tables};
    GridModel &ai = *tables.aiCalib;
    GridModel &ao = *tables.aoCalib;
    FakeFramePort port;

    Page() {
        // Starts at row 1, because row 0 holds the headings.
        for (int r = 1; r < ai.rows(); ++r)
            ai.setText(r, kRangeCol, "10V");
        for (int r = 1; r < ao.rows(); ++r)
            ao.setText(r, kRangeCol, "10V");
        // Frames sent by the page are collected in port.sent; there is no unit and no answer.
        page.commands()->setTransport(port.transport());
        page.resize(twipsToPx(7700), twipsToPx(5700));
        page.show();
        // Keyboard focus is given only inside an active window.
        page.activateWindow();
    }
    // Cells have usable rectangles only after the window has been laid out and exposed, so each
    // test waits for this before clicking.
    bool ready() { return QTest::qWaitForWindowExposed(&page); }
    GridView *grid(bool output) const { return output ? page.gridAo() : page.gridAi(); }
    QList<QWidget *> editors() const {
        return {page.textAiSet(), page.comboAiChg(), page.textAoSet(), page.textAoVal(),
                page.comboAoChg()};
    }
    // Null when no editor is open, which the tests use to prove that one has closed. If two were
    // visible, the later one in editors() would be returned.
    QWidget *visibleEditor() const {
        QWidget *shown = nullptr;
        for (QWidget *e : editors())
            if (e->isVisible())
                shown = e;
        return shown;
    }
};

// The whole tool with its link on a simulated unit.
struct Rig : ToolOnUnit {
    // These initialisers read w, a member of the base class, which is complete before they run.
    CalibPage *page = w.calibPage();
    GridModel &ai = *w.tables().aiCalib;
    GridModel &ao = *w.tables().aoCalib;

    Rig() : ToolOnUnit(ToolOnUnitSetup{.unitRecords = false, .boxesAnsweredOk = false}) {
        // From here on the requests for the connect dialog are counted in dialogs instead of being
        // left to a real dialog.
        countConnectDialogs();
        for (int r = 1; r < ai.rows(); ++r)
            ai.setText(r, kRangeCol, "10V");
        for (int r = 1; r < ao.rows(); ++r)
            ao.setText(r, kRangeCol, "10V");
    }
    QPushButton *button(const QString &name) const { return page->findChild<QPushButton *>(name); }
};

} // namespace

// The slots up to the dividing line work on Page alone, those after it on Rig.
class TestCalibPage : public QObject {
    Q_OBJECT
private slots:
    void controlsCarryTheirNamesAndCaptions() {
        Tables tables;
        CalibPage page(tables);
        const QList<QPair<QString, QString>> buttons{
            {"CmdAIRead", "读采集值"},   {"CmdAIoffset", "零校准"},
            {"CmdAIcalib", "满度校准"},  {"CmdAIchgRead", "读取量程"},
            {"CmdAIchgSet", "设置量程"}, {"CmdAIRead9238", "读实际值"},
            {"CmdAOWrite", "写输出"},    {"CmdAOoffset", "零校准"},
            {"CmdAOcalib", "满校准"},    {"CmdAOchgRead", "读取量程"},
            {"CmdAOchgSet", "设置量程"}};
        for (const auto &[name, caption] : buttons) {
            auto *b = page.findChild<QPushButton *>(name);
            QVERIFY2(b, qPrintable(name));
            QCOMPARE(b->text(), caption);
            // The page is never shown here, so isHidden is the right question: it is true only for
            // controls hidden on purpose. Of the buttons that is CmdAIRead9238 alone.
            QCOMPARE(b->isHidden(), name == "CmdAIRead9238");
        }
        const QList<QPair<QString, QString>> editors{{"TextAIset", "实际测量模拟量输入值"},
                                                     {"TextAOset", "实际测量模拟量输出值"},
                                                     {"TextAOval", "实际测量模拟量输出值"}};
        for (const auto &[name, tip] : editors) {
            auto *e = page.findChild<QLineEdit *>(name);
            QVERIFY2(e, qPrintable(name));
            QCOMPARE(e->toolTip(), tip);
            QVERIFY(e->isHidden());
        }
        QCOMPARE(page.textAiSet()->palette().color(QPalette::Base), QColor(255, 255, 224));
        QVERIFY(page.textAiSet()->font().bold());
        QCOMPARE(page.textAiSet()->palette().color(QPalette::Text), QColor(Qt::blue));
        QCOMPARE(page.textAoVal()->palette().color(QPalette::Base), QColor(255, 224, 224));
        QCOMPARE(page.comboAoChg()->palette().color(QPalette::Base), QColor(255, 224, 224));
        QVERIFY(page.comboAiChg()->isHidden() && page.comboAoChg()->isHidden());
        // Row 0 of the model holds the column headings.
        QCOMPARE(tables.aiCalib->text(0, 3), QString("实测值"));
        QCOMPARE(tables.aoCalib->text(0, 2), QString("DTU输出值"));
        // The grids start on their first data row.
        QCOMPARE(tables.aiCalib->row(), 1);
        QCOMPARE(tables.aoCalib->row(), 1);
    }

    void doubleClickOpensTheCellsEditor_data() {
        QTest::addColumn<bool>("output");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("editor");
        // An empty editor name means that no editor may open. Inputs can be edited in columns 1
        // and 3, outputs in 1, 2 and 3; the header row and column 0 never open one.
        QTest::newRow("AI measured") << false << 3 << 3 << "TextAIset";
        QTest::newRow("AI range") << false << 8 << 1 << "ComboAIchg";
        QTest::newRow("AI module value") << false << 2 << 2 << "";
        QTest::newRow("AI error column") << false << 2 << 4 << "";
        QTest::newRow("AI fixed column") << false << 2 << 0 << "";
        QTest::newRow("AI header") << false << 0 << 3 << "";
        QTest::newRow("AO measured") << true << 2 << 3 << "TextAOset";
        QTest::newRow("AO output value") << true << 1 << 2 << "TextAOval";
        QTest::newRow("AO range") << true << 2 << 1 << "ComboAOchg";
        QTest::newRow("AO fixed column") << true << 1 << 0 << "";
        QTest::newRow("AO header") << true << 0 << 2 << "";
    }
    void doubleClickOpensTheCellsEditor() {
        QFETCH(bool, output);
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, editor);
        Page p;
        QVERIFY(p.ready());
        GridView *grid = p.grid(output);
        GridModel &model = *grid->gridModel();
        // Puts the current row at a known place, so for rows other than 1 the later check proves
        // that the double click moved it.
        model.setRow(1);
        doubleClickCell(grid, row, col);
        if (editor.isEmpty()) {
            QCOMPARE(p.visibleEditor(), nullptr);
            return;
        }
        QWidget *shown = p.visibleEditor();
        QVERIFY(shown);
        QCOMPARE(shown->objectName(), editor);
        QCOMPARE(model.row(), row);
        // Placed over the cell, a little wider; the whole row stays highlighted.
        const QRect cell = grid->cellRect(row, col).translated(grid->pos());
        // cellRect is relative to the grid; shifted by the grid's position it is in the page's
        // coordinates, the same as those of the editor.
        QCOMPARE(shown->geometry().topLeft(), cell.topLeft());
        QCOMPARE(shown->width(), cell.width() + twipsToPx(15));
        // Only text boxes take the height of the cell; a range list keeps a height of its own.
        if (qobject_cast<QLineEdit *>(shown))
            QCOMPARE(shown->height(), cell.height());
        // The current column is 1 and the selection runs to the last column, whichever cell was
        // double-clicked. The editor therefore cannot learn its target column from the model's
        // col().
        QCOMPARE(model.col(), 1);
        QCOMPARE(model.colSel(), model.cols() - 1);
    }

    // Enter and F2 open the current cell's editor as a double click does; Enter in the
    // editor writes the cell and hands the keys back to the grid.
    void keysOpenTheCurrentCellsEditor_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("F2") << int(Qt::Key_F2);
    }
    void keysOpenTheCurrentCellsEditor() {
        QFETCH(int, key);
        Page p;
        // Being exposed is not enough here: QApplication::focusWidget() gives a widget only while
        // the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&p.page));
        GridView *grid = p.page.gridAi();
        clickCell(grid, 2, 2);
        QTest::keyClick(grid, Qt::Key_Right); // onto the measured value
        QCOMPARE(p.ai.col(), 3);
        QTest::keyClick(grid, Qt::Key(key));
        QLineEdit *box = p.page.textAiSet();
        QCOMPARE(p.visibleEditor(), box);
        QCOMPARE(QApplication::focusWidget(), box);
        QCOMPARE(box->geometry().topLeft(), grid->cellRect(2, 3).translated(grid->pos()).topLeft());
        QTest::keyClicks(box, "5");
        QTest::keyClick(box, Qt::Key_Return);
        // Closing the editor must also return the focus, otherwise the Down key sent next would
        // have no effect for a real user.
        QCOMPARE(p.visibleEditor(), nullptr);
        QCOMPARE(p.ai.text(2, 3), QString("5"));
        QCOMPARE(QApplication::focusWidget(), grid);

        // The row stays highlighted from its range cell, whose list the key opens next.
        QTest::keyClick(grid, Qt::Key_Down);
        // The edit left the current column at 1, so one step down lands on the range cell of row 3
        // and the same key opens the list there.
        QTest::keyClick(grid, Qt::Key(key));
        QCOMPARE(p.visibleEditor(), p.page.comboAiChg());
        QCOMPARE(p.ai.row(), 3);
        QTest::keyClick(p.page.comboAiChg(), Qt::Key_Return);
        QCOMPARE(p.visibleEditor(), nullptr);
        QCOMPARE(QApplication::focusWidget(), grid);
    }

    // The box keeps its last text; the cell changes only when the text changes or the
    // box is double-clicked.
    void textEditorKeepsItsTextAndWritesOnChange() {
        Page p;
        QVERIFY(p.ready());
        QLineEdit *box = p.page.textAiSet();
        doubleClickCell(p.page.gridAi(), 1, 3);
        QVERIFY(box->isVisible());
        QTest::keyClicks(box, "5");
        QCOMPARE(p.ai.text(1, 3), QString("5"));
        // Moves the current row to 2 as well, so the next edit goes to another cell.
        clickCell(p.page.gridAi(), 2, 2); // a click on the grid hides the box
        QVERIFY(!box->isVisible());
        QCOMPARE(p.ai.row(), 2);

        doubleClickCell(p.page.gridAi(), 2, 3);
        QVERIFY(box->isVisible());
        // The box opens with the "5" typed for row 1 and the cursor behind it, yet row 2 stays
        // empty: opening an editor writes nothing.
        QCOMPARE(box->text(), QString("5"));
        QCOMPARE(box->cursorPosition(), 1);
        QCOMPARE(p.ai.text(2, 3), QString());
        // Added behind the kept "5", this gives "5.1" in row 2, while row 1 keeps its own value.
        QTest::keyClicks(box, ".1");
        QCOMPARE(p.ai.text(2, 3), QString("5.1"));
        QCOMPARE(p.ai.text(1, 3), QString("5"));

        // Double-clicking the box writes its text as it stands and hides it.
        p.ai.setText(2, 3, "+04.998"); // e.g. from the reference module meanwhile
        // The text of the box does not change here, so no change signal could do the write; the
        // double click has to write by itself and replace the newer value.
        QTest::mouseDClick(box, Qt::LeftButton);
        QVERIFY(!box->isVisible());
        QCOMPARE(p.ai.text(2, 3), QString("5.1"));

        // A hidden box writes nothing.
        box->setText("9");
        // setText emits the change signal for a hidden box too, so the write has to depend on the
        // box being visible.
        QCOMPARE(p.ai.text(2, 3), QString("5.1"));
    }

    // Enter in an in-cell box writes its text as it stands into the cell and closes it;
    // in a range list it takes the shown entry.
    void enterCommitsAndClosesTheEditor() {
        Page p;
        QVERIFY(p.ready());
        QLineEdit *box = p.page.textAiSet();
        doubleClickCell(p.page.gridAi(), 1, 3);
        QTest::keyClicks(box, "4.9");
        // Makes cell and box differ without touching the box. Enter then has to write the text
        // itself, as no change signal comes.
        p.ai.setText(1, 3, "+04.998"); // e.g. from the reference module meanwhile
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(!box->isVisible());
        QCOMPARE(p.ai.text(1, 3), QString("4.9"));

        doubleClickCell(p.page.gridAo(), 2, 2);
        QTest::keyClicks(p.page.textAoVal(), "10");
        // Key_Enter is the key of the number pad and Key_Return the main one; both must commit.
        QTest::keyClick(p.page.textAoVal(), Qt::Key_Enter);
        QVERIFY(!p.page.textAoVal()->isVisible());
        QCOMPARE(p.ao.text(2, 2), QString("10"));

        QComboBox *list = p.page.comboAoChg();
        doubleClickCell(p.page.gridAo(), 1, 1);
        QVERIFY(list->isVisible());
        // Setting the index from code does not emit activated, so the shown entry still waits for
        // the Return key to be taken over.
        list->setCurrentIndex(1);
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!list->isVisible());
        QCOMPARE(p.ao.text(1, 1), QString("20mA"));
    }

    // The range lists show their design colours: light yellow beside the inputs, light
    // red beside the outputs.
    void rangeListsDrawTheirColours_data() {
        QTest::addColumn<bool>("output");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("ComboAIchg") << false << QColor(255, 255, 224);
        QTest::newRow("ComboAOchg") << true << QColor(255, 224, 224);
    }
    void rangeListsDrawTheirColours() {
        QFETCH(bool, output);
        QFETCH(QColor, colour);
        Page p;
        QVERIFY(p.ready());
        doubleClickCell(p.grid(output), 1, 1);
        QComboBox *list = output ? p.page.comboAoChg() : p.page.comboAiChg();
        QVERIFY(list->isVisible());
        // Grabbing renders the list as it is drawn, so a style that ignores the palette would be
        // caught, which a look at the palette alone would miss.
        const QImage img = list->grab().toImage();
        // The colour most of the box shows.
        QHash<QRgb, int> counts;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ++counts[img.pixel(x, y)];
        QRgb most = 0;
        // counts.value gives 0 for a colour that is not in the table, so the first real entry
        // replaces the starting value. The text, the border and the arrow cover fewer pixels than
        // the background.
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it.value() > counts.value(most))
                most = it.key();
        QCOMPARE(QColor(most), colour);
    }

    void aoTextEditorsWriteTheirOwnColumn() {
        Page p;
        QVERIFY(p.ready());
        doubleClickCell(p.page.gridAo(), 2, 2);
        QTest::keyClicks(p.page.textAoVal(), "20");
        // The double click on the grid takes the focus from the first box, which closes it before
        // the second one opens on the same row.
        doubleClickCell(p.page.gridAo(), 2, 3);
        QVERIFY(!p.page.textAoVal()->isVisible()); // it lost the focus to the grid
        QTest::keyClicks(p.page.textAoSet(), "19.97");
        QCOMPARE(p.ao.text(2, 2), QString("20"));
        QCOMPARE(p.ao.text(2, 3), QString("19.97"));
        // The other output row stayed empty, so both boxes wrote to the current row only.
        QCOMPARE(p.ao.text(1, 2), QString());
    }

    void editorsHideByFocusAndGridClicks() {
        Page p;
        QVERIFY(p.ready());
        // Losing the focus to another control hides a text box; a popup does not.
        for (bool output : {false, true}) {
            for (int col : {2, 3}) {
                // The module value of an input has no editor, which leaves three text boxes to
                // check.
                if (!output && col == 2)
                    continue;
                doubleClickCell(p.grid(output), 1, col);
                QWidget *box = p.visibleEditor();
                QVERIFY(qobject_cast<QLineEdit *>(box));
                // A popup such as the context menu takes the focus for a moment; closing the box
                // then would take away the target of the menu's commands.
                loseFocus(box, Qt::PopupFocusReason);
                QVERIFY(box->isVisible());
                loseFocus(box);
                QVERIFY(!box->isVisible());
            }
        }
        // ComboAIchg hides when it loses the focus, ComboAOchg only by a choice or a
        // click on its grid.
        doubleClickCell(p.page.gridAi(), 1, 1);
        loseFocus(p.page.comboAiChg(), Qt::PopupFocusReason);
        QVERIFY(p.page.comboAiChg()->isVisible());
        loseFocus(p.page.comboAiChg());
        QVERIFY(!p.page.comboAiChg()->isVisible());
        doubleClickCell(p.page.gridAo(), 1, 1);
        loseFocus(p.page.comboAoChg());
        QVERIFY(p.page.comboAoChg()->isVisible());
        // Clicks the very cell the list lies over; the event is sent to the grid itself, so the
        // list does not swallow it.
        clickCell(p.page.gridAo(), 1, 1);
        QVERIFY(!p.page.comboAoChg()->isVisible());
    }

    void rangeListOpensOnTheCellsEntry_data() {
        QTest::addColumn<bool>("output");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("chosen"); // after one step down
        // A text the list does not offer opens it on its first entry, and the cell keeps that text
        // until the user chooses.
        QTest::newRow("AI 其它 opens on 10V") << false << "其它" << 0 << "20mA";
        // An empty "chosen" ends the test after the opening checks, without the step down.
        QTest::newRow("AI 20mA") << false << "20mA" << 1 << "";
        QTest::newRow("AO 10V") << true << "10V" << 0 << "20mA";
        QTest::newRow("AO empty opens on 10V") << true << "" << 0 << "20mA";
    }
    void rangeListOpensOnTheCellsEntry() {
        QFETCH(bool, output);
        QFETCH(QString, cell);
        QFETCH(int, index);
        QFETCH(QString, chosen);
        Page p;
        QVERIFY(p.ready());
        GridModel &model = *p.grid(output)->gridModel();
        QComboBox *list = output ? p.page.comboAoChg() : p.page.comboAiChg();
        const int row = output ? 2 : 5;
        model.setText(row, 1, cell);
        // Opened on another entry before: reopening must not write that one either.
        list->setCurrentIndex(1 - index);
        // The list has to move from the other entry to the cell's own while it opens, and that
        // move must not be taken for a choice of the user.
        doubleClickCell(p.grid(output), row, 1);
        QVERIFY(list->isVisible());
        QCOMPARE(list->currentIndex(), index);
        QCOMPARE(model.text(row, 1), cell);
        if (chosen.isEmpty())
            return;
        // On a closed combo box the Down key selects the next entry and emits activated, as a pick
        // with the mouse does; this writes the cell and hides the list.
        QTest::keyClick(list, Qt::Key_Down); // the user picks the next entry
        QCOMPARE(model.text(row, 1), chosen);
        QVERIFY(!list->isVisible());
        // Another row of the same grid still has its range, so the choice went to the current row
        // only.
        QCOMPARE(model.text(row == 2 ? 1 : 2, 1), QString("10V"));
    }

    // Qt still emits the list's signals while it is hidden; the hidden list writes nothing.
    void hiddenRangeListWritesNothing() {
        Page p;
        QVERIFY(p.ready());
        for (QComboBox *list : {p.page.comboAiChg(), p.page.comboAoChg()}) {
            // The index change and both signals together cover each way a choice is reported. The
            // current row is 1, so a write by the hidden list would turn its "10V" into "20mA".
            list->setCurrentIndex(1);
            emit list->activated(1);
            emit list->textActivated("20mA");
        }
        QCOMPARE(p.ai.text(1, 1), QString("10V"));
        QCOMPARE(p.ao.text(1, 1), QString("10V"));
    }

    void buttonsWorkOnTheCurrentRow() {
        Page p;
        QVERIFY(p.ready());
        MsgRecorder boxes;
        // The click makes row 2 current, which the frame carries as channel 01. The output 10 goes
        // out as an eight-byte double with its lowest byte first: 00 00 00 00 00 00 24 40.
        clickCell(p.page.gridAo(), 2, 1);
        p.ao.setText(2, 2, "10");
        p.page.cmdAoWrite()->click();
        clickCell(p.page.gridAi(), 4, 2);
        // Row 4 becomes channel 03 and the range "20mA" the last byte 01 of the second frame.
        p.ai.setText(4, 1, "20mA");
        p.page.cmdAiChgSet()->click();
        QCOMPARE(p.port.sent, (QList<QByteArray>{hex("6886000A10010000000000002440"
                                                     "0383"),
                                                 withCrc(hex("688B0003080301"))}));
        QVERIFY(boxes.shown.isEmpty());
    }

    // --- The whole tool on a simulated unit ----------------------------------------

    void buttonsSendTheirFrames_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("output");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("cells"); // columns 1..3
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("读采集值") << "CmdAIRead" << false << 1 << QStringList{"10V", "", ""}
                                  << hex("68820001032C20");
        // The measured value goes out as a four-byte float after the channel byte.
        QTest::newRow("AI 零校准 row 2")
            << "CmdAIoffset" << false << 2 << QStringList{"10V", "", "0.004"}
            << withCrc(hex("688B00060A01") + singleLE(0.004f));
        QTest::newRow("AI 满度校准 row 1")
            << "CmdAIcalib" << false << 1 << QStringList{"20mA", "", "20"}
            << hex("688B00060B000000A0413FEE");
        QTest::newRow("AI 设置量程 row 1")
            << "CmdAIchgSet" << false << 1 << QStringList{"20mA", "", ""}
            << hex("688B0003080001AC3B");
        // This request is plain text for the reference module, ended by a carriage return, without
        // the frame header and checksum.
        QTest::newRow("读实际值") << "CmdAIRead9238" << false << 1 << QStringList{"10V", "", ""}
                                  << QByteArray("#00\r");
        QTest::newRow("写输出 row 2") << "CmdAOWrite" << true << 2 << QStringList{"10V", "10", ""}
                                      << hex("6886000A10010000000000002440"
                                             "0383");
        QTest::newRow("AO 零校准 row 1")
            << "CmdAOoffset" << true << 1 << QStringList{"10V", "0", "0.012"}
            << withCrc(hex("688B00060C00") + singleLE(0.012f));
        // "2E1" is compared as a number: it equals 20, the full scale of 20mA, and is accepted.
        // The frame carries the measured 19.96 and not the output value.
        QTest::newRow("AO 满校准 row 2")
            << "CmdAOcalib" << true << 2 << QStringList{"20mA", "2E1", "19.96"}
            << withCrc(hex("688B00060D01") + singleLE(19.96f));
        QTest::newRow("AO 设置量程 row 2")
            << "CmdAOchgSet" << true << 2 << QStringList{"20mA", "", ""}
            << withCrc(hex("688B0003090101"));
    }
    void buttonsSendTheirFrames() {
        QFETCH(QString, button);
        QFETCH(bool, output);
        QFETCH(int, row);
        QFETCH(QStringList, cells);
        QFETCH(QByteArray, expected);
        Rig r;
        MsgRecorder boxes;
        QVERIFY(r.open());
        GridModel &g = output ? r.ao : r.ai;
        // The buttons take their channel from the current row, so the row has to be set before the
        // click.
        g.setRow(row);
        for (int c = 1; c <= 3; ++c)
            g.setText(row, c, cells[c - 1]);
        QPushButton *b = r.button(button);
        QVERIFY(b);
        b->click();
        QVERIFY(r.unit.waitForRequests(1, kWaitMs));
        // Compared as hex text, so a failure shows the bytes in readable form.
        QCOMPARE(r.unit.received().toHex(' '), expected.toHex(' '));
        QVERIFY(boxes.shown.isEmpty());
    }

    // A refused command sends nothing: the first bytes the unit gets are those of the
    // request sent after it.
    void refusedCommandsSendNothing() {
        Rig r;
        MsgRecorder boxes;
        QVERIFY(r.open());
        // The output 19.99 is not the full-scale value 20 of the 20mA range, so the first click is
        // refused for it, although a measured value is present.
        r.ao.setText(1, 2, "19.99");
        r.ao.setText(1, 1, "20mA");
        r.ao.setText(1, 3, "19.9");
        r.button("CmdAOcalib")->click();
        // "其它" has no full scale to compare with, so the user is asked to choose a range first.
        r.ao.setText(2, 1, "其它");
        r.ao.setText(2, 2, "10");
        r.ao.setText(2, 3, "9.9");
        r.ao.setRow(2);
        r.button("CmdAOcalib")->click();
        r.button("CmdAIcalib")->click(); // no measured value
        // Row 2 is still current; without an output value there is nothing to write.
        r.ao.setText(2, 2, "");
        r.button("CmdAOWrite")->click();
        QCOMPARE(boxes.shown.size(), 4);
        QCOMPARE(boxes.shown[0].text, QString("输出值必须为满量程值 20"));
        QCOMPARE(boxes.shown[1].text, QString("请选择通道量程"));
        QCOMPARE(boxes.shown[2].text, QString("请设置实测值"));
        QCOMPARE(boxes.shown[3].text, QString("请设置输出值"));
        // A refused calibration leaves the measured value in its cell, whereas a sent one clears
        // it.
        QCOMPARE(r.ao.text(1, 3), QString("19.9"));
        // An accepted request serves as the marker: received() holds all bytes so far, so equality
        // proves that the four clicks before it sent nothing.
        r.button("CmdAIRead")->click();
        QVERIFY(r.unit.waitForRequests(1, kWaitMs));
        QCOMPARE(r.unit.received(), hex("68820001032C20"));
    }

    void closedPortShowsTheConnectDialog() {
        Rig r;
        MsgRecorder boxes;
        r.ai.setText(1, 2, "1.000");
        // With the measured value missing, the calibration click could also end in a message box.
        // The closed port has to be noticed first: two dialog requests and no box.
        r.ai.setText(1, 3, "");
        r.button("CmdAIRead")->click();
        r.button("CmdAIcalib")->click();
        QCOMPARE(r.dialogs, 2);
        QVERIFY(boxes.shown.isEmpty());
        // The old reading stays when the request cannot be sent; on an open port the column is
        // cleared at once.
        QCOMPARE(r.ai.text(1, 2), QString("1.000"));
    }

    void analogValuesFillTheValueColumn() {
        Rig r;
        QVERIFY(r.open());
        // The unit reports ten channels; the table has rows for eight.
        r.unit.setFrameRule(0x82, [](const QByteArray &f) {
            // Byte 4 is the first one after the four-byte header. Only the request with 03 there
            // gets an answer built for it.
            if (f.size() < 5 || quint8(f[4]) != 0x03)
                return QByteArray();
            QByteArray payload = hex("030010");
            // Replaces the placeholder in the third byte with the real number of channels that
            // follow.
            payload[2] = char(10);
            // Channel i carries i + 0.5, except channel 1 with -1.25 to check the sign. Row 3
            // shows channel 2 and so gets 2.500.
            for (int i = 0; i < 10; ++i)
                payload += singleLE(i == 1 ? -1.25f : 0.5f + float(i));
            return SimUnit::frame(0x02, payload);
        });
        r.ai.setText(3, 2, "old");
        r.button("CmdAIRead")->click();
        QCOMPARE(r.ai.text(3, 2), QString()); // cleared at once
        // Waits for the last row, channel 7 with 0.5 + 7 = 7.500; the rows above are then checked
        // without waiting. Channels 8 and 9 have no row and must do no harm.
        QTRY_COMPARE_WITH_TIMEOUT(r.ai.text(8, 2), QString("7.500"), kWaitMs);
        QCOMPARE(r.ai.text(1, 2), QString("0.500"));
        QCOMPARE(r.ai.text(2, 2), QString("-1.250"));
        QCOMPARE(r.ai.text(3, 2), QString("2.500"));
    }

    // "读实际值" asks the reference module; its answer fills the measured values, which a
    // full-scale calibration then sends.
    void referenceModuleFillsTheMeasuredColumn() {
        Rig r;
        QVERIFY(r.open());
        // The answer is ">", then eight fields of seven characters without separators, then a
        // carriage return, so the fields can be told apart only by their fixed width.
        QByteArray answer(">");
        const QStringList fields{"+20.013", "+19.998", "+00.002", "-00.001",
                                 "+10.000", "+05.125", "+00.000", "+09.999"};
        for (const QString &f : fields)
            answer += f.toLatin1();
        answer += "\r";
        r.unit.setTextReply("#00", answer); // the unit matches the command without its CR
        r.button("CmdAIRead9238")->click();
        QTRY_COMPARE_WITH_TIMEOUT(r.ai.text(8, 3), QString("+09.999"), kWaitMs);
        for (int row = 1; row <= 8; ++row)
            QCOMPARE(r.ai.text(row, 3), fields[row - 1]);
        QCOMPARE(r.unit.requests(), QList<QByteArray>{QByteArray("#00\r")});

        r.ai.setRow(2);
        r.button("CmdAIcalib")->click();
        QVERIFY(r.unit.waitForRequests(2, kWaitMs));
        // Row 2 gives channel 01, and "+19.998" from its measured cell is sent as a float.
        QCOMPARE(r.unit.requests().at(1).toHex(' '),
                 withCrc(hex("688B00060B01") + singleLE(19.998f)).toHex(' '));
        // The value that was sent is cleared from its row, while the readings of the other rows
        // remain.
        QCOMPARE(r.ai.text(2, 3), QString());
        QCOMPARE(r.ai.text(1, 3), QString("+20.013"));
    }

    // "读取量程" is the channel-table read of its kind, refused while that table is
    // written.
    void readRangePressesTheChannelReadToggle() {
        Rig r;
        QVERIFY(r.open());
        ChannelTransfer &channels = r.tool.channels();
        // The button starts the same transfer as the toggle of the channel table, so it can be
        // watched and stopped through ChannelTransfer.
        r.button("CmdAOchgRead")->click();
        QVERIFY(channels.reading(KindAO));
        QVERIFY(r.unit.waitForRequests(1, kWaitMs));
        // Only the start of the first request is compared, enough to tell which table is being
        // read.
        QVERIFY(r.unit.requests().at(0).startsWith(QByteArray::fromHex("688a00020400")));
        // The same toggle ends a running read.
        channels.readToggle(KindAO); // stop
        QVERIFY(!channels.reading(KindAO));

        r.w.tables().channel[KindAI]->setRows(2);
        // Starts a write of the AI table, so that the read button of the same kind has something
        // to collide with.
        channels.writeToggle(KindAI);
        QVERIFY(channels.writing(KindAI));
        r.button("CmdAIchgRead")->click();
        QVERIFY(!channels.reading(KindAI));
        // The refusal comes from the running write and not from the link, so no connect dialog is
        // asked for.
        QCOMPARE(r.dialogs, 0);
        // Ends the write, so that no transfer is running when the rig is torn down.
        channels.writeToggle(KindAI);
    }
};

QTEST_MAIN(TestCalibPage)
#include "tst_calibpage.moc"
