#include "mainwin/calibpage.h"

#include "common/codelists.h"
#include "common/tables.h"
#include "link/seriallink.h"
#include "mainwin/gridsetup.h"
#include "mainwin/gridview.h"
#include "mainwin/mainwindow.h"
#include "common/twips.h"
#include "protocol/calibration.h"
#include "protocol/frametransport.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kButtonWidthTwips = 1100;
constexpr int kButtonHeightTwips = 400;
constexpr int kButtonLeftTwips = 6300;
constexpr int kButtonStepTwips = 460;
// The input grid ends at 300 + 2900 = 3200 twips, 200 above the output grid; both end at 120 +
// 6000 = 6120 across, left of the buttons at 6300. Moving one of these means checking the others.
constexpr int kAiGridTopTwips = 300;
constexpr int kAoGridTopTwips = 3400;
constexpr int kEditorExtraWidthTwips = 15; // an in-cell editor is a little wider than its cell

const QColor kAiEditorBack(255, 255, 224); // light yellow
const QColor kAoEditorBack(255, 224, 224); // light red

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int top) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    placeTwips(b, kButtonLeftTwips, top, kButtonWidthTwips, kButtonHeightTwips);
    return b;
}

// Slot 0 is level with the top of the grid. Slot 5 of the input column lies at 300 + 5 * 460 =
// 2600 and ends at 3000, so a seventh button there (3060 to 3460) would run into the output column
// at 3400.
int buttonTop(int gridTop, int slot) {
    return gridTop + slot * kButtonStepTwips;
}

// Base is the fill of a text box and Button that of a closed list, so setting both lets one helper
// serve the two editor kinds.
void setBack(QWidget *w, const QColor &back) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, back);
    p.setColor(QPalette::Button, back);
    w->setPalette(p);
}

QComboBox *makeRangeList(QWidget *parent, const char *name, const QColor &back) {
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    {
        const QSignalBlocker block(c);
        c->addItems({QStringLiteral("10V"), QStringLiteral("20mA")});
        // Adding to an empty list selects its first entry, so the selection has to be cleared
        // after the items are in.
        c->setCurrentIndex(-1);
    }
    c->setToolTip(QStringLiteral("量程值 10V或20mA"));
    setBack(c, back);
    // Drawn by a style sheet with its own frame, since the style shades a list's palette
    // colour to near white.
    c->setStyleSheet(
        QStringLiteral("QComboBox { background-color: %1; border: 1px solid #808080; }")
            .arg(back.name()));
    c->hide();
    return c;
}

QLineEdit *makeTextEditor(QWidget *parent, const char *name, const QColor &back,
                          const QString &tip) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setToolTip(tip);
    setBack(e, back);
    e->hide();
    return e;
}

