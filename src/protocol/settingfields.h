#pragma once

#include <QString>
#include <QStringList>

// The controls of the settings page as the text-command code sees them: text boxes and
// lists addressed by their object names ("TextNet_4", "ComboCom_0", ...). The settings
// page implements it over its widgets; tests implement it over a map.
class SettingFields {
public:
    virtual ~SettingFields() = default;

    virtual QString text(const QString &name) const = 0;
    virtual void setText(const QString &name, const QString &text) = 0;
    // Index of the selected item of a list; -1 when none is selected.
    virtual int currentIndex(const QString &name) const = 0;
    // -1 clears the selection.
    virtual void setCurrentIndex(const QString &name, int index) = 0;
};

// Object names of the settings-page controls.
namespace SettingNames {
inline QString comboCom(int i) {
    return QStringLiteral("ComboCom_%1").arg(i);
}
inline QString textNet(int i) {
    return QStringLiteral("TextNet_%1").arg(i);
}
inline QString comboNet(int i) {
    return QStringLiteral("ComboNet_%1").arg(i);
}
inline QString textDtuSet(int i) {
    return QStringLiteral("TextDTUSet_%1").arg(i);
}
inline QString comboDtuSet(int i) {
    return QStringLiteral("ComboDTUSet_%1").arg(i);
}
inline QString textComLpit() {
    return QStringLiteral("TextComLpit");
}
inline QString comboRtuSet() {
    return QStringLiteral("ComboRTUset");
}
} // namespace SettingNames

// The fixed items of the settings-page lists; a list's index is what the unit stores.
namespace SettingLists {
const QStringList &baudRates();   // ComboCom(0)
const QStringList &dataBits();    // ComboCom(1)
const QStringList &stopBits();    // ComboCom(2)
const QStringList &parities();    // ComboCom(3)
const QStringList &accessModes(); // ComboNet(2)
const QStringList &netModes();    // ComboNet(3)
const QStringList &smsModes();    // ComboDTUSet(1)
const QStringList &rtuChoices();  // ComboRTUset
} // namespace SettingLists
