/*
 * Looks the control up by type and object name on each call and caches nothing, so controls may be
 * created after this object.
 */
#include "mainwin/widgetsettingfields.h"

#include <QComboBox>
#include <QLineEdit>

QString WidgetSettingFields::text(const QString &name) const {
    const auto *edit = m_root->findChild<QLineEdit *>(name);
    return edit ? edit->text() : QString();
}

void WidgetSettingFields::setText(const QString &name, const QString &text) {
    if (auto *edit = m_root->findChild<QLineEdit *>(name))
        edit->setText(text);
}

int WidgetSettingFields::currentIndex(const QString &name) const {
    const auto *combo = m_root->findChild<QComboBox *>(name);
    return combo ? combo->currentIndex() : -1;
}

void WidgetSettingFields::setCurrentIndex(const QString &name, int index) {
    auto *combo = m_root->findChild<QComboBox *>(name);
    if (!combo)
        return;
    // An index outside the list clears the selection: with 4 items, 3 is selected, while 4 or -2
    // gives -1.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}
