#include "mainwin/pagescroll.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>

PageScroll::PageScroll(QWidget *parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // The bars are what the page adds: keyboard users scroll by moving the focus.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setWidget(new QWidget);
    // What lies beneath the page (the tab strip's panel) shows through, as without it.
    viewport()->setAutoFillBackground(false);
    content()->setAutoFillBackground(false);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { focusCame(now); });
    // Wheel events go to the widget under the pointer, which may lie deep in the content.
    qApp->installEventFilter(this);
}

void PageScroll::setDesignSize(const QSize &size) {
    content()->setMinimumSize(size);
}

void PageScroll::focusCame(QWidget *now) {
    if (!now || !content()->isAncestorOf(now))
        return;
    // The whole control where it fits (a line edit would show only its cursor),
    // otherwise its focus point, as Tab inside a scroll area does.
    const QRect r(now->mapTo(content(), QPoint(0, 0)), now->size());
    if (r.width() <= viewport()->width() && r.height() <= viewport()->height())
        ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 1, r.height() / 2 + 1);
    else
        ensureWidgetVisible(now);
}

bool PageScroll::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::Wheel)
        return QScrollArea::eventFilter(watched, event);
    auto *list = qobject_cast<QComboBox *>(watched);
    const bool scrolls = verticalScrollBar()->isVisible() || horizontalScrollBar()->isVisible();
    if (!list || !scrolls || !content()->isAncestorOf(list))
        return QScrollArea::eventFilter(watched, event);
    // A user scrolling through the page would otherwise change the entry the pointer
    // passes over, and with it what the row or the setting holds. (The wheel has given
    // the list the focus already: a list takes wheel focus.)
    QCoreApplication::sendEvent(viewport(), event);
    return true;
}
