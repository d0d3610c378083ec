/*
 * Keeps a QTableView and a GridModel in step, with grid row 0 shown as the horizontal header, so
 * that view row r is grid row r + 1. Data reaches the view through a proxy that adds alignments
 * and title breaks. Model signals lead to applySettings() and applyCurrent(); the user's moves go
 * back through onViewCurrentChanged() and onViewSelectionChanged(). The flags m_syncing and
 * m_fromView keep one direction from echoing into the other. updateNeededWidths() measures the
 * texts first and then calls applySettings(), which relies on the result.
 */
#include "mainwin/gridview.h"

#include "mainwin/gridfont.h"
#include "common/twips.h"

#include <QApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Adds the column alignments, the titles' line breaks and the look of the fixed column
// to the grid's data.
class GridDisplayProxy : public QIdentityProxyModel {
public:
    // Keeps a pointer to the view's alignment list, not a copy, so a new list counts from the next
    // query on. The view is also the parent and owns the proxy.
    GridDisplayProxy(const QVector<Qt::Alignment> *alignments, QTableView *view)
        : QIdentityProxyModel(view), m_alignments(alignments), m_view(view) {}

    QVariant data(const QModelIndex &index, int role) const override {
        // A column beyond the list falls through to the source model's own answer.
        if (role == Qt::TextAlignmentRole && index.column() < m_alignments->size())
            return QVariant::fromValue((*m_alignments)[index.column()]);
        return QIdentityProxyModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole) {
            const Qt::Alignment a = section < m_alignments->size()
                                        ? (*m_alignments)[section]
                                        : Qt::AlignLeft | Qt::AlignVCenter;
            // Passed as an int because TextWordWrap is a text flag and not a Qt::Alignment value.
            return QVariant::fromValue(int(a) | Qt::TextWordWrap);
        }
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            // A title wider than its column goes onto the header row's two lines.
            const QString title =
                QIdentityProxyModel::headerData(section, orientation, role).toString();
            const QHeaderView *h = m_view->horizontalHeader();
            // The break depends on the current column width, so it is worked out anew at each
            // query: a column of 80 pixels with a header margin of 4 leaves a room of 72.
            const int room =
                m_view->columnWidth(section) - 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin);
            return headerTitle(title, QFontMetrics(h->font()), room);
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    const QVector<Qt::Alignment> *m_alignments;
    QTableView *m_view;
};

// Draws no focus rectangle when the grid says so.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(GridModel *grid, QObject *parent) : QStyledItemDelegate(parent), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        // The option is const, so the focus state is cleared in a copy. The model is asked at each
        // paint, so a changed setting shows with the next repaint.
        QStyleOptionViewItem o(option);
        if (!m_grid->focusRect())
            o.state &= ~QStyle::State_HasFocus;
        if (index.column() == 0)
            o.backgroundBrush = o.palette.button();
        QStyledItemDelegate::paint(painter, o, index);
    }

private:
    GridModel *m_grid;
};

} // namespace

