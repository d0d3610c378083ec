#include "mainwin/phonepage.h"

#include "common/tables.h"
#include "mainwin/gridsetup.h"
#include "mainwin/gridview.h"
#include "mainwin/twips.h"

#include <QLabel>

PhonePage::PhonePage(Tables &tables, QWidget *parent)
    : QFrame(parent), m_grid(new GridView(tables.phone, this)) {
    setObjectName(QStringLiteral("FramePhoneSetup"));
    auto *title = new QLabel(QStringLiteral("电话号码表"), this);
    placeTwips(title, 120, 0, 3000, 300);
    m_grid->setObjectName(QStringLiteral("GridPhoneTab"));
    const GridFormat format = phoneGridFormat();
    applyFormat(*tables.phone, format);
    m_grid->setColumnAlignments(format.alignments);
    placeTwips(m_grid, 120, 330, 4200, 7800);
}
