/*
 * Puts starting values into the settings page through the SettingFields interface, so the same
 * code fills widgets or a test map. One function writes text boxes and the other picks list
 * entries; they touch different controls, so their order does not matter. Neither sends a command.
 */
#include "protocol/settingdesign.h"

using namespace SettingNames;

void ApplySettingDesignValues(SettingFields &fields) {
    fields.setText(textComLpit(), QStringLiteral("50"));
    fields.setText(textNet(0), kDefaultDataCenter);
    fields.setText(textNet(1), QStringLiteral("7707"));
    fields.setText(textNet(4), QStringLiteral("CMNET"));
    fields.setText(textNet(5), QString());
    fields.setText(textNet(6), QString());
    fields.setText(textNet(7), QStringLiteral("30"));
    fields.setText(textNet(8), QStringLiteral("60"));
    fields.setText(textDtuSet(0), QStringLiteral("00000000001"));
    fields.setText(textDtuSet(1), QStringLiteral("60"));
    fields.setText(textDtuSet(2), QStringLiteral("01"));
    fields.setText(textDtuSet(3), QStringLiteral("关闭"));
    fields.setText(textDtuSet(4), QStringLiteral("10001"));
    fields.setText(textDtuSet(5), QStringLiteral("30001"));
    fields.setText(textDtuSet(6), QStringLiteral("01"));
    fields.setText(textDtuSet(7), QStringLiteral("20001"));
    fields.setText(textDtuSet(8), QStringLiteral("0"));
    fields.setText(textDtuSet(9), QStringLiteral("TAQZ1-2"));
    fields.setText(textDtuSet(10), QStringLiteral("TAQZ2-1"));
}

void ApplySettingStartSelections(SettingFields &fields) {
    // The numbers are positions in the SettingLists item lists, where 3 is the fourth baud rate;
    // inserting or moving an item there changes what these lines select.
    fields.setCurrentIndex(comboCom(0), 3);
    fields.setCurrentIndex(comboCom(1), 0);
    fields.setCurrentIndex(comboCom(2), 0);
    fields.setCurrentIndex(comboCom(3), 0);
    fields.setCurrentIndex(comboNet(2), 2);
    fields.setCurrentIndex(comboNet(3), 0);
    fields.setCurrentIndex(comboDtuSet(1), 0);
    fields.setCurrentIndex(comboRtuSet(), 0);
}
