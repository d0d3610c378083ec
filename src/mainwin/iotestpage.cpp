#include "mainwin/iotestpage.h"

IoTestPage::IoTestPage(QWidget *parent)
    : QGroupBox(QStringLiteral("DTU 测试(开关量8入4出模块)"), parent) {
    setObjectName(QStringLiteral("FrameDIOTest"));
}
