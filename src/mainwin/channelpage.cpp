#include "mainwin/channelpage.h"

#include "common/codelists.h"
#include "mainwin/gridsetup.h"
#include "mainwin/gridview.h"
#include "mainwin/twips.h"

#include <QComboBox>
#include <QLabel>

namespace {

constexpr int kLabelLeftTwips = 120;
constexpr int kLabelWidthTwips = 2700;
constexpr int kEditorLeftTwips = 2880;
constexpr int kEditorWidthTwips = 1980;
constexpr int kEditorHeightTwips = 315;

const char *const kCaptions[kChannelKinds] = {"开关量输入", "模拟量输入", "开关量输出",
                                              "模拟量输出"};

} // namespace

ChannelPage::ChannelPage(ChannelKind kind, Tables &tables, QWidget *gridParent)
    : QGroupBox(QString::fromUtf8(kCaptions[kind]), gridParent), m_kind(kind),
      m_grid(new GridView(tables.channel[kind], gridParent)), m_picker(new QComboBox(this)) {
    setObjectName(QStringLiteral("Frame4_%1").arg(kind));
    m_grid->setObjectName(QStringLiteral("MSGrid1_%1").arg(kind));
    const GridFormat format = channelGridFormat(kind);
    applyFormat(*tables.channel[kind], format);
    m_grid->setColumnAlignments(format.alignments);

    const bool many = kind == KindDI || kind == KindDO;
    auto *pickerLabel = new QLabel(
        many ? QStringLiteral("通道编号(1-128):") : QStringLiteral("通道编号(1-32):"), this);
    placeTwips(pickerLabel, kLabelLeftTwips, 300, kLabelWidthTwips, kEditorHeightTwips);
    m_picker->setObjectName(QStringLiteral("ComboChSn_%1").arg(kind));
    m_picker->setEditable(true);
    m_picker->setInsertPolicy(QComboBox::NoInsert);
    placeTwips(m_picker, kEditorLeftTwips, 280, kEditorWidthTwips, kEditorHeightTwips + 40);

    switch (kind) {
    case KindDI:
        break;
    case KindAI:
        m_typeList = addList("ComboAinType", QStringLiteral("输入类型(电压,电流):"),
                             CodeLists::ainType(), 1);
        break;
    case KindDO:
        m_powerOnList = addList("ComboKoutMode", QStringLiteral("上电保持(上电输出方式):"),
                                CodeLists::koutMode(), 0);
        break;
    case KindAO:
        m_powerOnList = addList("ComboAoutMode", QStringLiteral("上电保持(上电输出方式):"),
                                CodeLists::aoutMode(), 0);
        m_typeList = addList("ComboAoutType", QStringLiteral("输出类型(电压,电流):"),
                             CodeLists::aoutType(), 1);
        break;
    }
}

QComboBox *ChannelPage::addList(const char *name, const QString &label, const QStringList &items,
                                int row) {
    const int top = kFirstRowTopTwips + row * kRowTwips;
    auto *l = new QLabel(label, this);
    placeTwips(l, kLabelLeftTwips, top, kLabelWidthTwips, kEditorHeightTwips);
    auto *c = new QComboBox(this);
    c->setObjectName(QString::fromLatin1(name));
    {
        const QSignalBlocker block(c);
        c->addItems(items);
        c->setCurrentIndex(-1);
    }
    placeTwips(c, kEditorLeftTwips, top - 20, kEditorWidthTwips, kEditorHeightTwips + 40);
    return c;
}

void ChannelPage::setPageShown(bool shown) {
    setVisible(shown);
    m_grid->setVisible(shown);
}

bool ChannelPage::isPageShown() const {
    return !isHidden() && !m_grid->isHidden();
}
