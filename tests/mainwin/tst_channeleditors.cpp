/*
 * Drives a real main window and checks that the channel editors, the grid rows and the window's
 * hooks stay in step. Text flows in three directions: an edit goes into the grid's current row,
 * loadRowIntoEditors brings a row back into the widgets, and fillRowFromEditors copies the widgets
 * into a given row. While a row loads, the side effects of a user's choice, such as the range
 * reset and the phone picker, must stay quiet. Grid row 0 is the header, so channel n sits in row
 * n. Tests share no state, since each builds its own window.
 */
#include "barewindow.h"
#include "common/gridmodel.h"
#include "mainwin/channeleditors.h"
#include "mainwin/channelpage.h"
#include "mainwin/gridview.h"
#include "mainwin/mainwindow.h"
#include "mainwin/pagescroll.h"
#include "mainwin/phonepage.h"
#include "mainwin/phonepicker.h"
#include "protocol/channelcodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

using namespace ChannelEditLogic;

// Lets ChannelKind travel in a QVariant, which QTest::addColumn and QFETCH need for the data
// tables below. It has to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(ChannelKind)

namespace {

// A started main window with the channel editors and nothing else of the tool; the
// tables start empty (header row only), as after the start-up.
struct Fixture {
    Fixture() {
        editors = wireChannelEditors(w);
        w.hooks().showConnectDialog = [](QWidget *) {};
        editors->openPhonePicker = [this](int kind) {
            pickerOpened << kind;
            maskWhenPickerOpened = editors->phoneMask();
        };
        w.load();
    }

    // Hands out the window's own model, not a copy, so writes show up in the page at once. k
    // indexes the table array directly and must be a valid channel kind.
    GridModel &grid(int k) { return *w.tables().channel[k]; }
    // The cast yields null when the column's editor is another widget class, and callers use the
    // result unchecked. A test must therefore pick the accessor that fits the column: line, text
    // or list.
    QLineEdit *line(ChannelKind k, int col) {
        return qobject_cast<QLineEdit *>(editors->editor(k, col));
    }
    QPlainTextEdit *text(ChannelKind k, int col) {
        return qobject_cast<QPlainTextEdit *>(editors->editor(k, col));
    }
    QComboBox *list(ChannelKind k, int col) {
        return qobject_cast<QComboBox *>(editors->editor(k, col));
    }
    // Appends channel rows filled from the editors, as the channel pick does, and makes
    // the last one current.
    void addRows(int k, int n) {
        // The new row's index is the old row count, because row 0 is the header. On a fresh table,
        // addRows(k, 2) fills rows 1 and 2 and leaves rows() at 3 with row 2 current.
        GridModel &g = grid(k);
        for (int i = 0; i < n; ++i) {
            g.setRows(g.rows() + 1);
            editors->fillRowFromEditors(k, g.rows() - 1);
        }
        g.setRow(g.rows() - 1);
    }
    // Writes from column 0 rightwards and straight into the model, bypassing the editors. Columns
    // beyond the end of cells keep their text, so a short list changes only the start of a row.
    void setRow(int k, int row, const QStringList &cells) {
        for (int c = 0; c < cells.size(); ++c)
            grid(k).setText(row, c, cells.at(c));
    }
    // Takes a snapshot of a whole row, so that a test can compare it later and notice a write to
    // any column.
    QStringList rowCells(int k, int row) {
        QStringList cells;
        for (int c = 0; c < grid(k).cols(); ++c)
            cells << grid(k).text(row, c);
        return cells;
    }
    // The user chooses an entry of a list.
    static void choose(QComboBox *c, int index) {
        // Setting the index from code does not emit activated(), which Qt keeps for user action,
        // so it is emitted by hand. The index goes first so that a handler reading the list sees
        // the new entry.
        c->setCurrentIndex(index);
        emit c->activated(index);
    }
    // Sends key events instead of calling setText, so the editor passes through each intermediate
    // text. Typing 300 gives an empty box, then 3, 30 and 300, and only the last of these is out
    // of range.
    static void type(QLineEdit *e, const QString &typed) {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, typed);
    }

