#include "mainwin/channeleditors.h"

#include "common/codelists.h"
#include "mainwin/channelpage.h"
#include "mainwin/gridview.h"
#include "mainwin/mainwindow.h"
#include "mainwin/phonepage.h"
#include "mainwin/phonepicker.h"
#include "protocol/channelcodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

using namespace ChannelEditLogic;

namespace {

// The editor rows of ChannelPage, with the taller rows of the SMS texts and the link boxes.
constexpr int kLabelLeftTwips = ChannelPage::kLabelLeftTwips;
constexpr int kLabelWidthTwips = ChannelPage::kLabelWidthTwips;
constexpr int kEditorLeftTwips = ChannelPage::kEditorLeftTwips;
constexpr int kEditorWidthTwips = ChannelPage::kEditorWidthTwips;
constexpr int kEditorHeightTwips = ChannelPage::kEditorHeightTwips;
constexpr int kMultiLineHeightTwips = 600;
constexpr int kMultiLineRowTwips = 680;
constexpr int kHelpLineTwips = 300;
constexpr int kLinkBoxLeftTwips = 1260;
constexpr int kLinkBoxStepTwips = 420;
constexpr int kLinkBoxWidthTwips = 300;

const char *const kObjectName = "ChannelEditors";

// Releases LoadingRow to what it was, also on an early return.
class LoadingGuard {
public:
    // The old value is saved before the flag is set, so a nested load leaves the flag set for the
    // outer one.
    explicit LoadingGuard(bool &flag) : m_flag(flag), m_saved(flag) { m_flag = true; }
    ~LoadingGuard() { m_flag = m_saved; }
    LoadingGuard(const LoadingGuard &) = delete;
    LoadingGuard &operator=(const LoadingGuard &) = delete;

private:
    bool &m_flag;
    bool m_saved;
};

// A null or unsupported widget gives an empty string, so editorText is safe to call for a column
// without an editor.
QString widgetText(const QWidget *w) {
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (const auto *e = qobject_cast<const QPlainTextEdit *>(w))
        return e->toPlainText();
    if (const auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    return QString();
}

} // namespace

ChannelEditors::ChannelEditors(MainWindow &window)
    : QObject(&window), m_window(window), m_picker(*window.phonePage()->picker()) {
    // The name is what of() searches for. The window is the parent, so it owns this object and
    // deletes it.
    setObjectName(QString::fromLatin1(kObjectName));
    openPhonePicker = [this](int kind) { m_picker.openPhonePicker(kind); };
    for (int k = 0; k < kChannelKinds; ++k)
        build(static_cast<ChannelKind>(k));
}

std::int32_t ChannelEditors::phoneMask() const {
    return m_picker.phoneMask();
}

void ChannelEditors::setPhoneMask(std::int32_t mask) {
    m_picker.setPhoneMask(mask);
}

GridModel &ChannelEditors::grid(int kind) const {
    return *m_window.tables().channel[kind];
}

void ChannelEditors::build(ChannelKind k) {
    ChannelPage *page = m_window.channelPage(k);
    int top = ChannelPage::kFirstRowTopTwips;
    for (const EditorSpec &spec : editorSpecs(k)) {
        Editor e{spec, nullptr};
        const int index = int(m_editors[k].size());
        switch (spec.type) {
        case EditorType::List: {
            // The page already holds its type and power-on lists with their labels.
            QComboBox *c = nullptr;
            for (QComboBox *own : {page->typeList(), page->powerOnList()}) {
                if (own && own->objectName() == spec.objectName)
                    c = own;
            }
            if (!c)
                c = page->addList(spec.objectName, spec.label, spec.items, top);
            connect(c, &QComboBox::activated, this, [this, k, c] {
                writeThrough(c);
                if (typeColumn(k) >= 0 && c == m_window.channelPage(k)->typeList())
                    resetRangeBoxes(k);
            });
            e.widget = c;
            top += ChannelPage::kRowTwips;
            break;
        }
        case EditorType::Line: {
            page->addRowLabel(spec.label, top);
            auto *t = new QLineEdit(spec.designText, page->editorArea());
            t->setObjectName(spec.objectName);
            if (!spec.toolTip.isEmpty())
                t->setToolTip(spec.toolTip);
            page->placeEditor(t, top);
            connect(t, &QLineEdit::textChanged, this,
                    [this, k, index] { onTextChanged(k, index); });
            e.widget = t;
            top += ChannelPage::kRowTwips;
            break;
        }
        case EditorType::MultiLine: {
            // A long label wraps beside its box rather than being cut off.
            QLabel *l = page->addRowLabel(spec.label, top);
            l->setWordWrap(true);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            page->place(l, kLabelLeftTwips, top, kLabelWidthTwips, kMultiLineHeightTwips);
            auto *t = new QPlainTextEdit(page->editorArea());
            t->setObjectName(spec.objectName);
            t->setTabChangesFocus(true);
            page->place(t, kEditorLeftTwips, top - 20, kEditorWidthTwips, kMultiLineHeightTwips);
            connect(t, &QPlainTextEdit::textChanged, this,
                    [this, k, index] { onTextChanged(k, index); });
            e.widget = t;
            top += kMultiLineRowTwips;
            break;
        }
        }
        m_editors[k].append(e);
    }

    if (k == KindDI || k == KindAI) {
        QComboBox *c = page->addList(QStringLiteral("ComboBJPhone_%1").arg(int(k)),
                                     QStringLiteral("短信报警号码:"), CodeLists::bjPhone(), top);
        connect(c, &QComboBox::activated, this, [this, k] { recipientChoice(k); });
        m_recipientLists[k] = c;
        top += ChannelPage::kRowTwips;
    }
    if (k == KindDI)
        buildLinkBoxes(page, top);
    if (k == KindAO) {
        for (const char *help :
             {"控制指令格式：[CMD][DATA]", "例如：输出5.1V，指令设置为『输出电压』",
              "则发送短信： 输出电压5.1"}) {
            page->addRowLabel(QString::fromUtf8(help), top, kEditorLeftTwips + kEditorWidthTwips);
            top += kHelpLineTwips;
        }
    }
}

void ChannelEditors::buildLinkBoxes(ChannelPage *page, int top) {
    QWidget *area = page->editorArea();
    m_linkOut = new QCheckBox(QStringLiteral("关联输出"), area);
    m_linkOut->setObjectName(QStringLiteral("CheckKinLinkOut"));
    m_linkOut->setToolTip(QStringLiteral("勾选后，本设备同一通道输出随输入动作"));
    page->place(m_linkOut, kLabelLeftTwips, top - 20, kLabelWidthTwips, kEditorHeightTwips + 40);
    connect(m_linkOut, &QCheckBox::toggled, this, [this] { linkChanged(); });
    top += ChannelPage::kRowTwips;

    page->addRowLabel(QStringLiteral("通道 1～8"), top, kLinkBoxLeftTwips - kLabelLeftTwips);
    for (int i = 0; i < kLinkBoxes; ++i) {
        auto *b = new QCheckBox(area);
        b->setObjectName(QStringLiteral("CheckDoLink_%1").arg(i));
        page->place(b, kLinkBoxLeftTwips + i * kLinkBoxStepTwips, top - 20, kLinkBoxWidthTwips,
                    kEditorHeightTwips + 40);
        connect(b, &QCheckBox::toggled, this, [this] { linkChanged(); });
        m_doLinks[i] = b;
    }
    top += ChannelPage::kRowTwips;

    QLabel *note = page->addRowLabel(QStringLiteral("关联后，对应通道输出不能控制"), top,
                                     kEditorLeftTwips + kEditorWidthTwips - kLabelLeftTwips);
    note->setStyleSheet(QStringLiteral("color: red;"));
}

QWidget *ChannelEditors::editor(ChannelKind k, int column) const {
    for (const Editor &e : m_editors[k]) {
        if (e.spec.column == column)
            return e.widget;
    }
    return nullptr;
}

QString ChannelEditors::editorText(ChannelKind k, int column) const {
    return widgetText(editor(k, column));
}

// Writes kind on a match and leaves it untouched when it returns nullptr.
const ChannelEditors::Editor *ChannelEditors::find(const QObject *widget, ChannelKind *kind) const {
    for (int k = 0; k < kChannelKinds; ++k) {
        for (const Editor &e : m_editors[k]) {
            if (e.widget == widget) {
                *kind = static_cast<ChannelKind>(k);
                return &e;
            }
        }
    }
    return nullptr;
}

void ChannelEditors::writeThrough(QObject *editor) {
    ChannelKind k = KindDI;
    const Editor *e = find(editor, &k);
    // The start-up hook can pass in lists from elsewhere; one that is not in m_editors is ignored.
    if (!e)
        return;
    GridModel &g = grid(k);
    // Only a current data row receives the text; the header row is never written.
    const int row = g.row();
    if (row < 1 || row >= g.rows())
        return;
    g.setText(row, e->spec.column, widgetText(e->widget));
}

// Runs for typing and for text set by code. Typing "300" into a Byte box sets "255", the nested
// call finds nothing to clamp and writes "255", and the outer call returns without writing the old
// text.
void ChannelEditors::onTextChanged(ChannelKind k, int index) {
    const Editor &e = m_editors[k].at(index);
    if (auto *t = qobject_cast<QLineEdit *>(e.widget)) {
        // The clamped text is a change of its own, which writes it through.
        if (const std::optional<QString> clamped = clampText(e.spec.clamp, t->text())) {
            t->setText(*clamped);
            return;
        }
    } else if (auto *t = qobject_cast<QPlainTextEdit *>(e.widget)) {
        if (const std::optional<LimitedText> cut =
                limitSmsText(t->toPlainText(), t->textCursor().position())) {
            // This emits textChanged, so the nested call writes the cut text. It also puts the
            // cursor back at the start, which is why the position found by limitSmsText is set
            // again afterwards.
            t->setPlainText(cut->text);
            QTextCursor c = t->textCursor();
            c.setPosition(cut->cursor);
            t->setTextCursor(c);
            return;
        }
    }
    writeThrough(e.widget);
}

void ChannelEditors::resetRangeBoxes(int kind) {
    // While a row loads, its stored range values must survive the selection of its type.
    if (m_loadingRow)
        return;
    const auto k = static_cast<ChannelKind>(kind);
    const int first = rangeBoxFirstColumn(k);
    QComboBox *type = m_window.channelPage(k)->typeList();
    if (first < 0 || !type)
        return;
    // The four texts go to consecutive columns from first. Entry 1 on the AI page puts 0, 20, 0,
    // 20 into columns 5 to 8; on the AO page they go into columns 4 to 7.
    const QStringList texts = rangeBoxTexts(type->currentIndex());
    for (int i = 0; i < texts.size(); ++i) {
        auto *box = qobject_cast<QLineEdit *>(editor(k, first + i));
        if (!box)
            continue;
        box->setText(texts.at(i));
        // Also when the box held the text already: the row gets the defaults shown.
        writeThrough(box);
    }
}

void ChannelEditors::recipientChoice(int kind) {
    if (m_loadingRow || (kind != KindDI && kind != KindAI))
        return;
    GridModel &g = grid(kind);
    if (g.rows() < 2)
        return;
    const int col = recipientColumn(static_cast<ChannelKind>(kind));
    const int row = g.row();
    // Without a current data row the choice still changes PhoneMask, but no cell is written.
    const bool dataRow = row >= 1 && row < g.rows();
    switch (m_recipientLists[kind]->currentIndex()) {
    case RecipientWholeTable:
        setPhoneMask(kWholePhoneTable);
        if (dataRow)
            g.setText(row, col, QString::number(kWholePhoneTable));
        break;
    case RecipientChosen:
        // The picker writes the cell on its confirmation; it fills from PhoneMask later.
        if (openPhonePicker)
            openPhonePicker(kind);
        // Takes the current row's own recipients, so the set of a row edited earlier is not
        // carried over. An empty cell gives 0.
        if (dataRow)
            setPhoneMask(phoneMaskOfCell(g.text(row, col)));
        break;
    // Covers RecipientSender and also an index of -1 when nothing is selected.
    default:
        setPhoneMask(0);
        if (dataRow)
            g.setText(row, col, QStringLiteral("0"));
        break;
    }
}

// Rebuilds the whole cell from all the boxes on each toggle, so the order of the clicks does not
// matter. It does not look at m_loadingRow and so also runs during loadLink.
void ChannelEditors::linkChanged() {
    GridModel &g = grid(KindDI);
    const int row = g.row();
    if (g.rows() < 2 || row < 1)
        return;
    OutputLink link;
    link.linked = m_linkOut->isChecked();
    for (int i = 0; i < kLinkBoxes; ++i) {
        if (m_doLinks[i]->isChecked())
            link.mask |= 1 << i;
    }
    g.setText(row, kLinkColumn, outputLinkCellText(link));
}

void ChannelEditors::fillRowFromEditors(int kind, int row) {
    if (kind < 0 || kind >= kChannelKinds)
        return;
    GridModel &g = grid(kind);
    if (row < 1 || row >= g.rows())
        return;
    g.setText(row, 1, QStringLiteral("CH%1").arg(row));
    // Writes to the given row directly, since writeThrough would use the current row, which may be
    // another one. Clamps and the SMS limit have already been applied to what the editors hold.
    for (const Editor &e : m_editors[kind])
        g.setText(row, e.spec.column, widgetText(e.widget));
}

void ChannelEditors::loadRowIntoEditors(int kind, int row) {
    if (kind < 0 || kind >= kChannelKinds)
        return;
    const auto k = static_cast<ChannelKind>(kind);
    GridModel &g = grid(k);
    QComboBox *picker = m_window.channelPage(k)->picker();
    // The row count includes the header, so a picker with 8 entries allows at most 9 rows. A
    // larger table is not loaded, as some of its rows would have no entry.
    if (g.rows() < 2 || g.rows() > picker->count() + 1)
        return;
    if (row < 1 || row >= g.rows())
        return;
    {
        const LoadingGuard loading(m_loadingRow);
        // The row must become current before any editor changes, because write-through goes to the
        // current row. In the other order the new texts would overwrite the row being left.
        g.setRow(row);
        // The picker's own handling selects the matching entry and row.
        picker->setEditText(QStringLiteral("CH%1").arg(row));
        // Cells are read from g.row(), the row that write-through uses, so each editor reads and
        // writes the same row even if the picker's handling moved it.
        for (int i = 0; i < m_editors[k].size(); ++i)
            loadCell(k, i, g.text(g.row(), m_editors[k].at(i).spec.column));
        if (recipientColumn(k) >= 0)
            loadRecipient(k, g.text(g.row(), recipientColumn(k)));
        if (k == KindDI)
            loadLink(g.text(g.row(), kLinkColumn));
    }
    // Runs after the inner scope has ended, when m_loadingRow has its earlier value again.
    ChannelCodec::selectRowForTransfer(g, g.row());
}

// Loading can alter the cell: a stored "300" in a Byte column is clamped and written back as
// "255", and too long an SMS text is written back cut.
void ChannelEditors::loadCell(ChannelKind k, int index, const QString &text) {
    const Editor &e = m_editors[k].at(index);
    if (auto *t = qobject_cast<QLineEdit *>(e.widget)) {
        t->setText(text); // a change runs the clamp and the write-through
    } else if (auto *t = qobject_cast<QPlainTextEdit *>(e.widget)) {
        // setPlainText signals a change even for the same text and resets the cursor, so an equal
        // text is left alone.
        if (t->toPlainText() != text)
            t->setPlainText(text);
    } else if (auto *c = qobject_cast<QComboBox *>(e.widget)) {
        // Qt runs nothing for an unchanged selection: write through in any case, so a
        // cell not in the list comes back as entry 0. The range reset is held back.
        c->setCurrentIndex(ComboIndexOf(e.spec.items, text));
        writeThrough(c);
        if (c == m_window.channelPage(k)->typeList())
            resetRangeBoxes(k);
    }
}

void ChannelEditors::loadRecipient(ChannelKind k, const QString &cell) {
    QComboBox *list = m_recipientLists[k];
    // The RecipientEntry value is used directly as the index, so the list's entries must keep the
    // enum's order.
    list->setCurrentIndex(recipientEntryOfMask(phoneMaskOfCell(cell)));
    recipientChoice(k); // held back by LoadingRow: no picker, cell and PhoneMask kept
}

void ChannelEditors::loadLink(const QString &cell) {
    // Each box that changes runs the link handling, as a click does.
    if (cell.startsWith(QStringLiteral("是"))) {
        // The mask is decoded before any box changes, because each toggle rewrites the cell. With
        // the link already on and going from mask 1 to "是,6", the cell passes through 0 and 2
        // before it reaches 6 again.
        const OutputLink link = outputLinkOfCell(cell);
        for (int i = 0; i < kLinkBoxes; ++i)
            m_doLinks[i]->setChecked((link.mask >> i) & 1);
        m_linkOut->setChecked(true);
    } else {
        // The link goes off first, so clearing the channel boxes afterwards writes empty cells
        // rather than a series of shrinking masks.
        m_linkOut->setChecked(false);
        for (QCheckBox *b : m_doLinks)
            b->setChecked(false);
    }
}

ChannelEditors *wireChannelEditors(MainWindow &window) {
    auto *editors = new ChannelEditors(window);
    StartupHooks &h = window.hooks();
    h.writeThrough = [editors](QObject *list) { editors->writeThrough(list); };
    h.resetRangeBoxes = [editors](int kind) { editors->resetRangeBoxes(kind); };
    for (int k = 0; k < kChannelKinds; ++k) {
        GridView *view = window.channelPage(k)->grid();
        QObject::connect(view, &GridView::cellClicked, editors, [editors, view, k] {
            editors->loadRowIntoEditors(k, view->gridModel()->row());
        });
        // A row chosen with the keys is chosen all the same: the editors show it, so
        // they write into the row they show.
        QObject::connect(view, &GridView::currentRowChosen, editors,
                         [editors, k](int row) { editors->loadRowIntoEditors(k, row); });
    }
    return editors;
}
