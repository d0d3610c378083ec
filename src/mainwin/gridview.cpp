#include "mainwin/gridview.h"

#include "mainwin/gridfont.h"
#include "common/twips.h"

#include <QApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// A title too wide for one line, split into two lines of about equal width: at a blank
// or after a "/" when such a split fits the room, else between the two characters that
// make the lines most even.
QString twoLineTitle(const QString &title, const QFontMetrics &fm, int room) {
    int plain = -1;
    int plainWidth = 0;
    int mark = -1;
    int markWidth = 0;
    for (int i = 1; i < title.size(); ++i) {
        const bool blank = title[i] == QLatin1Char(' ');
        const int width = std::max(fm.horizontalAdvance(title.left(i)),
                                   fm.horizontalAdvance(title.mid(blank ? i + 1 : i)));
        if (plain < 0 || width < plainWidth) {
            plain = i;
            plainWidth = width;
        }
        if ((blank || title[i - 1] == QLatin1Char('/')) && (mark < 0 || width < markWidth)) {
            mark = i;
            markWidth = width;
        }
    }
    const int at = mark >= 0 && markWidth <= room ? mark : plain;
    if (at < 0)
        return title;
    const bool blank = title[at] == QLatin1Char(' ');
    return title.left(at) + QLatin1Char('\n') + title.mid(blank ? at + 1 : at);
}

// Adds the column alignments, the titles' line breaks and the look of the fixed column
// to the grid's data.
class GridDisplayProxy : public QIdentityProxyModel {
public:
    GridDisplayProxy(const QVector<Qt::Alignment> *alignments, QTableView *view)
        : QIdentityProxyModel(view), m_alignments(alignments), m_view(view) {}

    QVariant data(const QModelIndex &index, int role) const override {
        if (role == Qt::TextAlignmentRole && index.column() < m_alignments->size())
            return QVariant::fromValue((*m_alignments)[index.column()]);
        return QIdentityProxyModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole) {
            const Qt::Alignment a = section < m_alignments->size()
                                        ? (*m_alignments)[section]
                                        : Qt::AlignLeft | Qt::AlignVCenter;
            return QVariant::fromValue(int(a) | Qt::TextWordWrap);
        }
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            // A title wider than its column goes onto the header row's two lines.
            const QString title =
                QIdentityProxyModel::headerData(section, orientation, role).toString();
            const QHeaderView *h = m_view->horizontalHeader();
            const int room =
                m_view->columnWidth(section) - 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin);
            const QFontMetrics fm(h->font());
            if (fm.horizontalAdvance(title) <= room)
                return title;
            return twoLineTitle(title, fm, room);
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

