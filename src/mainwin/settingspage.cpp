/*
 * Builds the settings page as rows of controls in three frames and joins the row buttons to
 * SettingsCommands. A click passes on only the index of its setting; the values travel through
 * WidgetSettingFields, which finds the controls by object name, so a renamed control drops out of
 * reads and writes. The constructor makes the frames, the field access and the commands first,
 * then the rows, then the Tab order and the design values, which both need finished rows.
 * Afterwards a timer picks the visible RTU box, and the scroll bar shifts the frames from the tops
 * stored by layoutScrollBar().
 */
#include "mainwin/settingspage.h"

#include "mainwin/calibpage.h"
#include "mainwin/iotestpage.h"
#include "mainwin/pagescroll.h"
#include "common/twips.h"
#include "mainwin/widgetsettingfields.h"
#include "protocol/settingdesign.h"
#include "protocol/textcommands.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace {

constexpr int kRtuFieldDisplayMs = 200;
constexpr int kControlHeightTwips = 330;
constexpr int kLabelWidthTwips = 1300;
constexpr int kWideTwips = 2800;   // a box or list across the whole value column
constexpr int kNarrowTwips = 1400; // a box followed by its hint
constexpr int kHintGapTwips = 100;
constexpr int kHintWidthTwips = 1300;
constexpr int kButtonWidthTwips = 760;
constexpr int kButtonHeightTwips = 360;
// The columns of a frame 6000 wide: labels 120 to 1420, values 1450 to 4250, "写入" 4330 to 5090,
// "读出" 5130 to 5890. Widening one means moving those to its right.
constexpr int kWriteLeftTwips = 4330;
constexpr int kReadLeftTwips = 5130;
constexpr int kRtuListWidthTwips = 1500;
constexpr int kRtuBoxLeftTwips = SettingsPage::kControlLeftTwips + 1600;
constexpr int kRtuBoxWidthTwips = 1200;
constexpr int kRtuBoxesBelowTwips = 2400; // design place of the boxes 4..8 before start-up
constexpr int kPopupMarginPx = 24;
// The hidden reconnect row lies under the heartbeat row.
constexpr int kNetShownRows[] = {0, 1, 2, 3, 4, 5, 6, 7, 7};

QGroupBox *makeFrame(QWidget *parent, const char *name, const QString &title, const QRect &rect) {
    auto *f = new QGroupBox(title, parent);
    f->setObjectName(QString::fromLatin1(name));
    placeTwips(f, rect);
    return f;
}

QLabel *addHint(QWidget *frame, int row, const QString &text) {
    auto *l = new QLabel(text, frame);
    placeTwips(l, SettingsPage::kControlLeftTwips + kNarrowTwips + kHintGapTwips,
               SettingsPage::rowTop(row), kHintWidthTwips, kControlHeightTwips);
    return l;
}

} // namespace

QLabel *SettingsPage::addRowLabel(QWidget *frame, int row, const QString &text) {
    auto *l = new QLabel(text, frame);
    placeTwips(l, kLabelLeftTwips, rowTop(row), kLabelWidthTwips, kControlHeightTwips);
    return l;
}

QComboBox *SettingsPage::addRowList(QWidget *frame, const QString &name, int row,
                                    const QStringList &items, int widthTwips,
                                    const QString &toolTip) {
    auto *c = new QComboBox(frame);
    c->setObjectName(name);
    {
        // Adding items to an empty QComboBox selects the first one, so the -1 must come after
        // addItems. The blocker covers both steps, so that filling the list reports no choice to a
        // listener.
        const QSignalBlocker block(c);
        c->addItems(items);
        c->setCurrentIndex(-1);
    }
    c->setToolTip(toolTip);
    placeTwips(c, kControlLeftTwips, rowTop(row) - 15, widthTwips, kControlHeightTwips);
    // Long items read in full in the open list even where the box is narrow.
    c->view()->setMinimumWidth(c->view()->sizeHintForColumn(0) + kPopupMarginPx);
    return c;
}

QLineEdit *SettingsPage::addRowEdit(QWidget *frame, const QString &name, int row, int leftTwips,
                                    int widthTwips, const QString &toolTip) {
    auto *e = new QLineEdit(frame);
    e->setObjectName(name);
    e->setToolTip(toolTip);
    placeTwips(e, leftTwips, rowTop(row) - 15, widthTwips, kControlHeightTwips);
    return e;
}

