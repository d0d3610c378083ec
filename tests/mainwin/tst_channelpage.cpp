#include "mainwin/channelpage.h"

#include "common/tables.h"
#include "link/seriallink.h"
#include "mainwin/devicepage.h"
#include "mainwin/gridview.h"
#include "mainwin/mainwindow.h"
#include "mainwin/statusnotice.h"
#include "mainwin/tabstrip.h"
#include "app/tool.h"
#include "msgrecorder.h"
#include "reference.h"
#include "protocol/channeltransfer.h"
#include "simlink.h"
#include "simunit.h"
#include "toolonunit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWaitMs = kLoadCeilingMs;

// Column of the recipient and link cells that new rows leave empty.
bool filledFromEditors(ChannelKind k, int col) {
    // Channel kind and column decide together: DI columns 9 and 10 and AI column 17 give false,
    // while the same column numbers in another kind give true.
    return !(k == KindDI && (col == 9 || col == 10)) && !(k == KindAI && col == 17);
}

// Kind and column are both in the text, so a value that lands in the wrong table or column fails
// the comparison: kind 2, column 5 gives "e2.5".
QString editorText(ChannelKind k, int col) {
    return QStringLiteral("e%1.%2").arg(int(k)).arg(col);
}

// The whole tool, started, with stand-in editors: filling a row writes "e<kind>.<col>"
// into every column an editor serves; row loading is recorded.
struct Fixture : TempProgramDir, ToolOnUnit {
    QList<QPair<int, int>> fills;
    QList<QPair<int, int>> loads;

    Fixture() : ToolOnUnit(ToolOnUnitSetup{.programDir = dir.path(), .unitRecords = false}) {
        w.hooks().initDataBase = {};
        countConnectDialogs();
        for (int i = 0; i < kChannelKinds; ++i) {
            ChannelPage *p = w.channelPage(i);
            p->fillRowFromEditors = [this, p](ChannelKind k, int row) {
                fills << qMakePair(int(k), row);
                GridModel &g = *p->grid()->gridModel();
                for (int c = 2; c < g.cols(); ++c)
                    if (filledFromEditors(k, c))
                        g.setText(row, c, editorText(k, c));
            };
            p->loadRowIntoEditors = [this](ChannelKind k, int row) {
                loads << qMakePair(int(k), row);
            };
        }
        tool.start();
        dialogs = 0; // the start-up's own connect dialog
    }
    ChannelPage *page(ChannelKind k) { return tool.window().channelPage(k); }
    GridModel &grid(ChannelKind k) { return *tool.window().tables().channel[k]; }
    // Rows 1..n as the channels of a table.
    void channels(ChannelKind k, int n) {
        grid(k).setRows(n + 1);
        for (int r = 1; r <= n; ++r)
            grid(k).setText(r, 1, QStringLiteral("CH%1").arg(r));
    }
    bool rowIsHighlighted(ChannelKind k, int r) {
        GridModel &g = grid(k);
        return g.highlight() && g.focusRect() &&
               g.selectionMode() == GridModel::SelectionMode::ByRow && g.row() == r &&
               g.rowSel() == r && g.col() == 1 && g.colSel() == g.cols() - 1;
    }
};

// A DI record of 126 bytes, zero except for the first. That byte shows up in column 2 of the grid,
// which lets a test tell which record ended up in which row.
QByteArray diRecord(int filter) {
    QByteArray r(126, '\0');
    r[0] = char(filter);
    return r;
}

} // namespace

class TestChannelPage : public QObject {
    Q_OBJECT
private slots:
    // The recorded fills prove that row 1 was appended once per kind, in kind order, although the
    // tables are back to the heading row by the time they are checked.
    void startUpPicksChannelOneThenCutsEveryTable() {
        Fixture f;
        const QList<QPair<int, int>> expected{{0, 1}, {1, 1}, {2, 1}, {3, 1}};
        QCOMPARE(f.fills, expected);
        for (int k = 0; k < kChannelKinds; ++k) {
            QCOMPARE(f.grid(ChannelKind(k)).rows(), 1);
            QCOMPARE(f.page(ChannelKind(k))->readButton()->text(), QStringLiteral("读取参数"));
            QCOMPARE(f.page(ChannelKind(k))->writeButton()->text(), QStringLiteral("下置参数"));
            QCOMPARE(f.page(ChannelKind(k))->addRowButton()->objectName(),
                     QStringLiteral("CmdAddRow_%1").arg(k));
            QCOMPARE(f.page(ChannelKind(k))->readButton()->objectName(),
                     QStringLiteral("CmdReadCh_%1").arg(k));
        }
    }