GridView::GridView(GridModel *model, QWidget *parent)
    : QTableView(parent), m_grid(model), m_proxy(new GridDisplayProxy(&m_alignments, this)) {
    m_proxy->setSourceModel(model);
    setModel(m_proxy);
    setItemDelegate(new GridDelegate(model, this));
    // A size at which the design widths hold the cells and titles (the header takes its
    // own class font otherwise).
    const QFont font = gridFont(QApplication::font());
    setFont(font);
    horizontalHeader()->setFont(font);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setStretchLastSection(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // Texts wider than their column are cut, as the grid control does.
    setTextElideMode(Qt::ElideNone);
    horizontalHeader()->setTextElideMode(Qt::ElideNone);
    setTabKeyNavigation(false);
    verticalHeader()->setDefaultSectionSize(twipsToPx(255) + 4);

    connect(model, &GridModel::currentChanged, this, [this] { applyCurrent(); });
    connect(model, &GridModel::layoutSettingsChanged, this, [this] { applySettings(); });
    connect(model, &GridModel::rowsChanged, this, [this] { applySettings(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { applySettings(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onViewCurrentChanged(current); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { onViewSelectionChanged(); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        m_grid->setRow(i.row() + 1);
        m_grid->setCol(i.column());
        emit cellClicked(i.row() + 1, i.column());
    });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &i) { emit cellDoubleClicked(i.row() + 1, i.column()); });
    // A click on the header row selects nothing and keeps the current cell.
    horizontalHeader()->viewport()->installEventFilter(this);
    applySettings();
}

bool GridView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == horizontalHeader()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return true;
        case QEvent::MouseButtonRelease: {
            const auto *e = static_cast<QMouseEvent *>(event);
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

void GridView::setColumnAlignments(const QVector<Qt::Alignment> &alignments) {
    m_alignments = alignments;
    if (m_grid->cols() > 0)
        emit m_proxy->headerDataChanged(Qt::Horizontal, 0, m_grid->cols() - 1);
    viewport()->update();
}

Qt::Alignment GridView::columnAlignment(int col) const {
    return m_alignments.value(col, Qt::AlignLeft | Qt::AlignVCenter);
}

QRect GridView::cellRect(int row, int col) const {
    if (!m_grid->contains(row, col))
        return {};
    const QHeaderView *h = horizontalHeader();
    const int x = h->sectionViewportPosition(col);
    const int w = h->sectionSize(col);
    if (row == 0)
        return QRect(h->mapTo(this, QPoint(x, 0)), QSize(w, h->height()));
    const QRect r = visualRect(m_proxy->index(row - 1, col));
    return QRect(viewport()->mapTo(this, r.topLeft()), r.size());
}

int GridView::rowAt(const QPoint &pos) const {
    const QHeaderView *h = horizontalHeader();
    if (h->geometry().contains(pos))
        return 0;
    const int r = QTableView::rowAt(viewport()->mapFrom(this, pos).y());
    return r < 0 ? -1 : r + 1;
}

int GridView::colAt(const QPoint &pos) const {
    return columnAt(viewport()->mapFrom(this, pos).x());
}

void GridView::applySettings() {
    setSelectionBehavior(m_grid->selectionMode() == GridModel::SelectionMode::ByRow
                             ? QAbstractItemView::SelectRows
                             : QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);

    // Highlight off: selected cells look like the others.
    QPalette p = palette();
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

    for (int c = 0; c < m_grid->cols(); ++c) {
        const int w = m_grid->colWidth(c);
        if (w >= 0)
            setColumnWidth(c, twipsToPx(w));
    }
    const int headerTwips = m_grid->rowHeight(0);
    if (headerTwips >= 0)
        horizontalHeader()->setFixedHeight(twipsToPx(headerTwips));
    for (int r = 1; r < m_grid->rows(); ++r) {
        const int h = m_grid->rowHeight(r);
        if (h >= 0)
            setRowHeight(r - 1, twipsToPx(h));
    }
    if (!m_fromView)
        applyCurrent();
}

void GridView::applyCurrent() {
    if (m_fromView)
        return;
    m_syncing = true;
    QItemSelectionModel *sel = selectionModel();
    const int row = m_grid->row();
    const int col = m_grid->col();
    if (row < 1) {
        sel->clear();
    } else {
        const QModelIndex current = m_proxy->index(row - 1, col);
        sel->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        const int r0 = std::max(1, std::min(row, m_grid->rowSel())) - 1;
        const int r1 = std::max(row, m_grid->rowSel()) - 1;
        int c0 = std::min(col, m_grid->colSel());
        int c1 = std::max(col, m_grid->colSel());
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
    const int before = m_grid->row();
    m_fromView = true;
    m_grid->setRow(current.row() + 1);
    m_grid->setCol(current.column());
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
    int top = selected.first().row(), bottom = top;
    int left = selected.first().column(), right = left;
    for (const QModelIndex &i : selected) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
    }
    m_fromView = true;
    m_grid->setRowSel((current.row() == top ? bottom : top) + 1);
    if (m_grid->selectionMode() != GridModel::SelectionMode::ByRow)
        m_grid->setColSel(current.column() == left ? right : left);
    m_fromView = false;
}