// m_proxy is declared before m_alignments and so is built first: the proxy's constructor may store
// the address of the list but must not read through it.
GridView::GridView(GridModel *model, QWidget *parent)
    : QTableView(parent), m_grid(model), m_proxy(new GridDisplayProxy(&m_alignments, this)) {
    m_proxy->setSourceModel(model);
    // This also creates the selection model, so it must come before the connections to
    // selectionModel() below. Setting another model later would leave those connections on the old
    // selection model.
    setModel(m_proxy);
    setItemDelegate(new GridDelegate(model, this));
    // The header draws in the grid's font (it takes its own class font otherwise).
    horizontalHeader()->setFont(font());
    // The design widths stand where they hold their texts, also below the header's
    // own smallest section.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setStretchLastSection(false);
    // The view opens no editors of its own; double click, Enter and F2 go out as signals instead.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // Texts wider than their column are cut, as the grid control does.
    setTextElideMode(Qt::ElideNone);
    horizontalHeader()->setTextElideMode(Qt::ElideNone);
    // Tab leaves the grid for the next widget instead of walking through the cells.
    setTabKeyNavigation(false);
    // Height for rows to which the model gives none. At 15 twips to a pixel the first value is 17
    // + 4 = 21 pixels; a taller font wins through cellRowPx().
    verticalHeader()->setDefaultSectionSize(std::max(twipsToPx(255) + 4, cellRowPx(font())));

    connect(model, &GridModel::currentChanged, this, [this] { applyCurrent(); });
    connect(model, &GridModel::layoutSettingsChanged, this, [this] { applySettings(); });
    // New rows need their heights set, so a change of rows runs the full settings again.
    connect(model, &GridModel::rowsChanged, this, [this] { applySettings(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { updateNeededWidths(); });
    // Only row 0 holds titles; edits in data rows do not widen a column.
    connect(model, &GridModel::cellChanged, this, [this](int row) {
        if (row == 0)
            updateNeededWidths();
    });
    // The grid's fixed texts are known by its control name.
    connect(this, &QObject::objectNameChanged, this, [this] { updateNeededWidths(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onViewCurrentChanged(current); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { onViewSelectionChanged(); });
    // Clicking the cell that is already current raises no currentChanged, so row and column are
    // set here as well, before the signal goes out.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        m_grid->setRow(i.row() + 1);
        m_grid->setCol(i.column());
        emit cellClicked(i.row() + 1, i.column());
    });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &i) { emit cellDoubleClicked(i.row() + 1, i.column()); });
    // A click on the header row selects nothing and keeps the current cell.
    horizontalHeader()->viewport()->installEventFilter(this);
    // The object name is still empty here, so this pass measures titles only; the fixed cell texts
    // join in once the name is set.
    updateNeededWidths();
}

void GridView::updateNeededWidths() {
    // Starts again from 0, so a column can also shrink back after its title got shorter. Column 0
    // stays at 0 and keeps its design width.
    m_neededWidths = QVector<int>(m_grid->cols(), 0);
    const QFont f = font();
    for (int c = 1; c < m_grid->cols(); ++c) {
        // Titles are read from the model, so what counts is the text really shown; the title
        // entries of gridFits() are skipped further down for that reason.
        const QString title = m_grid->text(0, c);
        if (!title.isEmpty())
            m_neededWidths[c] = fitWidthPx(f, GridFit{objectName(), c, 0, title, true});
    }
    if (!objectName().isEmpty()) {
        // The widest text decides: a title needing 48 pixels and cells needing 63 and 55 give 63.
        // The column is checked because the model may have fewer columns than the format.
        for (const GridFit &fit : gridFits(objectName())) {
            if (!fit.title && fit.col < m_neededWidths.size())
                m_neededWidths[fit.col] = std::max(m_neededWidths[fit.col], fitWidthPx(f, fit));
        }
    }
    applySettings();
}

int GridView::neededWidth(int col) const {
    // Gives 0 for a column outside the list, which leaves the design width to decide.
    return m_neededWidths.value(col, 0);
}

bool GridView::eventFilter(QObject *watched, QEvent *event) {
    // Returning true keeps the mouse event from the header, so a press there neither selects a
    // column nor starts dragging a section border.
    if (watched == horizontalHeader()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return true;
        case QEvent::MouseButtonRelease: {
            const auto *e = static_cast<QMouseEvent *>(event);
            // Gives -1 to the right of the last column, where a click is not reported. The click
            // counts on release, and only for the left button.
            const int col = horizontalHeader()->logicalIndexAt(e->position().toPoint());
            if (e->button() == Qt::LeftButton && col >= 0)
                emit cellClicked(0, col);
            return true;
        }
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return true;
        default:
            break;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void GridView::keyPressEvent(QKeyEvent *event) {
    const int row = m_grid->row();
    // The model must stand on a data row and the view must have a current cell; otherwise the keys
    // take their usual way.
    const bool onCell = row >= 1 && row < m_grid->rows() && currentIndex().isValid();
    // Enter on the number pad carries KeypadModifier; dropping it makes that key count as
    // unmodified. Ctrl+Enter, for one, still goes to the base class.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (onCell && mods == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Taken here: it is not passed on to a dialog's default button.
            event->accept();
            emit cellActivated(row, m_grid->col());
            return;
        case Qt::Key_F2:
            event->accept();
            emit cellEditRequested(row, m_grid->col());
            return;
        default:
            break;
        }
    }
    QTableView::keyPressEvent(event);
}