    BareWindow bare;
    // A reference into bare, so bare has to stay declared above it: members are initialised in
    // declaration order.
    MainWindow &w = bare.w;
    // Set in the constructor from wireChannelEditors; the fixture does not delete it.
    ChannelEditors *editors = nullptr;
    QList<int> pickerOpened;
    int maskWhenPickerOpened = -1;
};

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data is not a test itself but fills
// the table for the slot of the same name, which then runs once per row.
class TestChannelEditors : public QObject {
    Q_OBJECT
private slots:
    void editorsSitInTheirFrames() {
        Fixture f;
        // isVisible() is true only when all parents are shown too, and positions are settled only
        // after layout. Hence the window is shown, the tab selected and the exposure awaited
        // before anything is measured.
        f.w.show();
        f.w.selectTab(1);
        QVERIFY(QTest::qWaitForWindowExposed(&f.w));
        for (int k = 0; k < kChannelKinds; ++k) {
            f.w.showChannelKind(k);
            QVERIFY(f.w.channelPage(k)->isVisible());
            for (const EditorSpec &s : editorSpecs(static_cast<ChannelKind>(k))) {
                QWidget *e = f.editors->editor(static_cast<ChannelKind>(k), s.column);
                // Ends the test with the editor's name if a column has no editor, before the next
                // line dereferences the pointer.
                QVERIFY2(e, qPrintable(s.objectName));
                QCOMPARE(e->objectName(), s.objectName);
                // In its frame's editor area, and shown whole there once the area has
                // scrolled to it: inside the frame and above the frame's buttons.
                ChannelPage *page = f.w.channelPage(k);
                QScrollArea *area = page->editorScroll();
                QVERIFY(page->editorArea()->isAncestorOf(e));
                // Measured in the scrolled content's own coordinates, which is what
                // ensureVisible() expects.
                const QRect inArea(e->mapTo(area->widget(), QPoint(0, 0)), e->size());
                // Scrolls to the editor's centre with margins of half its size plus one, so that
                // the whole widget comes into view. An editor 81 wide gets a margin of 41 on each
                // side.
                area->ensureVisible(inArea.center().x(), inArea.center().y(),
                                    inArea.width() / 2 + 1, inArea.height() / 2 + 1);
                // Must be taken after the scroll, because scrolling moves the content within the
                // page. This rectangle and the viewport's are both in page coordinates and can be
                // compared directly.
                const QRect inFrame(e->mapTo(page, QPoint(0, 0)), e->size());
                const QRect shown(area->viewport()->mapTo(page, QPoint(0, 0)),
                                  area->viewport()->size());
                QVERIFY2(shown.contains(inFrame),
                         qPrintable(QString("%1 %2,%3 %4x%5 outside %6,%7 %8x%9")
                                        .arg(s.objectName)
                                        .arg(inFrame.x())
                                        .arg(inFrame.y())
                                        .arg(inFrame.width())
                                        .arg(inFrame.height())
                                        .arg(shown.x())
                                        .arg(shown.y())
                                        .arg(shown.width())
                                        .arg(shown.height())));
                QVERIFY(page->rect().contains(shown));
                // QRect::bottom() is the last pixel row inside the rectangle, so the strict
                // comparison lets the viewport end directly above the button without overlapping
                // it.
                QVERIFY(shown.bottom() < page->addRowButton()->y());
            }
        }
        // The page's own lists are the editors of their columns.
        QCOMPARE(f.editors->editor(KindAI, 3), f.w.channelPage(KindAI)->typeList());
        QCOMPARE(f.editors->editor(KindAO, 2), f.w.channelPage(KindAO)->powerOnList());
        QCOMPARE(f.editors->recipientList(KindDI)->objectName(), QStringLiteral("ComboBJPhone_0"));
        QCOMPARE(f.editors->recipientList(KindAI)->objectName(), QStringLiteral("ComboBJPhone_1"));
        // No recipient is selected at the start, which is why a row filled from untouched editors
        // gets an empty recipient cell.
        QCOMPARE(f.editors->recipientList(KindAI)->currentIndex(), -1);
        QCOMPARE(f.editors->doLink(7)->objectName(), QStringLiteral("CheckDoLink_7"));
        QCOMPARE(f.line(KindDI, 2)->text(), QStringLiteral("5"));
        QCOMPARE(f.line(KindAO, 5)->text(), QStringLiteral("10"));
    }

    // Some columns hold whole numbers within 0 to 255, while others accept any number. The rows
    // take both ends of the range, texts that are not numbers, and columns without a limit.
    void typingClampsIntoTheRow_data() {
        QTest::addColumn<ChannelKind>("kind");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("DI count 300") << KindDI << 3 << "300"
                                      << "255";
        QTest::newRow("DI filter 256") << KindDI << 2 << "256"
                                       << "255";
        QTest::newRow("DI interval -3") << KindDI << 4 << "-3"
                                        << "0";
        // Text that is not entirely a number is kept as typed; it is neither cut to 12 nor
        // replaced by 0.
        QTest::newRow("DI count 12abc") << KindDI << 6 << "12abc"
                                        << "12abc";
        QTest::newRow("DI count abc") << KindDI << 3 << "abc"
                                      << "abc";
        QTest::newRow("AI upload band 300") << KindAI << 4 << "300"
                                            << "255";
        QTest::newRow("AI low interval -1") << KindAI << 14 << "-1"
                                            << "0";
        // Same page as the row above, yet -300 stays while -1 became 0: the limit belongs to the
        // column, not to the channel kind.
        QTest::newRow("AI threshold unclamped") << KindAI << 11 << "-300"
                                                << "-300";
        QTest::newRow("DO pulse unclamped") << KindDO << 3 << "-5"
                                            << "-5";
        QTest::newRow("AO default unclamped") << KindAO << 8 << "999"
                                              << "999";
    }
    void typingClampsIntoTheRow() {
        QFETCH(ChannelKind, kind);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        Fixture f;
        f.addRows(kind, 2);
        // addRows left row 2 current. Moving back to row 1 shows that edits follow the current row
        // and not the last one added.
        f.grid(kind).setRow(1);
        const QStringList row2 = f.rowCells(kind, 2);
        Fixture::type(f.line(kind, column), typed);
        QCOMPARE(f.line(kind, column)->text(), expected);
        QCOMPARE(f.grid(kind).text(1, column), expected);
        QCOMPARE(f.rowCells(kind, 2), row2); // only the current row
    }

