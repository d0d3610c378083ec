#include "mainwin/phonepage.h"

#include "common/tables.h"
#include "link/seriallink.h"
#include "mainwin/gridsetup.h"
#include "mainwin/gridview.h"
#include "mainwin/mainwindow.h"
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
    : QFrame(parent), m_grid(new GridView(tables.phone, this)),
      m_commands(new PhoneTabCommands(&tables, this)), m_picker(new PhonePicker(tables, this)) {
    setObjectName(QStringLiteral("FramePhoneSetup"));
    auto *title = new QLabel(QStringLiteral("电话号码表"), this);
    placeTwips(title, 120, 0, 3000, 300);
    m_grid->setObjectName(QStringLiteral("GridPhoneTab"));
    const GridFormat format = phoneGridFormat();
    applyFormat(*tables.phone, format);
    m_grid->setColumnAlignments(format.alignments);
    placeTwips(m_grid, 120, 330, 4200, 7800);

    auto *label = new QLabel(QStringLiteral("电话号码"), this);
    placeTwips(label, kRightLeftTwips, 390, 1000, 300);
    m_textPhone = new QLineEdit(QStringLiteral("***********"), this);
    m_textPhone->setObjectName(QStringLiteral("TextPhone"));
    m_textPhone->setMaxLength(kTextPhoneMaxChars);
    placeTwips(m_textPhone, kRightLeftTwips + 1080, 330, 2160, 360);

    const int top = 1020;
    m_cmdAddPhone = makeButton(this, "CmdAddPhone", QStringLiteral("增加号码"), 0, top);
    m_cmdDelPhone = makeButton(this, "CmdDelPhone", QStringLiteral("移除号码"), 1, top);
    m_cmdUp = makeButton(this, "CmdUp", QStringLiteral("上升"), 0, top + kButtonRowTwips);
    m_cmdDown = makeButton(this, "CmdDown", QStringLiteral("下降"), 1, top + kButtonRowTwips);
    m_cmdWrite = makeButton(this, "CmdWritePhoneTab", QStringLiteral("写入号码表"), 0,
                            top + 3 * kButtonRowTwips);
    m_cmdRead = makeButton(this, "CmdReadPhoneTab", QStringLiteral("读取号码表"), 1,
                           top + 3 * kButtonRowTwips);
    m_cmdClear = makeButton(this, "CmdClearPhoneTab", QStringLiteral("清空号码表"), 0,
                            top + 4 * kButtonRowTwips);
    QPalette red = m_cmdClear->palette();
    red.setColor(QPalette::Button, QColor(0xFF, 0xC0, 0xC0)); // light red
    m_cmdClear->setPalette(red);
    m_cmdClear->setAutoFillBackground(true);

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