GridView *makeGrid(GridModel *model, const GridFormat &format, const char *name, QWidget *parent) {
    applyFormat(*model, format);
    // The grid control starts on its first data row, the row highlighted from column 1.
    model->setRow(1);
    model->setCol(Calib::kRangeCol);
    // Columns count from 0, so cols() - 1 is the last one. The value is read after applyFormat has
    // run on the model.
    model->setColSel(model->cols() - 1);
    auto *g = new GridView(model, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setColumnAlignments(format.alignments);
    return g;
}

QStringList listItems(const QComboBox *list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// LostFocus: focus moving to another control of the tool, not to a popup or another
// application.
bool isLostFocus(const QEvent *event) {
    if (event->type() != QEvent::FocusOut)
        return false;
    // The cast is valid only because the type was checked above.
    const auto reason = static_cast<const QFocusEvent *>(event)->reason();
    // Opening a list's own drop-down takes the focus with the popup reason; counting that as lost
    // focus would hide the list just as the user opens it.
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

bool isEnterKey(const QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    // Key_Return is the main key, Key_Enter the one on the number pad.
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

CalibPage::CalibPage(Tables &tables, QWidget *parent)
    : QGroupBox(QStringLiteral("DTU 校准(模拟量8入2出模块)"), parent),
      m_gridAi(makeGrid(tables.aiCalib, aiCalibGridFormat(), "MSGridAI", this)),
      m_gridAo(makeGrid(tables.aoCalib, aoCalibGridFormat(), "MSGridAO", this)),
      m_comboAiChg(makeRangeList(this, "ComboAIchg", kAiEditorBack)),
      m_comboAoChg(makeRangeList(this, "ComboAOchg", kAoEditorBack)),
      m_textAiSet(
          makeTextEditor(this, "TextAIset", kAiEditorBack, QStringLiteral("实际测量模拟量输入值"))),
      m_textAoSet(
          makeTextEditor(this, "TextAOset", kAoEditorBack, QStringLiteral("实际测量模拟量输出值"))),
      m_textAoVal(
          makeTextEditor(this, "TextAOval", kAoEditorBack, QStringLiteral("实际测量模拟量输出值"))),
      m_commands(std::make_unique<CalibrationCommands>(tables.aiCalib, tables.aoCalib)) {
    setObjectName(QStringLiteral("FrameAICalib"));
    placeTwips(m_gridAi, 120, kAiGridTopTwips, 6000, 2900);
    placeTwips(m_gridAo, 120, kAoGridTopTwips, 6000, 1100);

    // The measured input value stands out: bold blue.
    QFont bold = m_textAiSet->font();
    bold.setBold(true);
    m_textAiSet->setFont(bold);
    QPalette p = m_textAiSet->palette();
    p.setColor(QPalette::Text, Qt::blue);
    m_textAiSet->setPalette(p);

    const int ai = kAiGridTopTwips;
    m_cmdAiRead = makeButton(this, "CmdAIRead", QStringLiteral("读采集值"), buttonTop(ai, 0));
    m_cmdAiOffset = makeButton(this, "CmdAIoffset", QStringLiteral("零校准"), buttonTop(ai, 1));
    m_cmdAiCalib = makeButton(this, "CmdAIcalib", QStringLiteral("满度校准"), buttonTop(ai, 2));
    m_cmdAiChgRead = makeButton(this, "CmdAIchgRead", QStringLiteral("读取量程"), buttonTop(ai, 3));
    m_cmdAiChgSet = makeButton(this, "CmdAIchgSet", QStringLiteral("设置量程"), buttonTop(ai, 4));
    m_cmdAiRead9238 =
        makeButton(this, "CmdAIRead9238", QStringLiteral("读实际值"), buttonTop(ai, 5));
    m_cmdAiRead9238->hide();
    const int ao = kAoGridTopTwips;
    m_cmdAoWrite = makeButton(this, "CmdAOWrite", QStringLiteral("写输出"), buttonTop(ao, 0));
    m_cmdAoOffset = makeButton(this, "CmdAOoffset", QStringLiteral("零校准"), buttonTop(ao, 1));
    m_cmdAoCalib = makeButton(this, "CmdAOcalib", QStringLiteral("满校准"), buttonTop(ao, 2));
    m_cmdAoChgRead = makeButton(this, "CmdAOchgRead", QStringLiteral("读取量程"), buttonTop(ao, 3));
    m_cmdAoChgSet = makeButton(this, "CmdAOchgSet", QStringLiteral("设置量程"), buttonTop(ao, 4));

    CalibrationCommands *c = m_commands.get();
    auto on = [this](QPushButton *b, auto &&f) { connect(b, &QPushButton::clicked, this, f); };
    on(m_cmdAiRead, [c] { c->readAiValues(); });
    on(m_cmdAiOffset, [c] { c->aiZeroCal(); });
    on(m_cmdAiCalib, [c] { c->aiFullCal(); });
    on(m_cmdAiChgRead, [c] { c->readRange(KindAI); });
    on(m_cmdAiChgSet, [c] { c->aiSetRange(); });
    on(m_cmdAiRead9238, [c] { c->readReference(); });
    on(m_cmdAoWrite, [c] { c->aoWrite(); });
    on(m_cmdAoOffset, [c] { c->aoZeroCal(); });
    on(m_cmdAoCalib, [c] { c->aoFullCal(); });
    on(m_cmdAoChgRead, [c] { c->readRange(KindAO); });
    on(m_cmdAoChgSet, [c] { c->aoSetRange(); });

    // In-cell editors.
    connect(m_gridAi, &GridView::cellDoubleClicked, this,
            [this](int row, int col) { gridDoubleClicked(m_gridAi, row, col); });
    connect(m_gridAo, &GridView::cellDoubleClicked, this,
            [this](int row, int col) { gridDoubleClicked(m_gridAo, row, col); });
    // Enter and F2 open the current cell's editor, as a double click does.
    for (GridView *grid : {m_gridAi, m_gridAo}) {
        auto open = [this, grid](int row, int col) { gridDoubleClicked(grid, row, col); };
        connect(grid, &GridView::cellActivated, this, open);
        connect(grid, &GridView::cellEditRequested, this, open);
    }
    connect(m_gridAi, &GridView::cellClicked, this, [this] {
        m_textAiSet->hide();
        m_comboAiChg->hide();
    });
    connect(m_gridAo, &GridView::cellClicked, this, [this] {
        m_textAoSet->hide();
        m_comboAoChg->hide();
    });
    for (QLineEdit *e : {m_textAiSet, m_textAoSet, m_textAoVal}) {
        connect(e, &QLineEdit::textChanged, this, [this, e] { textChanged(e); });
        e->installEventFilter(this);
    }
    for (QComboBox *list : {m_comboAiChg, m_comboAoChg})
        connect(list, &QComboBox::activated, this, [this, list] { rangeChosen(list); });
    m_comboAiChg->installEventFilter(this);
    m_comboAoChg->installEventFilter(this);
}

CalibPage::~CalibPage() = default;

// The buttons that calibrate or set a range. Those that only read, and the output write, are left
// out.
QList<QPushButton *> CalibPage::editionButtons() const {
    return {m_cmdAiOffset, m_cmdAiCalib, m_cmdAiChgSet, m_cmdAoOffset, m_cmdAoCalib, m_cmdAoChgSet};
}

// Whatever is not one of the two input editors counts as an output editor, so a new input editor
// must be added to this test or its text lands in the output grid.
GridView *CalibPage::gridOf(QWidget *editor) const {
    if (editor == m_textAiSet || editor == m_comboAiChg)
        return m_gridAi;
    return m_gridAo;
}

// The fallback is the measured column, which is right for m_textAiSet and m_textAoSet; an editor
// for another column needs its own case.
int CalibPage::columnOf(QWidget *editor) const {
    if (editor == m_textAoVal)
        return Calib::kValueCol;
    if (editor == m_comboAiChg || editor == m_comboAoChg)
        return Calib::kRangeCol;
    return Calib::kMeasuredCol;
}

void CalibPage::gridDoubleClicked(GridView *grid, int row, int col) {
    GridModel &model = *grid->gridModel();
    // Row 0 is the heading and is not editable. With rows() at 9, rows 1 to 8 pass.
    if (row < 1 || row >= model.rows())
        return;
    const bool ai = grid == m_gridAi;
    if (col == Calib::kMeasuredCol)
        openTextEditor(grid, ai ? m_textAiSet : m_textAoSet, row, col);
    else if (col == Calib::kValueCol && !ai)
        openTextEditor(grid, m_textAoVal, row, col);
    else if (col == Calib::kRangeCol)
        openRangeList(grid, ai ? m_comboAiChg : m_comboAoChg, row);
    else
        return;
    // The whole row stays highlighted.
    model.setCol(Calib::kRangeCol);
    // This moves the model's column away from the cell being edited, which is why the write-back
    // asks columnOf(editor) and not the model. The row is left alone, since the write-back relies
    // on it.
    model.setColSel(model.cols() - 1);
}

void CalibPage::openTextEditor(GridView *grid, QLineEdit *editor, int row, int col) {
    // Must come before typing can start: the text handlers write to model.row(), so without this
    // the text would go to the row selected earlier.
    grid->gridModel()->setRow(row);
    // The cell's rectangle is relative to the grid, while the editor is a child of the page, so
    // the grid's own position is added: a cell at x 100 in a grid at x 8 puts the editor at 108.
    const QRect cell = grid->cellRect(row, col);
    // The box keeps the text it last had: it is not loaded from the cell.
    editor->setGeometry(grid->x() + cell.x(), grid->y() + cell.y(),
                        cell.width() + twipsToPx(kEditorExtraWidthTwips), cell.height());
    editor->show();
    editor->raise();
    // If another text box still held the focus, it now gets a focus-out event and eventFilter
    // hides it.
    editor->setFocus(Qt::MouseFocusReason);
    editor->setCursorPosition(static_cast<int>(editor->text().size()));
}

void CalibPage::openRangeList(GridView *grid, QComboBox *list, int row) {
    GridModel &model = *grid->gridModel();
    model.setRow(row);
    const QRect cell = grid->cellRect(row, Calib::kRangeCol);
    // The height is the list's own preferred one, not the cell's, so the list may reach over the
    // row below.
    list->setGeometry(grid->x() + cell.x(), grid->y() + cell.y(),
                      cell.width() + twipsToPx(kEditorExtraWidthTwips), list->sizeHint().height());
    // Selected while still hidden, so that choosing the entry writes nothing; a text the
    // list does not hold ("其它") opens on the first entry.
    list->setCurrentIndex(ComboIndexOf(listItems(list), model.text(row, Calib::kRangeCol)));
    list->show();
    list->raise();
    list->setFocus(Qt::MouseFocusReason);
}

void CalibPage::textChanged(QLineEdit *editor) {
    if (!editor->isVisible())
        return;
    GridModel &model = *gridOf(editor)->gridModel();
    // Runs on every change, so the cell follows the typing and there is no way back to the old
    // value: leaving the box does not restore it.
    model.setText(model.row(), columnOf(editor), editor->text());
}

void CalibPage::rangeChosen(QComboBox *list) {
    // Also reached from eventFilter on Enter; a list that is not shown has no cell to write to.
    if (!list->isVisible())
        return;
    GridModel &model = *gridOf(list)->gridModel();
    model.setText(model.row(), Calib::kRangeCol, list->currentText());
    list->hide();
}

bool CalibPage::eventFilter(QObject *watched, QEvent *event) {
    auto *editor = qobject_cast<QLineEdit *>(watched);
    if (editor) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            GridModel &model = *gridOf(editor)->gridModel();
            model.setText(model.row(), columnOf(editor), editor->text());
            editor->hide();
            return true;
        }
        if (isEnterKey(event)) {
            // Enter commits the box like its double click and closes it; the keys go
            // on in the grid.
            GridModel &model = *gridOf(editor)->gridModel();
            model.setText(model.row(), columnOf(editor), editor->text());
            gridOf(editor)->setFocus(Qt::OtherFocusReason);
            editor->hide();
            return true;
        }
        if (isLostFocus(event))
            editor->hide();
    } else if (auto *list = qobject_cast<QComboBox *>(watched); list && isEnterKey(event)) {
        // Enter takes the shown entry, as choosing it does.
        gridOf(list)->setFocus(Qt::OtherFocusReason);
        rangeChosen(list);
        return true;
    } else if (watched == m_comboAiChg && isLostFocus(event)) {
        m_comboAiChg->hide();
    }
    return QGroupBox::eventFilter(watched, event);
}