// index names the setting and row gives the place, and the two can differ: network setting 8 is
// called CmdNetWrite_8 but lies in row 7. Callers rely on the order of the result, write at 0 and
// read at 1.
std::array<QPushButton *, 2> SettingsPage::addRowButtons(QWidget *frame, const QString &kind,
                                                         int index, int row) {
    auto *write = new QPushButton(QStringLiteral("写入"), frame);
    write->setObjectName(QStringLiteral("Cmd%1Write_%2").arg(kind).arg(index));
    // Buttons are raised 30 twips and boxes 15 so that both centre on one line: 360 / 2 - 30 and
    // 330 / 2 - 15 both give 150 below the row top.
    placeTwips(write, kWriteLeftTwips, rowTop(row) - 30, kButtonWidthTwips, kButtonHeightTwips);
    auto *read = new QPushButton(QStringLiteral("读出"), frame);
    read->setObjectName(QStringLiteral("Cmd%1Read_%2").arg(kind).arg(index));
    placeTwips(read, kReadLeftTwips, rowTop(row) - 30, kButtonWidthTwips, kButtonHeightTwips);
    return {write, read};
}

SettingsPage::SettingsPage(Tables &tables, QWidget *parent)
    : QFrame(parent), m_scroll(new PageScroll(this)),
      m_frameCom(
          makeFrame(m_scroll->content(), "FrameCom", QStringLiteral("串口设置"), kFrameComRect)),
      m_frameNet(
          makeFrame(m_scroll->content(), "FrameNet", QStringLiteral("网络设置"), kFrameNetRect)),
      m_frameDtuSet(makeFrame(m_scroll->content(), "FrameDTUSet", QStringLiteral("DTU 设置"),
                              kFrameDtuSetRect)),
      m_vsBar1(new QScrollBar(Qt::Vertical, m_scroll->content())),
      m_ioTest(new IoTestPage(m_scroll->content())),
      m_calib(new CalibPage(tables, m_scroll->content())) {
    setObjectName(QStringLiteral("FrameOther"));
    setFrameShape(QFrame::NoFrame);
    m_scroll->setObjectName(QStringLiteral("FrameOtherScroll"));
    m_scroll->setDesignSize(twipsToPx(QRect(0, 0, kDesignWidthTwips, kDesignHeightTwips)).size());
    m_rtuFieldDisplay = new QTimer(this);
    m_rtuFieldDisplay->setObjectName(QStringLiteral("rtuFieldDisplay"));
    m_rtuFieldDisplay->setInterval(kRtuFieldDisplayMs);
    connect(m_rtuFieldDisplay, &QTimer::timeout, this, &SettingsPage::showChosenRtuField);
    // The timer may start before the rows exist because its timeouts come from the event loop, not
    // from start(). The rows must still be complete before control returns to that loop:
    // showChosenRtuField() uses the list and the boxes without a null check.
    m_rtuFieldDisplay->start();
    m_vsBar1->setObjectName(QStringLiteral("VSBar1"));
    // The frames follow the bar's Change (a released thumb), not every Scroll step.
    m_vsBar1->setTracking(false);
    connect(m_vsBar1, &QScrollBar::valueChanged, this, &SettingsPage::onScroll);
    placeTwips(m_ioTest, kFrameDioTestRect);
    placeTwips(m_calib, kFrameAiCalibRect);

    // The field access only stores the page pointer here and looks names up when asked, so it can
    // be made ahead of the rows.
    m_fields = std::make_unique<WidgetSettingFields>(this);
    m_commands = new SettingsCommands(*m_fields, this);

    buildComRows();
    buildNetRows();
    buildDtuRows();
    chainRowsForTab();
    // Has to follow the build calls, since a value written to a name that has no control yet is
    // ignored and would be lost.
    ApplySettingDesignValues(*m_fields);
}

void SettingsPage::chainRowsForTab() {
    // Tab runs row by row: the row's fields, its "写入", its "读出", then the next row,
    // so that Tab and Space never write another row's setting.
    QList<QWidget *> chain;
    auto row = [&chain](std::initializer_list<QWidget *> fields,
                        const std::array<QPushButton *, 2> &buttons) {
        chain << QList<QWidget *>(fields) << buttons[0] << buttons[1];
    };
    for (int i = 0; i < 4; ++i)
        row({m_comboCom[i]}, m_comButtons[i]);
    row({m_textComLpit}, m_comButtons[4]);
    // Settings 2 and 3 have lists and null entries in m_textNet, so they must be taken from
    // comboNet(). The hidden reconnect row is chained as well; Qt passes over hidden widgets when
    // Tab is pressed.
    for (int i = 0; i < 9; ++i)
        row({i == 2 || i == 3 ? static_cast<QWidget *>(comboNet(i)) : m_textNet[i]},
            m_netButtons[i]);
    row({m_textDtuSet[0]}, m_dtuButtons[0]);
    row({m_comboDtuSet1}, m_dtuButtons[1]);
    // The RTU row's list and the boxes that share its place (one shown at a time).
    row({m_comboRtuSet, m_textDtuSet[2], m_textDtuSet[4], m_textDtuSet[5], m_textDtuSet[6],
         m_textDtuSet[7], m_textDtuSet[8]},
        m_dtuButtons[2]);
    row({m_textDtuSet[3], m_textDtuSet[1]}, m_dtuButtons[3]);
    row({m_textDtuSet[9]}, m_dtuButtons[4]);
    row({m_textDtuSet[10]}, m_dtuButtons[5]);
    // Links neighbours from the front of the chain to the back, since setTabOrder only puts the
    // second widget after the first.
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

// Defaulted here and not in the header, where WidgetSettingFields is only declared: unique_ptr
// needs the complete type to delete it.
SettingsPage::~SettingsPage() = default;

void SettingsPage::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    m_scroll->setGeometry(contentsRect());
}

