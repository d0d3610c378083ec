#include "mainwin/calibpage.h"

#include "common/tables.h"
#include "mainwin/gridsetup.h"
#include "mainwin/gridview.h"
#include "mainwin/twips.h"

#include <QComboBox>
#include <QPushButton>

namespace {

constexpr int kButtonWidthTwips = 1100;
constexpr int kButtonHeightTwips = 400;
constexpr int kButtonLeftTwips = 6300;

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int top) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    placeTwips(b, kButtonLeftTwips, top, kButtonWidthTwips, kButtonHeightTwips);
    return b;
}

QComboBox *makeRangeList(QWidget *parent, const char *name, const QColor &back) {
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    {
        const QSignalBlocker block(c);
        c->addItems({QStringLiteral("10V"), QStringLiteral("20mA")});
        c->setCurrentIndex(-1);
    }
    c->setToolTip(QStringLiteral("量程值 10V或20mA"));
    QPalette p = c->palette();
    p.setColor(QPalette::Base, back);
    p.setColor(QPalette::Button, back);
    c->setPalette(p);
    c->hide();
    return c;
}

GridView *makeGrid(GridModel *model, const GridFormat &format, const char *name, QWidget *parent) {
    applyFormat(*model, format);
    auto *g = new GridView(model, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setColumnAlignments(format.alignments);
    return g;
}

} // namespace

CalibPage::CalibPage(Tables &tables, QWidget *parent)
    : QGroupBox(QStringLiteral("DTU 校准(模拟量8入2出模块)"), parent),
      m_gridAi(makeGrid(tables.aiCalib, aiCalibGridFormat(), "MSGridAI", this)),
      m_gridAo(makeGrid(tables.aoCalib, aoCalibGridFormat(), "MSGridAO", this)),
      m_comboAiChg(makeRangeList(this, "ComboAIchg", QColor(255, 255, 224))),
      m_comboAoChg(makeRangeList(this, "ComboAOchg", QColor(255, 224, 224))) {
    setObjectName(QStringLiteral("FrameAICalib"));
    placeTwips(m_gridAi, 120, 300, 6000, 2900);
    placeTwips(m_gridAo, 120, 3400, 6000, 1100);

    m_cmdAiOffset = makeButton(this, "CmdAIoffset", QStringLiteral("零校准"), 800);
    m_cmdAiCalib = makeButton(this, "CmdAIcalib", QStringLiteral("满度校准"), 1300);
    m_cmdAiChgSet = makeButton(this, "CmdAIchgSet", QStringLiteral("设置量程"), 2300);
    m_cmdAoOffset = makeButton(this, "CmdAOoffset", QStringLiteral("零校准"), 3900);
    m_cmdAoCalib = makeButton(this, "CmdAOcalib", QStringLiteral("满校准"), 4400);
    m_cmdAoChgSet = makeButton(this, "CmdAOchgSet", QStringLiteral("设置量程"), 4900);
}

QList<QPushButton *> CalibPage::editionButtons() const {
    return {m_cmdAiOffset, m_cmdAiCalib, m_cmdAiChgSet, m_cmdAoOffset, m_cmdAoCalib, m_cmdAoChgSet};
}
