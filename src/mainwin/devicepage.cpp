#include "mainwin/devicepage.h"

#include "common/tables.h"
#include "mainwin/gridsetup.h"
#include "mainwin/gridview.h"
#include "common/twips.h"
#include "protocol/devicelist.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTabBar>

namespace {

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int left,
                        int top) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    placeTwips(b, left, top, 1500, 420);
    return b;
}

} // namespace

DevicePage::DevicePage(Tables &tables, QWidget *parent)
    : QFrame(parent), m_grid(new GridView(tables.device, this)),
      m_frame3(new QGroupBox(QStringLiteral("采集设置（全局）"), this)) {
    setObjectName(QStringLiteral("Frame1"));
    setFrameShape(QFrame::NoFrame);
    m_grid->setObjectName(QStringLiteral("MSGrid2"));
    const GridFormat format = deviceGridFormat();
    applyFormat(*tables.device, format);
    m_grid->setColumnAlignments(format.alignments);

    m_frame3->setObjectName(QStringLiteral("Frame3"));
    placeTwips(m_frame3, 30, 0, 14000, kFrame3HeightTwips);
    // The polling fields go on the left of the frame; the buttons sit in one row below.
    constexpr int kButtonTop = 1500;
    // Buttons are 1500 twips wide and start 1600 apart, which leaves gaps of 100.
    m_cmdReadDev = makeButton(m_frame3, "CmdReadDev", QStringLiteral("读取设置"), 7000, kButtonTop);
    m_cmdGengXin = makeButton(m_frame3, "CmdGengXin", QStringLiteral("更新设置"), 8600, kButtonTop);
    m_cmdXinJian =
        makeButton(m_frame3, "CmdXinJian", QStringLiteral("新建设备"), 10200, kButtonTop);
    m_cmdShanChu =
        makeButton(m_frame3, "CmdShanChu", QStringLiteral("删除设备"), 11800, kButtonTop);
    // This button sits alone above the row: it covers 940 to 1360 twips, and the row starts at
    // 1500.
    m_cmdClearAll =
        makeButton(m_frame3, "CmdClearAll", QStringLiteral("清空全部设置"), 7000, kButtonTop - 560);
    // Starting from the button's own palette changes just the background colour and keeps the
    // other roles.
    QPalette p = m_cmdClearAll->palette();
    p.setColor(QPalette::Button, QColor(255, 192, 192));
    m_cmdClearAll->setPalette(p);
}

void DevicePage::bind(DeviceList *list) {
    m_list = list;
    connect(m_cmdReadDev, &QPushButton::clicked, list, &DeviceList::readDevClick);
    connect(m_cmdGengXin, &QPushButton::clicked, list, &DeviceList::gengXinClick);
    connect(m_cmdXinJian, &QPushButton::clicked, list, &DeviceList::xinJianClick);
    connect(m_cmdShanChu, &QPushButton::clicked, list, &DeviceList::shanChuClick);
    connect(m_cmdClearAll, &QPushButton::clicked, list, &DeviceList::clearAllClick);
    connect(m_grid, &GridView::cellDoubleClicked, list, &DeviceList::gridDoubleClick);
    // Enter on the current row edits it, as a double click does.
    connect(m_grid, &GridView::cellActivated, list, &DeviceList::gridDoubleClick);
    connect(list, &DeviceList::stateChanged, this, &DevicePage::showState);
    showState();
}

void DevicePage::orderTabStops(QWidget *tabs) {
    // The order on screen: the tabs above the page, the grid, then in the settings
    // frame its fields on the left (in their own order, row by row) and its buttons on
    // the right, top to bottom and left to right.
    QList<QWidget *> chain;
    if (tabs)
        chain << tabs;
    chain << m_grid;
    const QList<QPushButton *> buttons{m_cmdClearAll, m_cmdReadDev, m_cmdGengXin, m_cmdXinJian,
                                       m_cmdShanChu};
    for (QWidget *w : m_frame3->findChildren<QWidget *>()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !buttons.contains(qobject_cast<QPushButton *>(w)))
            chain << w;
    }
    for (QPushButton *b : buttons)
        chain << b;
    for (int i = 0; i + 1 < chain.size(); ++i)
        QWidget::setTabOrder(chain[i], chain[i + 1]);
}

void DevicePage::showState() {
    // While the wizard holds a row only a running read can be stopped.
    const bool rowOps = !m_list->wizardHoldsRow();
    m_cmdReadDev->setText(m_list->readCaption());
    m_cmdReadDev->setEnabled(rowOps || m_list->readRunning());
    m_cmdGengXin->setText(m_list->writeCaption());
    m_cmdGengXin->setEnabled(m_list->writeEnabled() && rowOps);
    m_cmdXinJian->setEnabled(m_list->rowEditsAllowed());
    m_cmdShanChu->setEnabled(m_list->rowEditsAllowed());
    m_grid->setEnabled(m_list->gridEnabled());
}