void SettingsPage::buildComRows() {
    const QString labels[] = {QStringLiteral("波 特 率："), QStringLiteral("数 据 位："),
                              QStringLiteral("停 止 位："), QStringLiteral("校 验 位："),
                              QStringLiteral("包结束时间：")};
    const QStringList *items[] = {&SettingLists::baudRates(), &SettingLists::dataBits(),
                                  &SettingLists::stopBits(), &SettingLists::parities()};
    const QString tips[] = {QStringLiteral("DTU 串口 波特率"), QStringLiteral("DTU 串口 数据位 "),
                            QStringLiteral("DTU 串口 停止位"), QStringLiteral("DTU 串口 校验位")};
    for (int i = 0; i < 5; ++i) {
        addRowLabel(m_frameCom, i, labels[i]);
        m_comButtons[i] = addRowButtons(m_frameCom, QStringLiteral("Com"), i, i);
        // The lambda copies i, as the loop variable is gone by the time of a click, while
        // m_commands is read through this at the click itself.
        connect(m_comButtons[i][0], &QPushButton::clicked, this,
                [this, i] { m_commands->comWrite(i); });
        connect(m_comButtons[i][1], &QPushButton::clicked, this,
                [this, i] { m_commands->comRead(i); });
        // The items and tips arrays hold four entries against five labels; the fifth row gets its
        // text box after the loop.
        if (i < 4)
            m_comboCom[i] = addRowList(m_frameCom, SettingNames::comboCom(i), i, *items[i],
                                       kNarrowTwips, tips[i]);
    }
    m_textComLpit = addRowEdit(m_frameCom, SettingNames::textComLpit(), 4, kControlLeftTwips,
                               kNarrowTwips, QStringLiteral("DTU 串口 数据包间隔时间"));
    addHint(m_frameCom, 4, QStringLiteral("毫秒(10-1000)"));
}

