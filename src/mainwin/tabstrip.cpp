/*
 * Lays a tab bar over the top of a hand-painted panel frame; a tab carries its key as tab data, so
 * the selection can be read by key or caption.
 */
#include "mainwin/tabstrip.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

TabStrip::TabStrip(QWidget *parent) : QWidget(parent), m_bar(new QTabBar(this)) {
    setObjectName(QStringLiteral("TabStrip1"));
    m_bar->setExpanding(false);
    m_bar->setDrawBase(false);
}

void TabStrip::addTab(const QString &caption, const QString &key, const QString &toolTip) {
    const int i = m_bar->addTab(caption);
    m_bar->setTabData(i, key);
    m_bar->setTabToolTip(i, toolTip);
    // The bar is in no layout, so it is resized by hand once a new tab has changed its size hint.
    m_bar->resize(m_bar->sizeHint());
}

QString TabStrip::selectedCaption() const {
    return m_bar->tabText(m_bar->currentIndex());
}

QString TabStrip::selectedKey() const {
    return m_bar->tabData(m_bar->currentIndex()).toString();
}

void TabStrip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QStyleOptionTabWidgetFrame opt;
    opt.initFrom(this);
    const int barHeight = m_bar->sizeHint().height();
    // The panel starts 2 pixels above the bar's lower edge: a 30-pixel bar in a 200-pixel strip
    // gives top 28 and height 172, ending at 200.
    opt.rect = QRect(0, barHeight - 2, width(), height() - barHeight + 2);
    opt.shape = QTabBar::RoundedNorth;
    opt.tabBarSize = m_bar->sizeHint();
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, this);
}

void TabStrip::resizeEvent(QResizeEvent *) {
    m_bar->setGeometry(0, 0, std::min(width(), m_bar->sizeHint().width()),
                       m_bar->sizeHint().height());
}
