#pragma once

#include "protocol/settingfields.h"

#include <QString>

// Data-center server shown before anything was read from a unit.
inline const QString kDefaultDataCenter = QStringLiteral("127.0.0.1");

// The design texts of the settings-page boxes (packet-end time 50, port 7707, ...).
void ApplySettingDesignValues(SettingFields &fields);

// The list entries the main window's start-up selects: "9600", "8", "1", "无",
// "TCP-2630", network mode 0, SMS "关闭", RTU choice "设备地址".
void ApplySettingStartSelections(SettingFields &fields);