void SettingsPage::buildNetRows() {
    const QString labels[] = {
        QStringLiteral("数据中心："), QStringLiteral("端 口 号："), QStringLiteral("接入方式："),
        QStringLiteral("工作模式："), QStringLiteral("接 入 点："), QStringLiteral("用 户 名："),
        QStringLiteral("密  码："),   QStringLiteral("重连时间："), QStringLiteral("心跳时间：")};
    const QString tips[] = {QStringLiteral("数据中心（服务器）IP地址，或域名"),
                            QStringLiteral("数据中心（服务器）TCP服务端口"),
                            QStringLiteral("DTU 无线接入方式"),
                            QStringLiteral("DTU 无线网络制式"),
                            QStringLiteral("APN 节点名称"),
                            QStringLiteral("APN 用户名"),
                            QStringLiteral("APN 密码"),
                            QStringLiteral("网络连接断开后，重新连接服务器的延时时间"),
                            QStringLiteral("保持与服务器定时心跳（数据通讯）间隔时间")};
    for (int i = 0; i < 9; ++i) {
        // Place and index part at the end: settings 7 and 8 both map to row 7, at 300 + 7 * 400 =
        // 3100 twips. A row 8 would end at 3500 + 330 = 3830, outside the frame's height of 3600.
        const int row = kNetShownRows[i];
        QList<QWidget *> rowWidgets;
        rowWidgets << addRowLabel(m_frameNet, row, labels[i]);
        m_netButtons[i] = addRowButtons(m_frameNet, QStringLiteral("Net"), i, row);
        rowWidgets << m_netButtons[i][0] << m_netButtons[i][1];
        connect(m_netButtons[i][0], &QPushButton::clicked, this,
                [this, i] { m_commands->netWrite(i); });
        connect(m_netButtons[i][1], &QPushButton::clicked, this,
                [this, i] { m_commands->netRead(i); });
        // The two list rows leave the loop early, so m_textNet[2] and m_textNet[3] stay null.
        if (i == 2) {
            m_comboNet2 = addRowList(m_frameNet, SettingNames::comboNet(2), row,
                                     SettingLists::accessModes(), kNarrowTwips, tips[i]);
            continue;
        }
        if (i == 3) {
            m_comboNet3 = addRowList(m_frameNet, SettingNames::comboNet(3), row,
                                     SettingLists::netModes(), kWideTwips, tips[i]);
            continue;
        }
        const bool hinted = i == 1 || i == 7 || i == 8;
        m_textNet[i] = addRowEdit(m_frameNet, SettingNames::textNet(i), row, kControlLeftTwips,
                                  hinted ? kNarrowTwips : kWideTwips, tips[i]);
        rowWidgets << m_textNet[i];
        if (i == 1)
            rowWidgets << addHint(m_frameNet, row, QStringLiteral("1000-65000"));
        else if (i == 7)
            rowWidgets << addHint(m_frameNet, row, QStringLiteral("10-180 秒"));
        else if (i == 8)
            rowWidgets << addHint(m_frameNet, row, QStringLiteral("30-180 秒"));
        // Masks the characters on screen only; text() still returns what was typed.
        if (i == 6)
            m_textNet[i]->setEchoMode(QLineEdit::Password);
        // Everything made for the reconnect row was gathered in rowWidgets, because one widget
        // left visible would lie on top of the heartbeat row, which shares its place. The hidden
        // controls keep their names and connections. A widget hidden explicitly also stays hidden
        // when the page is shown.
        if (i == 7) {
            for (QWidget *w : rowWidgets)
                w->hide();
        }
    }
}

void SettingsPage::buildDtuRows() {
    const QString labels[] = {QStringLiteral("DTU 编号："), QStringLiteral("短信功能："),
                              QStringLiteral("RTU 设置："), QStringLiteral("遥控模式："),
                              QStringLiteral("订 阅 号："), QStringLiteral("发 布 号：")};
    for (int i = 0; i < 6; ++i) {
        addRowLabel(m_frameDtuSet, i, labels[i]);
        m_dtuButtons[i] = addRowButtons(m_frameDtuSet, QStringLiteral("DTU"), i, i);
        connect(m_dtuButtons[i][0], &QPushButton::clicked, this,
                [this, i] { m_commands->dtuWrite(i); });
        connect(m_dtuButtons[i][1], &QPushButton::clicked, this,
                [this, i] { m_commands->dtuRead(i); });
    }
    // index is the number in the control's name and in m_textDtuSet, not the row: box 1 lies in
    // row 3, box 9 in row 4 and box 10 in row 5.
    auto edit = [this](int index, int row, int left, int width, const QString &tip) {
        m_textDtuSet[index] =
            addRowEdit(m_frameDtuSet, SettingNames::textDtuSet(index), row, left, width, tip);
        return m_textDtuSet[index];
    };
    edit(0, 0, kControlLeftTwips, kWideTwips, QStringLiteral("11位数字，2890TCP/UDP 模式使用"));
    m_comboDtuSet1 =
        addRowList(m_frameDtuSet, SettingNames::comboDtuSet(1), 1, SettingLists::smsModes(),
                   kWideTwips, QStringLiteral("选择收到短信的处理方式"));

    // RTU row: one list choosing one of six boxes that share a place.
    m_comboRtuSet = addRowList(m_frameDtuSet, SettingNames::comboRtuSet(), 2,
                               SettingLists::rtuChoices(), kRtuListWidthTwips, QString());
    struct Box {
        int index;
        const char *tip;
    };
    static const Box boxes[] = {
        {2, "设备地址为 2位数16进制地址，01～F0"},
        {4, "开关量输入寄存器地址为 10进制地址，1～65535"},
        {5, "模拟量输入寄存器地址为 10进制地址，1～65535"},
        {6, "开关量输出寄存器地址为 10进制地址，1～65535"},
        {7, "模拟量输出寄存器地址为 10进制地址，1～65535"},
        {8, "外挂设备数量，10进制数"},
    };
    for (const Box &b : boxes) {
        // The boxes other than the device address lie below it until the start-up moves
        // them onto its place.
        QLineEdit *e =
            edit(b.index, 2, kRtuBoxLeftTwips, kRtuBoxWidthTwips, QString::fromUtf8(b.tip));
        if (b.index != 2) {
            // In design units the box goes from 300 + 2 * 400 - 15 = 1085 down to 3485, past the
            // bottom of the frame, which is 2800 high. Being relative to the place set by edit(),
            // the move must come after it.
            e->move(e->x(), e->y() + twipsToPx(kRtuBoxesBelowTwips));
            e->hide(); // rtuFieldDisplay shows the chosen one
        }
    }

    QLineEdit *mode = edit(3, 3, kControlLeftTwips, kNarrowTwips,
                           QStringLiteral("0为关闭遥控模式，10～255为开启遥控模式，定时发送间隔"
                                          "（单位：秒）"));
    // textEdited reports typing only. A value set by code, such as a decoded reply, does not call
    // remoteModeEdited().
    connect(mode, &QLineEdit::textEdited, this, [this] { m_commands->remoteModeEdited(); });
    edit(1, 3, kControlLeftTwips + kNarrowTwips + kHintGapTwips,
         kWideTwips - kNarrowTwips - kHintGapTwips,
         QStringLiteral("设定时间内收不到遥控数据，将输出通道默认值，最短60秒，0为不启用"));
    edit(9, 4, kControlLeftTwips, kWideTwips,
         QStringLiteral("遥控接收，订阅号，与发射端发布号相同"));
    edit(10, 5, kControlLeftTwips, kWideTwips,
         QStringLiteral("遥控发射，发布号，与接收端订阅号相同"));
}