    // setText() emits textChanged but not textEdited, so both the clamp and the write to the row
    // have to work without a keystroke.
    void codeSetTextIsClampedToo() {
        Fixture f;
        f.addRows(KindAI, 1);
        f.line(KindAI, 9)->setText(QStringLiteral("1000"));
        QCOMPARE(f.line(KindAI, 9)->text(), QStringLiteral("255"));
        QCOMPARE(f.grid(KindAI).text(1, 9), QStringLiteral("255"));
    }

    // With only the header present there is no channel row to write to. The widgets still react
    // among themselves, so choosing AO type 1 puts 20 into box 5, but the header stays intact and
    // no row is added.
    void withoutAChannelRowEditorsChangeNothing() {
        Fixture f;
        for (int k = 0; k < kChannelKinds; ++k)
            QCOMPARE(f.grid(k).rows(), 1);
        const QStringList header = f.rowCells(KindAO, 0);
        Fixture::type(f.line(KindAO, 4), QStringLiteral("7"));
        QCOMPARE(f.line(KindAO, 4)->text(), QStringLiteral("7"));
        Fixture::choose(f.list(KindAO, 3), 1);
        QCOMPARE(f.line(KindAO, 5)->text(), QStringLiteral("20"));
        QCOMPARE(f.rowCells(KindAO, 0), header);
        QCOMPARE(f.grid(KindAO).rows(), 1);

        const QStringList diHeader = f.rowCells(KindDI, 0);
        // Choosing recipients would normally open the picker; without a row to receive the result
        // it must stay closed, as the last check shows.
        Fixture::choose(f.editors->recipientList(KindDI), RecipientChosen);
        f.editors->linkOut()->click();
        f.editors->doLink(2)->click();
        QCOMPARE(f.rowCells(KindDI, 0), diHeader);
        QVERIFY(f.pickerOpened.isEmpty());
    }

