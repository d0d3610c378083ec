#include "mainwin/channelpage.h"

#include "common/codelists.h"
#include "mainwin/channelrows.h"
#include "mainwin/devicepage.h"
#include "mainwin/gridsetup.h"
#include "mainwin/gridview.h"
#include "mainwin/mainwindow.h"
#include "mainwin/pagescroll.h"
#include "mainwin/statusnotice.h"
#include "mainwin/tabstrip.h"
#include "common/twips.h"
#include "protocol/channeltransfer.h"
#include "protocol/replyhandler.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

namespace {

// The row buttons and the toggles stand in one row at the foot of the frame.
constexpr int kButtonRowFromBottomTwips = 560;
constexpr int kButtonHeightTwips = 375;
constexpr int kRowButtonWidthTwips = 600;
constexpr int kToggleWidthTwips = 1500;
constexpr int kButtonGapTwips = 120;
constexpr int kPickerRowTopTwips = 300;
// Room below the lowest editor row when the area is scrolled to its end.
constexpr int kEditorAreaFootTwips = 60;
constexpr int kEditorColumnRightTwips =
    ChannelPage::kEditorLeftTwips + ChannelPage::kEditorWidthTwips;

// Design rectangles (twips) of a row's label and of its editor, for the row at top.
QRect labelRect(int top, int widthTwips) {
    return QRect(ChannelPage::kLabelLeftTwips, top, widthTwips, ChannelPage::kEditorHeightTwips);
}

QRect editorRect(int top) {
    return QRect(ChannelPage::kEditorLeftTwips, top - 20, ChannelPage::kEditorWidthTwips,
                 ChannelPage::kEditorHeightTwips + 40);
}

const QString kReadCaption = QStringLiteral("读取参数");
const QString kWriteCaption = QStringLiteral("下置参数");
const QString kStopCaption = QStringLiteral("停止");

// The kind becomes the suffix of the object name: "CmdAddRow" and kind 2 give "CmdAddRow_2", so
// the same button can be told apart on the four pages.
QPushButton *makeButton(QWidget *parent, const QString &name, int kind, const QString &text) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("%1_%2").arg(name).arg(kind));
    return b;
}

// Indexed by ChannelKind, so the order here must follow the enum's values.
const char *const kCaptions[kChannelKinds] = {"开关量输入", "模拟量输入", "开关量输出",
                                              "模拟量输出"};

} // namespace