void GridView::setColumnAlignments(const QVector<Qt::Alignment> &alignments) {
    m_alignments = alignments;
    // The proxy reads the list through its pointer and notices no change, so header and cells are
    // told to redraw here. The test avoids a section range of 0 to -1.
    if (m_grid->cols() > 0)
        emit m_proxy->headerDataChanged(Qt::Horizontal, 0, m_grid->cols() - 1);
    viewport()->update();
}

Qt::Alignment GridView::columnAlignment(int col) const {
    return m_alignments.value(col, Qt::AlignLeft | Qt::AlignVCenter);
}

QRect GridView::cellRect(int row, int col) const {
    // Checked first, since the header functions below expect an existing section.
    if (!m_grid->contains(row, col))
        return {};
    const QHeaderView *h = horizontalHeader();
    // Counted in the header's viewport, so sideways scrolling is included; a cell scrolled out of
    // view gives a rectangle outside the visible area.
    const int x = h->sectionViewportPosition(col);
    const int w = h->sectionSize(col);
    if (row == 0)
        return QRect(h->mapTo(this, QPoint(x, 0)), QSize(w, h->height()));
    // Grid row 3, for example, is proxy row 2. The result is in viewport coordinates and is mapped
    // to this widget's afterwards.
    const QRect r = visualRect(m_proxy->index(row - 1, col));
    return QRect(viewport()->mapTo(this, r.topLeft()), r.size());
}

int GridView::rowAt(const QPoint &pos) const {
    const QHeaderView *h = horizontalHeader();
    // The header is tested first, because a point on it lies above the viewport and has no data
    // row.
    if (h->geometry().contains(pos))
        return 0;
    const int r = QTableView::rowAt(viewport()->mapFrom(this, pos).y());
    // -1 must be kept apart: adding 1 to it would report the header row where there is no row at
    // all.
    return r < 0 ? -1 : r + 1;
}

int GridView::colAt(const QPoint &pos) const {
    // Only x matters, so this serves points on the header too.
    return columnAt(viewport()->mapFrom(this, pos).x());
}

void GridView::applySettings() {
    setSelectionBehavior(m_grid->selectionMode() == GridModel::SelectionMode::ByRow
                             ? QAbstractItemView::SelectRows
                             : QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);

    // Highlight off: selected cells look like the others.
    QPalette p = palette();
    // Colours are taken from a fresh default palette, not from p, because p may still hold the
    // Base and Text colours of an earlier pass with the highlight off.
    const QPalette standard = QPalette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight,
                   m_grid->highlight() ? standard.color(group, QPalette::Highlight)
                                       : standard.color(group, QPalette::Base));
        p.setColor(group, QPalette::HighlightedText,
                   m_grid->highlight() ? standard.color(group, QPalette::HighlightedText)
                                       : standard.color(group, QPalette::Text));
    }
    setPalette(p);

    // A design width that does not hold a title or a fixed text grows to hold it.
    for (int c = 0; c < m_grid->cols(); ++c) {
        const int w = m_grid->colWidth(c);
        // A negative model width means none is set, so the present width stays. With 600 twips at
        // 15 to a pixel the design gives 40 pixels; a needed width of 52 then wins.
        const int px = w >= 0 ? twipsToPx(w) : columnWidth(c);
        setColumnWidth(c, std::max(px, neededWidth(c)));
    }
    // A header row of design height holds two lines of titles, one without a design
    // height a line; a data row holds a line of text.
    const int headerTwips = m_grid->rowHeight(0);
    if (headerTwips >= 0)
        horizontalHeader()->setFixedHeight(
            std::max(twipsToPx(headerTwips), headerRowPx(font(), 2)));
    else
        horizontalHeader()->setMinimumHeight(headerRowPx(font(), 1));
    // Grid row r is view row r - 1. Rows with a negative height are left at the default section
    // size.
    for (int r = 1; r < m_grid->rows(); ++r) {
        const int h = m_grid->rowHeight(r);
        if (h >= 0)
            setRowHeight(r - 1, std::max(twipsToPx(h), cellRowPx(font())));
    }
    if (!m_fromView)
        applyCurrent();
}