    // Entry 1 gives an upper limit of 20, the other entries 10. Entry 0 appears for AI only and
    // falls under the default of 10.
    void typeChoiceResetsTheRangeBoxes_data() {
        QTest::addColumn<ChannelKind>("kind");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("top");
        QTest::newRow("AI current") << KindAI << 1 << "20";
        QTest::newRow("AI voltage") << KindAI << 2 << "10";
        QTest::newRow("AI other") << KindAI << 0 << "10";
        QTest::newRow("AO current") << KindAO << 1 << "20";
        QTest::newRow("AO voltage") << KindAO << 2 << "10";
    }
    void typeChoiceResetsTheRangeBoxes() {
        QFETCH(ChannelKind, kind);
        QFETCH(int, entry);
        QFETCH(QString, top);
        Fixture f;
        f.addRows(kind, 1);
        const int first = rangeBoxFirstColumn(kind);
        // The row holds other limits than the boxes show (a channel picked without
        // loading): the row still receives the defaults.
        f.setRow(kind, 1, {});
        // Written into the model only, so the boxes do not notice. A box that already shows its
        // default emits no textChanged when set again, so the reset cannot count on that signal to
        // overwrite these cells.
        for (int i = 0; i < 4; ++i)
            f.grid(kind).setText(1, first + i, QStringLiteral("7"));
        Fixture::choose(f.list(kind, 3), entry);
        // The four boxes are two pairs of lower and upper limit, and both pairs get the same
        // defaults: entry 1 gives 0, 20, 0, 20.
        const QStringList expected{"0", top, "0", top};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(f.line(kind, first + i)->text(), expected.at(i));
            QCOMPARE(f.grid(kind).text(1, first + i), expected.at(i));
        }
        QCOMPARE(f.grid(kind).text(1, 3), f.list(kind, 3)->itemText(entry));
    }

    // The power-on list is also a list on the AO page, but unlike the type list in column 3 it
    // must leave the range cells from column 4 on alone.
    void powerOnChoiceWritesOnlyItsColumn() {
        Fixture f;
        f.addRows(KindAO, 1);
        f.grid(KindAO).setText(1, 4, QStringLiteral("4"));
        Fixture::choose(f.list(KindAO, 2), 2);
        QCOMPARE(f.grid(KindAO).text(1, 2), QStringLiteral("上电默认值"));
        QCOMPARE(f.grid(KindAO).text(1, 4), QStringLiteral("4"));
    }

    // Calls the hooks directly, with no list choice behind them. writeThrough puts the list's
    // present text into column 3, and resetRangeBoxes turns 4, 20, 1, 2 in columns 5 to 8 into 0,
    // 10, 0, 10; column 4 between them stays empty.
    void startupHooksWriteThroughAndReset() {
        Fixture f;
        f.addRows(KindAI, 1);
        f.setRow(KindAI, 1, {"", "CH1", "5", "", "", "4", "20", "1", "2"});
        f.w.hooks().writeThrough(f.list(KindAI, 3));
        f.w.hooks().resetRangeBoxes(KindAI);
        QCOMPARE(f.rowCells(KindAI, 1).mid(3, 6), QStringList({"其它", "", "0", "10", "0", "10"}));
    }

    void clickedRowLoadsIntoTheEditors() {
        Fixture f;
        f.w.show();
        f.w.selectTab(1);
        f.w.showChannelKind(KindAI);
        QVERIFY(QTest::qWaitForWindowExposed(&f.w));
        f.addRows(KindAI, 2);
        f.setRow(KindAI, 1,
                 {"", "CH1", "5", "电压0－10V", "3", "0", "10", "0", "10", "1", "60", "9.5", "高",
                  "2", "30", "0.5", "低", "0"});
        // The limits 4, 20, 0, 100 differ from the 0, 20, 0, 20 that choosing this type would set,
        // so a reset during loading would show up in the row comparison.
        const QStringList row2{"",  "CH2", "7", "电流0－20mA", "",  "4",  "20", "0", "100",
                               "0", "60",  "",  "门开\n了",    "0", "60", "",   "",  "16777215"};
        f.setRow(KindAI, 2, row2);
        // Loads row 1 first, so the editors hold other values and the click on row 2 has to
        // replace them.
        f.editors->loadRowIntoEditors(KindAI, 1);
        QCOMPARE(f.list(KindAI, 3)->currentIndex(), 2);

        GridView *view = f.w.channelPage(KindAI)->grid();
        // cellRect() is in the view's coordinates, but the mouse event goes to the viewport, so
        // the point is mapped across.
        const QPoint at = view->viewport()->mapFrom(view, view->cellRect(2, 3).center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);

        QCOMPARE(f.grid(KindAI).row(), 2);
        QCOMPARE(f.list(KindAI, 3)->currentIndex(), 1);
        for (int col : {2, 5, 6, 7, 8, 9, 10})
            QCOMPARE(f.line(KindAI, col)->text(), row2.at(col));
        QCOMPARE(f.text(KindAI, 12)->toPlainText(), QStringLiteral("门开\n了"));
        QCOMPARE(f.text(KindAI, 16)->toPlainText(), QString());
        QCOMPARE(f.editors->recipientList(KindAI)->currentIndex(), int(RecipientWholeTable));
        QCOMPARE(f.rowCells(KindAI, 2), row2); // the type's reset was held back
        QVERIFY(!f.editors->loadingRow());

        // Editing a field now updates the loaded row.
        Fixture::type(f.line(KindAI, 8), QStringLiteral("150"));
        QCOMPARE(f.grid(KindAI).text(2, 8), QStringLiteral("150"));
        QCOMPARE(f.grid(KindAI).text(1, 8), QStringLiteral("10"));
    }

    // A row made current with the keys is loaded as a clicked one is: the editors show
    // it, and what is typed goes into it and nowhere else.
    void rowChosenWithTheKeysLoadsIntoTheEditors_data() {
        QTest::addColumn<ChannelKind>("kind");
        QTest::addColumn<int>("column"); // a text editor of the page
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("to");
        QTest::newRow("DI Up twice") << KindDI << 2 << 4 << int(Qt::Key_Up) << 0 << 2 << 2;
        QTest::newRow("AI Down") << KindAI << 2 << 1 << int(Qt::Key_Down) << 0 << 1 << 2;
        QTest::newRow("DO Page Up") << KindDO << 3 << 4 << int(Qt::Key_PageUp) << 0 << 1 << 1;
        QTest::newRow("AO Page Down") << KindAO << 4 << 1 << int(Qt::Key_PageDown) << 0 << 1 << 4;
        QTest::newRow("DI Ctrl+Home")
            << KindDI << 3 << 3 << int(Qt::Key_Home) << int(Qt::ControlModifier) << 1 << 1;
        QTest::newRow("AO Ctrl+End")
            << KindAO << 4 << 2 << int(Qt::Key_End) << int(Qt::ControlModifier) << 1 << 4;
    }
    void rowChosenWithTheKeysLoadsIntoTheEditors() {
        QFETCH(ChannelKind, kind);
        QFETCH(int, column);
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, presses);
        QFETCH(int, to);
        Fixture f;
        f.w.show();
        f.w.selectTab(1);
        f.w.showChannelKind(kind);
        QVERIFY(QTest::qWaitForWindowExposed(&f.w));
        f.addRows(kind, 4);
        GridModel &g = f.grid(kind);
        // The values 21 to 24 tell the rows apart and lie within 0 to 255, so no clamp can alter
        // them. They go into the model only and reach the editor through loading alone.
        for (int r = 1; r <= 4; ++r)
            g.setText(r, column, QString::number(20 + r));

        // The user clicks a row: the editors show it.
        GridView *view = f.w.channelPage(kind)->grid();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->viewport()->mapFrom(view, view->cellRect(from, 2).center()));
        QLineEdit *editor = f.line(kind, column);
        QCOMPARE(editor->text(), QString::number(20 + from));

        // Each press moves on from the row the previous one reached: for "DI Up twice" the row
        // goes 4, 3, 2, and the editor must end up with the text of the last.
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(g.row(), to);
        QCOMPARE(f.w.channelPage(kind)->picker()->currentText(), QStringLiteral("CH%1").arg(to));
        QCOMPARE(editor->text(), QString::number(20 + to));

        // Typing after the move proves that the editor now belongs to the new row; the row left
        // behind must keep its number.
        Fixture::type(editor, QStringLiteral("7"));
        QCOMPARE(g.text(to, column), QStringLiteral("7"));
        QCOMPARE(g.text(from, column), QString::number(20 + from));
    }

    void loadingSetsThePickerAndHighlightsTheRow() {
        Fixture f;
        f.addRows(KindDI, 3);
        GridModel &g = f.grid(KindDI);
        // Starts from the opposite of what loading should leave, so the checks on selection mode
        // and highlight cannot pass by default.
        g.setSelectionMode(GridModel::SelectionMode::Free);
        g.setHighlight(false);
        QSignalSpy picked(f.w.channelPage(KindDI)->picker(), &QComboBox::editTextChanged);
        f.editors->loadRowIntoEditors(KindDI, 2);
        QCOMPARE(f.w.channelPage(KindDI)->picker()->currentText(), QStringLiteral("CH2"));
        // The picker's text may change once only; a second signal would mean that loading had set
        // it twice or reacted to its own change.
        QCOMPARE(picked.size(), 1);
        QCOMPARE(g.row(), 2);
        QCOMPARE(g.col(), 1);
        // The selection runs from column 1 to the last column, leaving out column 0.
        QCOMPARE(g.colSel(), kChannelCols[KindDI] - 1);
        QCOMPARE(g.selectionMode(), GridModel::SelectionMode::ByRow);
        QVERIFY(g.highlight());
    }

    // What row loading changes in a row: clamped texts, list texts not in the list,
    // and the link cell put in its normal form when a box changed.
    void loadingNormalisesOnlyWhatTheEditorsCannotShow_data() {
        QTest::addColumn<ChannelKind>("kind");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("expected");
        // Loading clamps like typing does: 300 becomes 255 and -7 becomes 0, and the corrected
        // texts are written back into the row.
        QTest::newRow("DI count above 255")
            << KindDI << QStringList{"", "CH1", "5", "300", "-7", "", "0", "60", "", "5", ""}
            << QStringList{"", "CH1", "5", "255", "0", "", "0", "60", "", "5", ""};
        QTest::newRow("DI text kept")
            << KindDI
            << QStringList{"", "CH1", "12abc", "abc", "60", "a\nb", "0", "x", "c", "x", ""}
            << QStringList{"", "CH1", "12abc", "abc", "60", "a\nb", "0", "x", "c", "x", ""};
        // An empty type falls back to the "other" entry, and the row receives that entry's text.
        // The limits 4, 20, 0, 100 stay, since a type set by loading does not reset them.
        QTest::newRow("AI empty type")
            << KindAI << QStringList{"",  "CH1", "5", "", "",  "4",  "20", "0", "100",
                                     "0", "60",  "",  "", "0", "60", "",   "",  ""}
            << QStringList{"",  "CH1", "5", "其它", "",  "4",  "20", "0", "100",
                           "0", "60",  "",  "",     "0", "60", "",   "",  ""};
        // List texts must match an entry in full. The type here is only the beginning of a real
        // entry's text, and still it loads as "other".
        QTest::newRow("AO unknown type and mode")
            << KindAO << QStringList{"", "CH1", "x", "电流", "4", "20", "0", "100", "0", "0", ""}
            << QStringList{"", "CH1", "无操作", "其它", "4", "20", "0", "100", "0", "0", ""};
        QTest::newRow("DO mode kept")
            << KindDO << QStringList{"", "CH1", "上电默认开状态", "3", "开", "关"}
            << QStringList{"", "CH1", "上电默认开状态", "3", "开", "关"};
    }
    void loadingNormalisesOnlyWhatTheEditorsCannotShow() {
        QFETCH(ChannelKind, kind);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, expected);
        Fixture f;
        f.addRows(kind, 1);
        f.setRow(kind, 1, cells);
        f.editors->loadRowIntoEditors(kind, 1);
        QCOMPARE(f.rowCells(kind, 1), expected);
        // Loading twice changes nothing more.
        f.editors->loadRowIntoEditors(kind, 1);
        QCOMPARE(f.rowCells(kind, 1), expected);
    }

    void fillRowTakesTheEditorsTexts() {
        Fixture f;
        f.addRows(KindDI, 1);
        f.line(KindDI, 3)->setText(QStringLiteral("2"));
        f.text(KindDI, 5)->setPlainText(QStringLiteral("门开"));
        // Adds row 2 without making it current, so the fill has to go by the row number it is
        // given; the name CH2 follows from that number too.
        f.grid(KindDI).setRows(3);
        f.editors->fillRowFromEditors(KindDI, 2);
        QCOMPARE(f.rowCells(KindDI, 2),
                 QStringList({"", "CH2", "5", "2", "60", "门开", "0", "60", "", "", ""}));
        // Row 3 lies past the end, since three rows means 0 to 2. Reading it gives empty texts,
        // and the fill must not have written there.
        QCOMPARE(f.rowCells(KindDI, 3), QStringList(kChannelCols[KindDI], QString()));
    }

    void recipientChoice_data() {
        QTest::addColumn<ChannelKind>("kind");
        QTest::newRow("DI") << KindDI;
        QTest::newRow("AI") << KindAI;
    }
    void recipientChoice() {
        QFETCH(ChannelKind, kind);
        Fixture f;
        f.addRows(kind, 1);
        const int col = recipientColumn(kind);
        QComboBox *list = f.editors->recipientList(kind);

        Fixture::choose(list, RecipientWholeTable);
        // 16777215 is 0xFFFFFF, a mask with all 24 low bits set.
        QCOMPARE(f.grid(kind).text(1, col), QStringLiteral("16777215"));
        QCOMPARE(f.editors->phoneMask(), kWholePhoneTable);

        Fixture::choose(list, RecipientSender);
        QCOMPARE(f.grid(kind).text(1, col), QStringLiteral("0"));
        QCOMPARE(f.editors->phoneMask(), 0);

        // Written behind the editors' back while phoneMask() is still 0 from the sender choice.
        // Choosing recipients must therefore take the mask from the row's cell, here 5, which is
        // bits 0 and 2.
        f.grid(kind).setText(1, col, QStringLiteral("5"));
        Fixture::choose(list, RecipientChosen);
        QCOMPARE(f.pickerOpened, QList<int>{int(kind)});
        QCOMPARE(f.editors->phoneMask(), 5);
        QCOMPARE(f.grid(kind).text(1, col), QStringLiteral("5")); // until the picker confirms
    }

    // Without a stand-in the phone page's picker opens; its hand-back loads back as the
    // entry of the value it wrote.
    void chosenRecipientsOpenThePhonePicker_data() {
        QTest::addColumn<int>("confirmed");
        QTest::addColumn<int>("entry");
        QTest::newRow("none ticked") << 0 << int(RecipientSender);
        // Twenty ticks make 2^20 - 1 = 1048575, which is not the whole-table value 16777215, so
        // the cell loads back as chosen recipients.
        QTest::newRow("all 20 ticked") << 1048575 << int(RecipientChosen);
    }
    void chosenRecipientsOpenThePhonePicker() {
        QFETCH(int, confirmed);
        QFETCH(int, entry);
        // Builds the window by hand because Fixture replaces openPhonePicker, and here the wired
        // default has to run.
        BareWindow bare;
        MainWindow &w = bare.w;
        ChannelEditors *editors = wireChannelEditors(w);
        w.hooks().showConnectDialog = [](QWidget *) {};
        w.load();
        PhonePicker *picker = w.phonePage()->picker();
        GridModel &g = *w.tables().channel[KindAI];
        g.setRows(3);
        editors->fillRowFromEditors(KindAI, 1);
        editors->fillRowFromEditors(KindAI, 2);
        g.setText(2, 17, QStringLiteral("6"));
        editors->loadRowIntoEditors(KindAI, 2);
        QVERIFY(!picker->dialog());

        Fixture::choose(editors->recipientList(KindAI), RecipientChosen);
        QVERIFY(picker->dialog());
        QCOMPARE(picker->dialog()->windowTitle(), recipientPickerCaption(KindAI));
        QCOMPARE(editors->phoneMask(), 6);
        QCOMPARE(g.text(2, 17), QStringLiteral("6"));

        // Gives the mask back under the title the dialog was opened with. The cell in the current
        // row, row 2, changes only now and not when the dialog opened.
        picker->handBack(picker->dialog()->windowTitle(), confirmed);
        QCOMPARE(g.text(2, 17), QString::number(confirmed));
        // Leaves row 2 and returns to it, so that the list entry checked next comes from the cell
        // and not from the earlier choice.
        editors->loadRowIntoEditors(KindAI, 1);
        editors->loadRowIntoEditors(KindAI, 2);
        QCOMPARE(editors->recipientList(KindAI)->currentIndex(), entry);
        QCOMPARE(editors->phoneMask(), confirmed);
    }

    void loadingHoldsBackTheRecipientListAndTheRangeReset() {
        Fixture f;
        f.addRows(KindAI, 2);
        f.grid(KindAI).setText(1, 17, QStringLiteral("1048575"));
        f.grid(KindAI).setText(1, 3, QStringLiteral("电流0－20mA"));
        f.grid(KindAI).setText(1, 5, QStringLiteral("4"));
        // An arbitrary marker that matches no cell here; if loading took over the row's mask, 77
        // would be gone.
        f.editors->setPhoneMask(77);
        QList<bool> loadingAtWrite;
        // Notes for each cell change whether loading was in progress. Writes made by the load
        // itself are allowed, but none may happen after the flag has dropped.
        connect(f.w.tables().channel[KindAI], &GridModel::cellChanged, this,
                [&] { loadingAtWrite << f.editors->loadingRow(); });
        f.editors->loadRowIntoEditors(KindAI, 1);
        QCOMPARE(f.editors->recipientList(KindAI)->currentIndex(), int(RecipientChosen));
        QVERIFY(f.pickerOpened.isEmpty());
        QCOMPARE(f.editors->phoneMask(), 77);
        QCOMPARE(f.grid(KindAI).text(1, 17), QStringLiteral("1048575"));
        QCOMPARE(f.line(KindAI, 5)->text(), QStringLiteral("4"));
        QCOMPARE(f.grid(KindAI).text(1, 6), QStringLiteral("10")); // not reset to 20
        QVERIFY(!loadingAtWrite.contains(false));
        QVERIFY(!f.editors->loadingRow());

        // A sender cell loads as entry 0; a whole-table cell as entry 1.
        f.grid(KindAI).setText(2, 17, QString());
        // An empty cell counts as sender, just like 0, but it stays empty: selecting the entry
        // while loading writes nothing.
        f.editors->loadRowIntoEditors(KindAI, 2);
        QCOMPARE(f.editors->recipientList(KindAI)->currentIndex(), int(RecipientSender));
        QCOMPARE(f.grid(KindAI).text(2, 17), QString());
    }

    void linkBoxesWriteTheLinkCell() {
        Fixture f;
        f.addRows(KindDI, 1);
        f.editors->linkOut()->click();
        QCOMPARE(f.grid(KindDI).text(1, kLinkColumn), QStringLiteral("是,0"));
        f.editors->doLink(0)->click();
        f.editors->doLink(2)->click();
        // Box i stands for bit i of the mask, so boxes 0 and 2 give 1 + 4 = 5.
        QCOMPARE(f.grid(KindDI).text(1, kLinkColumn), QStringLiteral("是,5"));
        // Unticking the link empties the cell but leaves the boxes ticked. That is why, once box 7
        // is added and the link is ticked again, the cell reads 1 + 4 + 128 = 133.
        f.editors->linkOut()->click();
        QCOMPARE(f.grid(KindDI).text(1, kLinkColumn), QString());
        f.editors->doLink(7)->click(); // boxes alone do not link
        QCOMPARE(f.grid(KindDI).text(1, kLinkColumn), QString());
        f.editors->linkOut()->click();
        QCOMPARE(f.grid(KindDI).text(1, kLinkColumn), QStringLiteral("是,133"));
    }

    void linkLoading_data() {
        QTest::addColumn<bool>("wasLinked");
        QTest::addColumn<int>("wasMask");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("after");
        // The was columns give the state of the boxes before the load. 0x81 is boxes 0 and 7, so
        // box 7 must go off and box 2 on to reach 5.
        QTest::newRow("mask 5 over other boxes") << true << 0x81 << "是,5" << true << 5 << "是,5";
        QTest::newRow("linked without mask clears") << true << 5 << "是" << true << 0 << "是,0";
        // The cell is rewritten only when a box changes. 05 means the same boxes as 5, so the text
        // keeps its leading zero.
        QTest::newRow("same boxes keep the text") << true << 5 << "是,05" << true << 5 << "是,05";
        QTest::newRow("unchanged linked no mask") << true << 0 << "是" << true << 0 << "是";
        QTest::newRow("from unlinked") << false << 0 << "是,2" << true << 2 << "是,2";
        QTest::newRow("not linked") << true << 5 << "" << false << 0 << "";
        // Any text that does not say linked loads as not linked. Here that unticks the link box, a
        // change that empties the cell; in the next row nothing changes and the text survives.
        QTest::newRow("other text clears") << true << 0 << "否" << false << 0 << "";
        QTest::newRow("other text unchanged") << false << 0 << "否" << false << 0 << "否";
    }
    void linkLoading() {
        QFETCH(bool, wasLinked);
        QFETCH(int, wasMask);
        QFETCH(QString, cell);
        QFETCH(bool, linked);
        QFETCH(int, mask);
        QFETCH(QString, after);
        Fixture f;
        f.addRows(KindDI, 2);
        // Row 1 only serves to bring the boxes into the wanted state; the cell under test goes
        // into row 2.
        f.grid(KindDI).setText(1, kLinkColumn, outputLinkCellText({wasLinked, wasMask}));
        f.editors->loadRowIntoEditors(KindDI, 1);
        f.grid(KindDI).setText(2, kLinkColumn, cell);
        f.editors->loadRowIntoEditors(KindDI, 2);
        QCOMPARE(f.editors->linkOut()->isChecked(), linked);
        for (int i = 0; i < kLinkBoxes; ++i)
            QCOMPARE(f.editors->doLink(i)->isChecked(), bool((mask >> i) & 1));
        QCOMPARE(f.grid(KindDI).text(2, kLinkColumn), after);
        // Row 1 must keep its cell: the boxes change while row 2 loads, and those changes may be
        // written to row 2 only.
        QCOMPARE(f.grid(KindDI).text(1, kLinkColumn), outputLinkCellText({wasLinked, wasMask}));
    }

    // A received record goes into the editors and back to the unit unchanged.
    void receivedRecordLoadsAndEncodesUnchanged() {
        Fixture f;
        QByteArray rec(DiRecord::kSize, '\0');
        rec[0] = 5;
        rec[1] = 3;
        rec[5] = 60;
        rec[60] = 60;
        rec[DiRecord::kLinkMask] = 5;
        rec[DiRecord::kLinkFlag] = 1;
        // Three 0xFF bytes make up 0xFFFFFF, the whole-table mask, so the recipient list is
        // expected to show that entry.
        rec[113] = char(0xFF);
        rec[114] = char(0xFF);
        rec[115] = char(0xFF);
        QVERIFY(Grid1x_Update(f.grid(KindDI), KindDI, 1, rec));
        f.editors->loadRowIntoEditors(KindDI, 1);
        QCOMPARE(f.editors->recipientList(KindDI)->currentText(), QStringLiteral("全部号码表"));
        QVERIFY(f.editors->linkOut()->isChecked());
        QVERIFY(f.editors->doLink(0)->isChecked() && f.editors->doLink(2)->isChecked());
        QCOMPARE(f.grid(KindDI).text(1, kLinkColumn), QStringLiteral("是,5"));
        // Encodes after loading, since loading may rewrite cells; a normalisation that altered the
        // meaning of a cell would show up as a changed byte.
        const std::optional<QByteArray> back = ChannelCodec::encodeRow(KindDI, f.grid(KindDI), 1);
        QVERIFY(back);
        // Compared as hex text, so a failure prints readable bytes.
        QCOMPARE(back->toHex(' '), rec.toHex(' '));
    }

    void smsEditorsTakeAtMost24Characters() {
        Fixture f;
        f.addRows(KindDO, 1);
        QPlainTextEdit *e = f.text(KindDO, 4);
        e->setFocus();
        QTest::keyClicks(e, QString(11, QLatin1Char('a')));
        QTest::keyClick(e, Qt::Key_Return);
        // 11 characters and a line end counted as two make 13, leaving room for 11 of the 14 typed
        // here; the last three are dropped.
        QTest::keyClicks(e, QString(14, QLatin1Char('b'))); // the line end counts two
        const QString expected = QString(11, 'a') + "\n" + QString(11, 'b');
        QCOMPARE(e->toPlainText(), expected);
        QCOMPARE(f.grid(KindDO).text(1, 4), expected);
        ChannelCodec::EncodeError error = ChannelCodec::EncodeError::None;
        const std::optional<QByteArray> rec =
            ChannelCodec::encodeRow(KindDO, f.grid(KindDO), 1, &error);
        QVERIFY(rec);
        // 48 is the 24 counted characters at two bytes each. The cast is needed because char may
        // be signed.
        QCOMPARE(quint8(rec->at(DoRecord::kHighCommand + 1)), quint8(48));

        // Code that sets a long text gets it cut as well.
        f.text(KindDO, 5)->setPlainText(QString(30, QChar(0x5173)));
        QCOMPARE(f.grid(KindDO).text(1, 5), QString(24, QChar(0x5173)));
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestChannelEditors)
#include "tst_channeleditors.moc"
