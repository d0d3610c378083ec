#pragma once

#include "protocol/settingfields.h"

class QWidget;

// SettingFields over the line edits and combo boxes under a widget, found by object name.
// A name with no such control reads as empty (or no selection) and ignores writes.
class WidgetSettingFields : public SettingFields {
public:
    explicit WidgetSettingFields(QWidget *root) : m_root(root) {}

    QString text(const QString &name) const override;
    void setText(const QString &name, const QString &text) override;
    int currentIndex(const QString &name) const override;
    void setCurrentIndex(const QString &name, int index) override;

private:
    QWidget *m_root;
};
