#include "mainwin/pagescroll.h"

#include <QApplication>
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