    // The counts sit on both sides of the limits: with 255 DI channels one more is accepted, with
    // 256 it is refused. For the analog kinds the same step lies between 63 and 64.
    void addRowUpToTheLimit_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("existing");
        QTest::addColumn<QString>("message"); // empty: the row is added
        QTest::newRow("DI 0") << int(KindDI) << 0 << "";
        QTest::newRow("DI 255") << int(KindDI) << 255 << "";
        QTest::newRow("DI 256") << int(KindDI) << 256 << "通道数量已经最大了，范围 1－256";
        QTest::newRow("DO 256") << int(KindDO) << 256 << "通道数量已经最大了，范围 1－256";
        QTest::newRow("AI 63") << int(KindAI) << 63 << "";
        QTest::newRow("AI 64") << int(KindAI) << 64 << "通道数量已经最大了，范围 1－64";
        QTest::newRow("AO 64") << int(KindAO) << 64 << "通道数量已经最大了，范围 1－64";
    }
    void addRowUpToTheLimit() {
        QFETCH(int, kind);
        QFETCH(int, existing);
        QFETCH(QString, message);
        const auto k = ChannelKind(kind);
        Fixture f;
        f.channels(k, existing);
        // Start-up may have recorded loads and messages already, so both lists are emptied to
        // leave only what the click causes.
        f.loads.clear();
        f.boxes.shown.clear();
        QTest::mouseClick(f.page(k)->addRowButton(), Qt::LeftButton);
        GridModel &g = f.grid(k);
        if (!message.isEmpty()) {
            QCOMPARE(f.boxes.shown.size(), 1);
            QCOMPARE(f.boxes.shown[0].text, message);
            QCOMPARE(f.boxes.shown[0].title, QStringLiteral("提示"));
            QCOMPARE(f.boxes.shown[0].icon, MsgIcon::Information);
            // A refused click must leave the table at its old size, with no half-made row, and
            // must not reload the editors.
            QCOMPARE(g.rows(), existing + 1);
            QVERIFY(f.loads.isEmpty());
            return;
        }
        const int r = existing + 1;
        QVERIFY(f.boxes.shown.isEmpty());
        QCOMPARE(g.rows(), r + 1);
        QCOMPARE(g.text(r, 1), QStringLiteral("CH%1").arg(r));
        // Columns without an editor have to be empty in the new row, so this also catches stray
        // text there, not just missing text.
        for (int c = 2; c < g.cols(); ++c)
            QCOMPARE(g.text(r, c), filledFromEditors(k, c) ? editorText(k, c) : QString());
        QVERIFY(f.rowIsHighlighted(k, r));
        QCOMPARE(f.loads, (QList<QPair<int, int>>{{kind, r}}));
    }

    void removeLastRow_data() {
        QTest::addColumn<int>("existing");
        QTest::newRow("empty") << 0;
        QTest::newRow("one channel") << 1;
        QTest::newRow("three channels") << 3;
    }
    // With three channels the grid goes from 4 rows to 3, CH2 becomes the selected row, and the
    // picker stands at index 1. With none, the maximum keeps the expected count at 0, so the
    // heading row must survive the click.
    void removeLastRow() {
        QFETCH(int, existing);
        Fixture f;
        f.channels(KindDO, existing);
        // An empty table starts without highlight and a filled one with it. In the one-channel
        // case the highlight is thus on beforehand, and only the removal can turn it off.
        f.grid(KindDO).setHighlight(existing > 0);
        f.loads.clear();
        f.fills.clear();
        QTest::mouseClick(f.page(KindDO)->decRowButton(), Qt::LeftButton);
        GridModel &g = f.grid(KindDO);
        const int left = std::max(0, existing - 1);
        QCOMPARE(g.rows(), left + 1);
        // Removing a row must not write editor contents into the grid; data goes the other way,
        // from the new last row into the editors.
        QVERIFY(f.fills.isEmpty());
        if (left == 0) {
            QVERIFY(!g.highlight());
            QVERIFY(f.loads.isEmpty());
            return;
        }
        QVERIFY(f.rowIsHighlighted(KindDO, left));
        QCOMPARE(f.page(KindDO)->picker()->currentText(), QStringLiteral("CH%1").arg(left));
        QCOMPARE(f.page(KindDO)->picker()->currentIndex(), left - 1);
        QCOMPARE(f.loads, (QList<QPair<int, int>>{{int(KindDO), left}}));
    }

    void pickingAChannelAppendsTheMissingRows() {
        Fixture f;
        f.fills.clear();
        QComboBox *picker = f.page(KindAO)->picker();
        // setCurrentIndex() does not emit activated(), which Qt keeps for user choices, so the
        // test emits it itself. Index 4 means channel 5, and the empty table grows to 6 rows, each
        // new one filled from the editors.
        picker->setCurrentIndex(4);
        emit picker->activated(4); // the user picks "CH5"
        GridModel &g = f.grid(KindAO);
        QCOMPARE(g.rows(), 6);
        for (int r = 1; r <= 5; ++r) {
            QCOMPARE(g.text(r, 1), QStringLiteral("CH%1").arg(r));
            QCOMPARE(g.text(r, 10), editorText(KindAO, 10));
        }
        QCOMPARE(f.fills.size(), 5);
        QVERIFY(f.rowIsHighlighted(KindAO, 5));

        picker->setCurrentIndex(2);
        emit picker->activated(2);
        // CH3 exists already, so this pick only moves the highlight: the row count and the number
        // of fills stay as they were, and rows 4 and 5 are kept.
        QCOMPARE(g.rows(), 6);
        QCOMPARE(f.fills.size(), 5);
        QVERIFY(f.rowIsHighlighted(KindAO, 3));
        QVERIFY(f.loads.isEmpty()); // the editors keep what they show
    }

    // A rejected text leaves just the heading, hence 1 row. An accepted number n gives n + 1 rows:
    // "CH2.5" becomes channel 2 and so 3 rows, and "CH256" is the last number taken.
    void typedChannelNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("keystrokes");
        QTest::addColumn<int>("rows"); // of the DI table afterwards
        QTest::newRow("CH12") << "CH12" << false << 13;
        QTest::newRow("12 at once") << "12" << false << 13;
        QTest::newRow("12 typed") << "12" << true << 13;
        QTest::newRow("CH2.5 rounds to even") << "CH2.5" << false << 3;
        QTest::newRow("300") << "300" << false << 1;
        QTest::newRow("CH0") << "CH0" << false << 1;
        QTest::newRow("ch5 lower case") << "ch5" << false << 1;
        QTest::newRow("ch5 typed") << "ch5" << true << 1;
        QTest::newRow("CH256") << "CH256" << false << 257;
        QTest::newRow("CH257") << "CH257" << false << 1;
    }
    void typedChannelNumber() {
        QFETCH(QString, text);
        QFETCH(bool, keystrokes);
        QFETCH(int, rows);
        Fixture f;
        f.fills.clear();
        ChannelPage *p = f.page(KindDI);
        // keyClicks() sends one character at a time, so the page sees "1" before "12", whereas
        // setPickerText() hands over the whole text at once. Both ways must end with the same
        // table.
        if (keystrokes) {
            p->picker()->lineEdit()->clear();
            QTest::keyClicks(p->picker()->lineEdit(), text);
        } else {
            p->setPickerText(text);
        }
        QCOMPARE(f.grid(KindDI).rows(), rows);
        // The fills add up over all keystrokes. For "12" the total must be 12, so no row may be
        // filled a second time when the number grows.
        QCOMPARE(f.fills.size(), rows - 1);
        if (rows > 1) {
            QVERIFY(f.rowIsHighlighted(KindDI, rows - 1));
            // The picker counts from 0 and the grid's channels from 1: for CH12 there are 13 rows,
            // the highlighted row is 12 and the picker index 11.
            QCOMPARE(p->picker()->currentIndex(), rows - 2);
        }
    }

    void closedPortOpensTheConnectDialogOnly() {
        Fixture f;
        ChannelPage *p = f.page(KindDI);
        // No channel: the write does nothing at all.
        QTest::mouseClick(p->writeButton(), Qt::LeftButton);
        QCOMPARE(f.dialogs, 0);
        f.channels(KindDI, 2);
        QTest::mouseClick(p->readButton(), Qt::LeftButton);
        QCOMPARE(f.dialogs, 1);
        QTest::mouseClick(p->writeButton(), Qt::LeftButton);
        QCOMPARE(f.dialogs, 2);
        // The read must not clear the table before it has a link, so both channels are still
        // there. The unchanged captions show that neither toggle was left in its running state.
        QCOMPARE(f.grid(KindDI).rows(), 3);
        QCOMPARE(p->readButton()->text(), QStringLiteral("读取参数"));
        QCOMPARE(p->writeButton()->text(), QStringLiteral("下置参数"));
        QVERIFY(p->readButton()->isEnabled() && p->writeButton()->isEnabled());
    }

    void readToggleRunsTheChainAndLoadsTheLastRow() {
        Fixture f;
        SimUnit &unit = f.unit;
        QVERIFY(unit.isValid());
        for (int i = 0; i < 3; ++i)
            unit.setRecord(2, std::uint8_t(i), diRecord(10 + i));
        QVERIFY(f.open());
        MainWindow &w = f.tool.window();
        w.devicePage()->setEnabled(false);
        w.tabStrip()->setEnabled(false);
        ChannelPage *p = f.page(KindDI);
        f.loads.clear();

        QTest::mouseClick(p->readButton(), Qt::LeftButton);
        QCOMPARE(p->readButton()->text(), QStringLiteral("停止"));
        QVERIFY(!p->writeButton()->isEnabled());
        QVERIFY(unit.waitFor([&] { return p->readButton()->text() == "读取参数"; }, kWaitMs));
        QCOMPARE(unit.requests().size(), 4);
        QVERIFY(p->writeButton()->isEnabled());
        QCOMPARE(f.grid(KindDI).rows(), 4);
        QCOMPARE(f.grid(KindDI).text(3, 2), QStringLiteral("12"));
        QCOMPARE(f.loads, (QList<QPair<int, int>>{{int(KindDI), 3}}));
        QVERIFY(p->grid()->isEnabled());
        QVERIFY(w.devicePage()->isEnabled());
        QVERIFY(w.tabStrip()->isEnabled());
        QVERIFY(f.notice().isEmpty());
    }

    // The DI page on a unit, with the real editors: a row chosen with the arrow keys is
    // the row the editors show, the row typing changes, and the record the write sends.
    void rowChosenWithTheKeysIsTheRowWritten() {
        QTemporaryDir dir;
        ToolOnUnit r(ToolOnUnitSetup{.programDir = dir.path(), .unitRecords = false});
        Tool &tool = r.tool;
        MainWindow &w = r.w;
        SimUnit &unit = r.unit;
        w.hooks().initDataBase = {};
        w.hooks().showConnectDialog = [](QWidget *) {};
        tool.start();
        for (int i = 0; i < 4; ++i)
            unit.setRecord(2, std::uint8_t(i), diRecord(11 + i));
        QVERIFY(r.open());
        w.selectTab(1);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ChannelPage *p = w.channelPage(KindDI);
        QTest::mouseClick(p->readButton(), Qt::LeftButton);
        QVERIFY(unit.waitFor([&] { return p->readButton()->text() == "读取参数"; }, kWaitMs));
        GridModel &g = *w.tables().channel[KindDI];
        QCOMPARE(g.rows(), 5);

        GridView *view = p->grid();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->viewport()->mapFrom(view, view->cellRect(4, 2).center()));
        auto *filter = w.findChild<QLineEdit *>(QStringLiteral("TextKinLvBo"));
        QVERIFY(filter);
        QCOMPARE(filter->text(), QStringLiteral("14"));
        QTest::keyClick(view, Qt::Key_Up);
        QTest::keyClick(view, Qt::Key_Up);
        QCOMPARE(p->picker()->currentText(), QStringLiteral("CH2"));
        QCOMPARE(filter->text(), QStringLiteral("12"));

        filter->setFocus();
        filter->selectAll();
        QTest::keyClicks(filter, QStringLiteral("7"));
        QCOMPARE(g.text(2, 2), QStringLiteral("7"));
        QCOMPARE(g.text(4, 2), QStringLiteral("14"));

        QTest::mouseClick(p->writeButton(), Qt::LeftButton);
        QVERIFY(unit.waitFor([&] { return p->writeButton()->text() == "下置参数"; }, kWaitMs));
        QCOMPARE(int(quint8(unit.record(2, 1).at(0))), 7);
        QCOMPARE(int(quint8(unit.record(2, 3).at(0))), 14);
    }

    void secondPressStopsAndKeepsTheRowsRead() {
        Fixture f;
        SimUnit &unit = f.unit;
        QVERIFY(unit.isValid());
        unit.setRecord(2, 0, diRecord(7));
        unit.setRecord(2, 1, diRecord(8));
        // Channel 2 goes unanswered.
        unit.setFrameRule(0x8A, [&](const QByteArray &req) -> QByteArray {
            if (req[5] != 0)
                return {};
            return SimUnit::recordReply(0x0A, 2, 0, unit.record(2, 0));
        });
        QVERIFY(f.open());
        ChannelPage *p = f.page(KindDI);
        QTest::mouseClick(p->readButton(), Qt::LeftButton);
        QVERIFY(unit.waitForRequests(2, kWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(f.grid(KindDI).rows(), 2, kWaitMs);
        QTest::mouseClick(p->readButton(), Qt::LeftButton);
        QCOMPARE(p->readButton()->text(), QStringLiteral("读取参数"));
        QVERIFY(p->writeButton()->isEnabled());
        QCOMPARE(f.grid(KindDI).rows(), 2);
        QVERIFY(f.notice().isEmpty());

        // The write toggle disables reading the same table, not another one.
        unit.setFrameRule(0x8B, [](const QByteArray &) { return QByteArray(); });
        QTest::mouseClick(p->writeButton(), Qt::LeftButton);
        QCOMPARE(p->writeButton()->text(), QStringLiteral("停止"));
        QVERIFY(!p->readButton()->isEnabled());
        QVERIFY(f.page(KindAI)->readButton()->isEnabled());
        QTest::mouseClick(p->writeButton(), Qt::LeftButton);
        QCOMPARE(p->writeButton()->text(), QStringLiteral("下置参数"));
        QVERIFY(p->readButton()->isEnabled());
    }

    void writeTimeOutIsShownNamingTheChannel() {
        Fixture f;
        SimUnit &unit = f.unit;
        QVERIFY(unit.isValid());
        unit.setFailure(SimUnit::Failure::Silence);
        QVERIFY(f.open());
        f.tool.channels().setTimeoutMs(300);
        f.channels(KindDO, 2);
        ChannelPage *p = f.page(KindDO);
        QTest::mouseClick(p->writeButton(), Qt::LeftButton);
        QVERIFY(unit.waitFor([&] { return p->writeButton()->text() == "下置参数"; }, kWaitMs));
        QCOMPARE(unit.requests().size(), 1);
        QVERIFY2(f.notice().contains(QStringLiteral("开关量输出 CH1")), qPrintable(f.notice()));
    }

    void fullAnalogTableEndsAfterItsLastChannel() {
        Fixture f;
        SimUnit &unit = f.unit;
        QVERIFY(unit.isValid());
        for (int i = 0; i < 64; ++i)
            unit.setRecord(3, std::uint8_t(i), QByteArray(140, '\0'));
        QVERIFY(f.open());
        // A time-out beyond the wait: what ends the read is the last reply.
        f.tool.channels().setTimeoutMs(10 * kWaitMs);
        ChannelPage *p = f.page(KindAI);
        QTest::mouseClick(p->readButton(), Qt::LeftButton);
        QVERIFY(unit.waitFor([&] { return p->readButton()->text() == "读取参数"; }, 2 * kWaitMs));
        QCOMPARE(unit.requests().size(), 64);
        QCOMPARE(f.grid(KindAI).rows(), 65);
        QCOMPARE(f.grid(KindAI).text(64, 1), QStringLiteral("CH64"));
        QVERIFY(f.notice().isEmpty());
        QCOMPARE(f.loads.last(), qMakePair(int(KindAI), 64));
    }
};

// The Q_OBJECT class is defined in this source file, so the moc output has to be included here,
// after the class.
QTEST_MAIN(TestChannelPage)
#include "tst_channelpage.moc"
