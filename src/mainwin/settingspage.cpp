#include "mainwin/settingspage.h"

#include "mainwin/calibpage.h"
#include "mainwin/iotestpage.h"
#include "mainwin/twips.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <cmath>

namespace {

constexpr int kControlHeightTwips = 330;
constexpr int kLabelWidthTwips = 1300;

QGroupBox *makeFrame(QWidget *parent, const char *name, const QString &title, const QRect &rect) {
    auto *f = new QGroupBox(title, parent);
    f->setObjectName(QString::fromLatin1(name));
    placeTwips(f, rect);
    return f;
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
        const QSignalBlocker block(c);
        c->addItems(items);
        c->setCurrentIndex(-1);
    }
    c->setToolTip(toolTip);
    placeTwips(c, kControlLeftTwips, rowTop(row) - 15, widthTwips, kControlHeightTwips);
    return c;
}

SettingsPage::SettingsPage(Tables &tables, QWidget *parent)
    : QFrame(parent),
      m_frameCom(makeFrame(this, "FrameCom", QStringLiteral("串口设置"), kFrameComRect)),
      m_frameNet(makeFrame(this, "FrameNet", QStringLiteral("网络设置"), kFrameNetRect)),
      m_frameDtuSet(makeFrame(this, "FrameDTUSet", QStringLiteral("DTU 设置"), kFrameDtuSetRect)),
      m_vsBar1(new QScrollBar(Qt::Vertical, this)), m_ioTest(new IoTestPage(this)),
      m_calib(new CalibPage(tables, this)) {
    setObjectName(QStringLiteral("FrameOther"));
    setFrameShape(QFrame::NoFrame);
    m_vsBar1->setObjectName(QStringLiteral("VSBar1"));
    placeTwips(m_ioTest, kFrameDioTestRect);
    placeTwips(m_calib, kFrameAiCalibRect);

    // Serial rows of the unit's own port.
    const QStringList comLabels{QStringLiteral("波 特 率："), QStringLiteral("数 据 位："),
                                QStringLiteral("停 止 位："), QStringLiteral("校 验 位：")};
    const QStringList comItems[4] = {
        {"1200", "2400", "4800", "9600", "14400", "19200", "38400", "57600", "115200"},
        {"8", "9"},
        {"1", "2"},
        {QStringLiteral("无"), QStringLiteral("偶校验"), QStringLiteral("奇校验")}};
    const QStringList comTips{QStringLiteral("DTU 串口 波特率"), QStringLiteral("DTU 串口 数据位 "),
                              QStringLiteral("DTU 串口 停止位"), QStringLiteral("DTU 串口 校验位")};
    for (int i = 0; i < 4; ++i) {
        addRowLabel(m_frameCom, i, comLabels[i]);
        m_comboCom[i] = addRowList(m_frameCom, QStringLiteral("ComboCom_%1").arg(i), i, comItems[i],
                                   1800, comTips[i]);
    }

    // Network rows 2 and 3 (access protocol and network mode).
    addRowLabel(m_frameNet, 2, QStringLiteral("接入方式："));
    m_comboNet2 = addRowList(
        m_frameNet, QStringLiteral("ComboNet_2"), 2,
        {"TCP", "UDP", "TCP-2630", "UDP-2630", "TCP-2890", "UDP-2890", "TCP-IOT", "UDP-IOT"}, 1800,
        QStringLiteral("DTU 无线接入方式"));
    addRowLabel(m_frameNet, 3, QStringLiteral("工作模式："));
    m_comboNet3 = addRowList(
        m_frameNet, QStringLiteral("ComboNet_3"), 3,
        {QStringLiteral("自动联网（2G、3G、4G、Wifi）"), QStringLiteral("短信模式"),
         QStringLiteral("移动、联通2G（GPRS）"), QStringLiteral("移动3G（TDSCDMA）"),
         QStringLiteral("联通3G（WCDMA）"), QStringLiteral("4G LTE（移动、联通、电信）"),
         QStringLiteral("电信2G、3G（CDMA、EVDO CDMA2000）"), QStringLiteral("不联网(RTU模式）")},
        4300, QStringLiteral("DTU 无线网络制式"));

    // DTU rows 1 (SMS handling) and 2 (RTU addressing: one list, six boxes at one place).
    addRowLabel(m_frameDtuSet, 1, QStringLiteral("短信功能："));
    m_comboDtuSet1 = addRowList(m_frameDtuSet, QStringLiteral("ComboDTUSet_1"), 1,
                                {QStringLiteral("关闭"), QStringLiteral("开启（输出到串口）"),
                                 QStringLiteral("控制和报警（不输出到串口）")},
                                3600, QStringLiteral("选择收到短信的处理方式"));
    addRowLabel(m_frameDtuSet, 2, QStringLiteral("RTU 设置："));
    m_comboRtuSet = addRowList(m_frameDtuSet, QStringLiteral("ComboRTUset"), 2,
                               {QStringLiteral("设备地址"), QStringLiteral("开入地址"),
                                QStringLiteral("模拟入地址"), QStringLiteral("开出地址"),
                                QStringLiteral("模拟出地址"), QStringLiteral("外挂设备数")},
                               1500, QString());
    struct Box {
        int index;
        const char *text;
        const char *tip;
    };
    static const Box boxes[] = {
        {2, "01", "设备地址为 2位数16进制地址，01～F0"},
        {4, "10001", "开关量输入寄存器地址为 10进制地址，1～65535"},
        {5, "30001", "模拟量输入寄存器地址为 10进制地址，1～65535"},
        {6, "01", "开关量输出寄存器地址为 10进制地址，1～65535"},
        {7, "20001", "模拟量输出寄存器地址为 10进制地址，1～65535"},
        {8, "0", ""},
    };
    for (const Box &b : boxes) {
        auto *e = new QLineEdit(QString::fromUtf8(b.text), m_frameDtuSet);
        e->setObjectName(QStringLiteral("TextDTUSet_%1").arg(b.index));
        e->setToolTip(QString::fromUtf8(b.tip));
        // Design places: the device-address box beside the list, the others below it
        // until the start-up moves them onto its place; only the chosen one shows.
        placeTwips(e, kControlLeftTwips + 1600, rowTop(2) - 15 + (b.index == 2 ? 0 : 2400), 1200,
                   kControlHeightTwips);
        e->setVisible(b.index == 2);
        m_textDtuSet[b.index] = e;
    }
}

QComboBox *SettingsPage::comboNet(int i) const {
    return i == 2 ? m_comboNet2 : i == 3 ? m_comboNet3 : nullptr;
}

QLineEdit *SettingsPage::textDtuSet(int i) const {
    return i >= 0 && i < static_cast<int>(m_textDtuSet.size()) ? m_textDtuSet[i] : nullptr;
}

void SettingsPage::layoutScrollBar() {
    const int height = kFrameAiCalibRect.top() + kFrameAiCalibRect.height();
    placeTwips(m_vsBar1, kFrameComRect.left() + kFrameComRect.width() + 20, 0, 300, height);
    const int dtuBottom = kFrameDtuSetRect.top() + kFrameDtuSetRect.height();
    const auto steps =
        static_cast<int>(std::lround(static_cast<double>(dtuBottom - height))) / kScrollStepTwips;
    // The frames never need scrolling upward past their design place.
    m_vsBar1->setRange(0, std::max(0, steps));
    m_frameTops = {kFrameComRect.top(), kFrameNetRect.top(), kFrameDtuSetRect.top()};
}
