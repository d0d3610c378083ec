#include "mainwin/phonepage.h"

#include "common/tables.h"
#include "link/seriallink.h"
#include "mainwin/gridsetup.h"
#include "mainwin/gridview.h"
#include "mainwin/mainwindow.h"
#include "mainwin/pagescroll.h"
#include "mainwin/phonepicker.h"
#include "common/twips.h"
#include "protocol/dispatcher.h"
#include "protocol/frametransport.h"
#include "protocol/phonetable.h"
#include "protocol/replyhandler.h"
#include "protocol/requests.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace {

// Design (twips): the input box and the buttons to the right of the grid.
constexpr int kRightLeftTwips = 4560;
constexpr int kButtonWidthTwips = 1500;
constexpr int kButtonHeightTwips = 420;
constexpr int kButtonGapTwips = 240;
constexpr int kButtonRowTwips = 600;
// The shown part of the page ends this far above its parent's bottom, as the other
// pages do above the tab strip's panel border.
constexpr int kBottomMarginTwips = 30;
constexpr int kPageMarginTwips = 120; // left of the grid and the title

// Column 0 starts at 4560 twips and column 1 at 4560 + 1500 + 240 = 6300. The parent owns the
// button.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int col,
                        int top) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    placeTwips(b, kRightLeftTwips + col * (kButtonWidthTwips + kButtonGapTwips), top,
               kButtonWidthTwips, kButtonHeightTwips);
    return b;
}

} // namespace

PhonePage::PhonePage(Tables &tables, QWidget *parent)
    : QFrame(parent), m_scroll(new PageScroll(this)),
      m_grid(new GridView(tables.phone, m_scroll->content())),
      m_commands(new PhoneTabCommands(&tables, this)), m_picker(new PhonePicker(tables, this)) {
    setObjectName(QStringLiteral("FramePhoneSetup"));
    m_scroll->setObjectName(QStringLiteral("FramePhoneSetupScroll"));
    if (parent)
        parent->installEventFilter(this);
    QWidget *content = m_scroll->content();
    auto *title = new QLabel(QStringLiteral("电话号码表"), content);
    placeTwips(title, kPageMarginTwips, 0, 3000, 300);
    m_grid->setObjectName(QStringLiteral("GridPhoneTab"));
    const GridFormat format = phoneGridFormat();
    applyFormat(*tables.phone, format);
    m_grid->setColumnAlignments(format.alignments);
    placeTwips(m_grid, kPageMarginTwips, 330, 4200, 7800);

    auto *label = new QLabel(QStringLiteral("电话号码"), content);
    placeTwips(label, kRightLeftTwips, 390, 1000, 300);
    m_textPhone = new QLineEdit(QStringLiteral("***********"), content);
    m_textPhone->setObjectName(QStringLiteral("TextPhone"));
    m_textPhone->setMaxLength(kTextPhoneMaxChars);
    placeTwips(m_textPhone, kRightLeftTwips + 1080, 330, 2160, 360);

    const int top = 1020;
    m_cmdAddPhone = makeButton(content, "CmdAddPhone", QStringLiteral("增加号码"), 0, top);
    m_cmdDelPhone = makeButton(content, "CmdDelPhone", QStringLiteral("移除号码"), 1, top);
    m_cmdUp = makeButton(content, "CmdUp", QStringLiteral("上升"), 0, top + kButtonRowTwips);
    m_cmdDown = makeButton(content, "CmdDown", QStringLiteral("下降"), 1, top + kButtonRowTwips);
    m_cmdWrite = makeButton(content, "CmdWritePhoneTab", QStringLiteral("写入号码表"), 0,
                            top + 3 * kButtonRowTwips);
    m_cmdRead = makeButton(content, "CmdReadPhoneTab", QStringLiteral("读取号码表"), 1,
                           top + 3 * kButtonRowTwips);
    m_cmdClear = makeButton(content, "CmdClearPhoneTab", QStringLiteral("清空号码表"), 0,
                            top + 4 * kButtonRowTwips);
    QPalette red = m_cmdClear->palette();
    red.setColor(QPalette::Button, QColor(0xFF, 0xC0, 0xC0)); // light red
    m_cmdClear->setPalette(red);
    m_cmdClear->setAutoFillBackground(true);
    // The bars appear only where the controls themselves, with the page's margin at
    // their left, do not fit; the rest of the design size is empty.
    QRect controls;
    for (const QWidget *w : content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        controls |= w->geometry();
    const int margin = twipsToPx(kPageMarginTwips);
    m_scroll->setDesignSize(QSize(controls.right() + 1 + margin, controls.bottom() + 1 + margin));

    // As the grid control does, a table with numbers always has a current row (its first
    // one until the user picks another), shown highlighted: "移除号码", "上升" and "下降"
    // act on the row the user sees.
    GridModel *phone = tables.phone;
    connect(phone, &GridModel::rowsChanged, this, [phone] {
        if (phone->rows() < 2 || phone->row() >= 1)
            return;
        phone->setRow(1);
        phone->setCol(PhoneTab::kSeqCol);
        phone->setColSel(phone->cols() - 1);
    });

    PhoneTabCommands *c = m_commands;
    connect(m_cmdAddPhone, &QPushButton::clicked, c,
            [this] { m_commands->addPhone(m_textPhone->text()); });
    connect(m_cmdDelPhone, &QPushButton::clicked, c, &PhoneTabCommands::delPhone);
    connect(m_cmdUp, &QPushButton::clicked, c, &PhoneTabCommands::moveUp);
    connect(m_cmdDown, &QPushButton::clicked, c, &PhoneTabCommands::moveDown);
    connect(m_cmdWrite, &QPushButton::clicked, c, &PhoneTabCommands::writePhoneTab);
    connect(m_cmdRead, &QPushButton::clicked, c, &PhoneTabCommands::readPhoneTab);
    connect(m_cmdClear, &QPushButton::clicked, c, &PhoneTabCommands::clearPhoneTab);
}

bool PhonePage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitScrollToShownPart();
    return QFrame::eventFilter(watched, event);
}

void PhonePage::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    fitScrollToShownPart();
}

void PhonePage::moveEvent(QMoveEvent *event) {
    QFrame::moveEvent(event);
    fitScrollToShownPart();
}

void PhonePage::fitScrollToShownPart() {
    QRect shown = contentsRect();
    if (const QWidget *p = parentWidget()) {
        const QRect room = p->rect().adjusted(0, 0, 0, -twipsToPx(kBottomMarginTwips));
        shown &= room.translated(-pos());
    }
    m_scroll->setGeometry(shown);
}