QComboBox *SettingsPage::comboNet(int i) const {
    return i == 2 ? m_comboNet2 : i == 3 ? m_comboNet3 : nullptr;
}

// Gives null for an index out of range, where the accessors built on at() throw, so callers have
// to check the result.
QLineEdit *SettingsPage::textDtuSet(int i) const {
    return i >= 0 && i < static_cast<int>(m_textDtuSet.size()) ? m_textDtuSet[i] : nullptr;
}

QLineEdit *SettingsPage::textNet(int i) const {
    return i >= 0 && i < static_cast<int>(m_textNet.size()) ? m_textNet[i] : nullptr;
}

// Kept apart from the constructor, which applies the design values only; a page that never gets
// this call has no start selections.
void SettingsPage::applyStartSelections() {
    ApplySettingStartSelections(*m_fields);
}

// Choice 0 shows box 2 and choices 1 to 5 show boxes 4 to 8, so choice 3 gives 3 + 3 = 6. Box 3 is
// skipped because it belongs to the remote mode row. With nothing chosen the index is -1, shown is
// -1 too, and all six boxes are hidden. As the timer polls the list, the box follows changes made
// by code as well as by the user.
void SettingsPage::showChosenRtuField() {
    const int choice = m_comboRtuSet->currentIndex();
    const int shown = choice == 0 ? 2 : choice >= 1 && choice <= 5 ? choice + 3 : -1;
    for (int i : {2, 4, 5, 6, 7, 8})
        m_textDtuSet[i]->setVisible(i == shown);
}

void SettingsPage::layoutScrollBar() {
    // The calibration frame's bottom, 2700 + 5700 = 8400, serves both as the bar's length and as
    // the visible height that the left frames are measured against.
    const int height = kFrameAiCalibRect.top() + kFrameAiCalibRect.height();
    placeTwips(m_vsBar1, kFrameComRect.left() + kFrameComRect.width() + 20, 0, 300, height);
    const int dtuBottom = kFrameDtuSetRect.top() + kFrameDtuSetRect.height();
    // FrameDTUSet ends at 6160 + 2800 = 8960, which is 560 below that height. The integer division
    // by 120 gives 4 whole steps and drops the remainder, so the bar runs from 0 to 4.
    const auto steps =
        static_cast<int>(std::lround(static_cast<double>(dtuBottom - height))) / kScrollStepTwips;
    // The frames never need scrolling upward past their design place.
    m_vsBar1->setRange(0, std::max(0, steps));
    m_frameTops = {kFrameComRect.top(), kFrameNetRect.top(), kFrameDtuSetRect.top()};
}

// Works out the tops afresh from the stored ones, so repeated scrolling adds up no rounding error:
// at value 4 FrameNet goes to 2480 - 4 * 120 = 2000 twips, converted to pixels last.
// layoutScrollBar() must have run before, or the stored tops are all zero and the frames would
// land on each other.
void SettingsPage::onScroll(int value) {
    // Same order as m_frameTops; the two are matched by index.
    QGroupBox *frames[] = {m_frameCom, m_frameNet, m_frameDtuSet};
    for (int i = 0; i < 3; ++i) {
        const int top = m_frameTops[i] - value * kScrollStepTwips;
        frames[i]->move(frames[i]->x(), twipsToPx(top));
    }
}