ChannelPage::ChannelPage(ChannelKind kind, Tables &tables, QWidget *gridParent)
    : QGroupBox(QString::fromUtf8(kCaptions[kind]), gridParent), m_kind(kind),
      m_grid(new GridView(tables.channel[kind], gridParent)), m_picker(new QComboBox(this)),
      m_addRow(makeButton(this, QStringLiteral("CmdAddRow"), kind, QStringLiteral("加"))),
      m_decRow(makeButton(this, QStringLiteral("CmdDecRow"), kind, QStringLiteral("减"))),
      m_readCh(makeButton(this, QStringLiteral("CmdReadCh"), kind, kReadCaption)),
      m_writeCh(makeButton(this, QStringLiteral("CmdWriteCh"), kind, kWriteCaption)),
      m_editorScroll(new PageScroll(this)) {
    setObjectName(QStringLiteral("Frame4_%1").arg(kind));
    m_grid->setObjectName(QStringLiteral("MSGrid1_%1").arg(kind));
    const GridFormat format = channelGridFormat(kind);
    applyFormat(*tables.channel[kind], format);
    m_grid->setColumnAlignments(format.alignments);

    const bool many = kind == KindDI || kind == KindDO;
    // The picker row stays in place above the editor area.
    auto *pickerLabel = new QLabel(
        many ? QStringLiteral("通道编号(1-128):") : QStringLiteral("通道编号(1-32):"), this);
    placeTwips(pickerLabel, labelRect(kPickerRowTopTwips, kLabelWidthTwips));
    m_picker->setObjectName(QStringLiteral("ComboChSn_%1").arg(kind));
    m_picker->setEditable(true);
    m_picker->setInsertPolicy(QComboBox::NoInsert);
    // The typed text is read as it stands ("ch5" is no channel): no completion.
    m_picker->setCompleter(nullptr);
    placeTwips(m_picker, editorRect(kPickerRowTopTwips));
    connect(m_picker, &QComboBox::editTextChanged, this, &ChannelPage::pickerTextChanged);
    connect(m_picker, &QComboBox::activated, this, &ChannelPage::channelPick);
    connect(m_addRow, &QPushButton::clicked, this, &ChannelPage::addRowClick);
    connect(m_decRow, &QPushButton::clicked, this, &ChannelPage::decRowClick);

    m_editorScroll->setObjectName(QStringLiteral("EditorArea_%1").arg(kind));
    // With the vertical bar shown, the editor column is a few pixels wider than the room
    // left: the rows slide left by that much rather than lose their right edge.
    m_editorScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar *slide = m_editorScroll->horizontalScrollBar();
    auto keepRight = [slide] { slide->setValue(slide->maximum()); };
    connect(slide, &QScrollBar::rangeChanged, slide, keepRight);
    connect(slide, &QScrollBar::valueChanged, slide, keepRight);
    placeButtons();

    switch (kind) {
    case KindDI:
        break;
    case KindAI:
        m_typeList = addList(QStringLiteral("ComboAinType"), QStringLiteral("输入类型(电压,电流):"),
                             CodeLists::ainType(), kFirstRowTopTwips + kRowTwips);
        break;
    case KindDO:
        m_powerOnList =
            addList(QStringLiteral("ComboKoutMode"), QStringLiteral("上电保持(上电输出方式):"),
                    CodeLists::koutMode(), kFirstRowTopTwips);
        break;
    case KindAO:
        m_powerOnList =
            addList(QStringLiteral("ComboAoutMode"), QStringLiteral("上电保持(上电输出方式):"),
                    CodeLists::aoutMode(), kFirstRowTopTwips);
        m_typeList =
            addList(QStringLiteral("ComboAoutType"), QStringLiteral("输出类型(电压,电流):"),
                    CodeLists::aoutType(), kFirstRowTopTwips + kRowTwips);
        break;
    }
}

QWidget *ChannelPage::editorArea() const {
    return m_editorScroll->content();
}

void ChannelPage::place(QWidget *w, int left, int top, int width, int height) {
    // The area's top lies on whole pixels, so the rows keep their design pixels.
    placeTwips(w, left, top - kEditorAreaTopTwips, width, height);
    m_editorsBottomTwips = std::max(m_editorsBottomTwips, top + height);
    m_editorScroll->setDesignSize(
        QSize(twipsToPx(kEditorColumnRightTwips),
              twipsToPx(m_editorsBottomTwips - kEditorAreaTopTwips + kEditorAreaFootTwips)));
}

QLabel *ChannelPage::addRowLabel(const QString &text, int top, int widthTwips) {
    auto *l = new QLabel(text, editorArea());
    const QRect r = labelRect(top, widthTwips);
    place(l, r.x(), r.y(), r.width(), r.height());
    return l;
}

void ChannelPage::placeEditor(QWidget *editor, int top) {
    const QRect r = editorRect(top);
    place(editor, r.x(), r.y(), r.width(), r.height());
}

QComboBox *ChannelPage::addList(const QString &name, const QString &label, const QStringList &items,
                                int top) {
    addRowLabel(label, top);
    auto *c = new QComboBox(editorArea());
    c->setObjectName(name);
    {
        const QSignalBlocker block(c);
        c->addItems(items);
        c->setCurrentIndex(-1);
    }
    placeEditor(c, top);
    return c;
}

void ChannelPage::setPageShown(bool shown) {
    setVisible(shown);
    m_grid->setVisible(shown);
}

bool ChannelPage::isPageShown() const {
    // isHidden() asks for the widget's own state. isVisible() would also be false whenever a
    // parent, such as the tab, is not on screen.
    return !isHidden() && !m_grid->isHidden();
}

void ChannelPage::resizeEvent(QResizeEvent *event) {
    QGroupBox::resizeEvent(event);
    placeButtons();
}

void ChannelPage::placeButtons() {
    const int top = pxToTwips(height()) - kButtonRowFromBottomTwips;
    int left = kLabelLeftTwips;
    for (QPushButton *b : {m_addRow, m_decRow, m_readCh, m_writeCh}) {
        const int width = b == m_addRow || b == m_decRow ? kRowButtonWidthTwips : kToggleWidthTwips;
        placeTwips(b, left, top, width, kButtonHeightTwips);
        left += width + kButtonGapTwips;
    }
    placeEditorArea();
}