void GridView::applyCurrent() {
    // While a user's move is being passed to the model, the view is already right; writing the
    // model's half-updated state back would disturb the selection in progress.
    if (m_fromView)
        return;
    // The calls on the selection model below emit their signals at once; the flag makes both view
    // handlers return, so the model is not written again.
    m_syncing = true;
    QItemSelectionModel *sel = selectionModel();
    const int row = m_grid->row();
    const int col = m_grid->col();
    if (row < 1) {
        // With the header row or no row current there is no data cell to mark, so both selection
        // and current cell are cleared.
        sel->clear();
    } else {
        const QModelIndex current = m_proxy->index(row - 1, col);
        // Moves the current cell alone; the range is selected in one step below.
        sel->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        // The selection may run upwards: row 5 with rowSel 2 gives view rows 1 to 4, which are
        // grid rows 2 to 5. The lower bound of 1 keeps a rowSel of 0 from giving view row -1.
        const int r0 = std::max(1, std::min(row, m_grid->rowSel())) - 1;
        const int r1 = std::max(row, m_grid->rowSel()) - 1;
        int c0 = std::min(col, m_grid->colSel());
        int c1 = std::max(col, m_grid->colSel());
        // By row, the range spans all columns, whatever colSel says.
        if (m_grid->selectionMode() == GridModel::SelectionMode::ByRow) {
            c0 = 0;
            c1 = m_grid->cols() - 1;
        }
        sel->select(QItemSelection(m_proxy->index(r0, c0), m_proxy->index(r1, c1)),
                    QItemSelectionModel::ClearAndSelect);
    }
    m_syncing = false;
}

void GridView::onViewCurrentChanged(const QModelIndex &current) {
    if (m_syncing || !current.isValid())
        return;
    // The old row is kept so that a move sideways within a row does not emit currentRowChosen.
    const int before = m_grid->row();
    m_fromView = true;
    m_grid->setRow(current.row() + 1);
    m_grid->setCol(current.column());
    // Cleared before the signal goes out, so that a slot which moves the model's current cell
    // reaches the view through applyCurrent().
    m_fromView = false;
    if (m_grid->row() != before)
        emit currentRowChosen(m_grid->row());
}

void GridView::onViewSelectionChanged() {
    if (m_syncing)
        return;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    const QModelIndex current = selectionModel()->currentIndex();
    if (selected.isEmpty() || !current.isValid())
        return;
    // The model holds one rectangle only, so a selection with gaps is passed on as the rectangle
    // that encloses it.
    int top = selected.first().row(), bottom = top;
    int left = selected.first().column(), right = left;
    for (const QModelIndex &i : selected) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
    }
    m_fromView = true;
    // rowSel is the end opposite the current cell. With view rows 1 to 4 selected, a current row
    // of 4 gives grid row 2, and a current row of 1 gives grid row 5. Columns work the same way,
    // except by row, where colSel is left alone.
    m_grid->setRowSel((current.row() == top ? bottom : top) + 1);
    if (m_grid->selectionMode() != GridModel::SelectionMode::ByRow)
        m_grid->setColSel(current.column() == left ? right : left);
    m_fromView = false;
}