void ChannelPage::placeEditorArea() {
    // From below the picker row to the buttons, across the frame: a bar, where one is
    // needed, lies on the frame's right border.
    const int top = twipsToPx(kEditorAreaTopTwips);
    m_editorScroll->setGeometry(0, top, width(), std::max(0, m_addRow->y() - top));
}

// Call this once per page: a second call would connect the toggles again, and one click would then
// reach the transfer twice. The transfer is only pointed to, not owned, and must outlive the
// page's use of it.
void ChannelPage::attachTransfer(ChannelTransfer *transfer) {
    m_transfer = transfer;
    connect(m_readCh, &QPushButton::clicked, this, [this] { m_transfer->readToggle(m_kind); });
    connect(m_writeCh, &QPushButton::clicked, this, [this] { m_transfer->writeToggle(m_kind); });
    // The transfer signals for all kinds through one object, so each page picks out its own.
    connect(transfer, &ChannelTransfer::opChanged, this, [this](ChannelKind k) {
        if (k == m_kind)
            updateToggles();
    });
    connect(transfer, &ChannelTransfer::stopped, this, [this](ChannelKind k) {
        if (k != m_kind)
            return;
        // After a stop the grid can be used again, and the editors are reloaded to show what the
        // current row holds now.
        m_grid->setEnabled(true);
        loadCurrentRow();
    });
    updateToggles();
}

// During a read the read button becomes the stop button and stays enabled, while the write button
// is locked; a write does the reverse. When idle, both are enabled with their normal captions.
void ChannelPage::updateToggles() {
    const ChannelTransfer::Op op = m_transfer->op(m_kind);
    m_readCh->setText(op == ChannelTransfer::Op::Reading ? kStopCaption : kReadCaption);
    m_writeCh->setText(op == ChannelTransfer::Op::Writing ? kStopCaption : kWriteCaption);
    m_readCh->setEnabled(op != ChannelTransfer::Op::Writing);
    m_writeCh->setEnabled(op != ChannelTransfer::Op::Reading);
}

void ChannelPage::loadCurrentRow() {
    // Calling an empty std::function throws, so a page whose editors aren't connected yet skips
    // the loading.
    if (loadRowIntoEditors)
        loadRowIntoEditors(m_kind, m_grid->gridModel()->row());
}

void ChannelPage::addRowClick() {
    // At the channel limit addRow returns 0 and the editors keep their contents. Otherwise they
    // are reloaded from the new row, whose recipient and link columns were not filled from them.
    if (ChannelRows::addRow(*m_grid->gridModel(), m_kind, fillRowFromEditors) > 0)
        loadCurrentRow();
}

void ChannelPage::decRowClick() {
    GridModel &grid = *m_grid->gridModel();
    const int last = ChannelRows::removeLastRow(grid);
    if (last < 1)
        return;
    // The row has to be gone before the picker follows, because a text change runs a channel pick.
    // With channels 1 to 4, the cut leaves 3 and the text "CH3" picks row 3, which exists, so
    // nothing is appended again.
    setPickerText(QStringLiteral("CH") + QString::number(last));
    // Set after the picker text, since the pick it triggers highlights the row anew; the selection
    // then runs from column 1 to the last column.
    grid.setCol(1);
    grid.setColSel(grid.cols() - 1);
    loadCurrentRow();
}

void ChannelPage::setPickerText(const QString &text) {
    m_picker->setEditText(text);
}

// Runs on every change of the text, not just on Enter: typing a number that is in range at once
// creates the rows up to it. Text that names no listed channel changes nothing.
void ChannelPage::pickerTextChanged(const QString &text) {
    const int entry = ChannelRows::typedChannelEntry(text, m_picker->count());
    if (entry < 0)
        return;
    {
        // Selecting the entry rewrites the box's text; that is no new typing.
        const QSignalBlocker block(m_picker);
        m_picker->setCurrentIndex(entry);
    }
    // With the signals blocked nothing else would run the pick, so it is called directly.
    channelPick(entry);
}

void ChannelPage::channelPick(int entry) {
    ChannelRows::channelPick(*m_grid->gridModel(), m_kind, entry, fillRowFromEditors);
}
