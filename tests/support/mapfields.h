#pragma once

#include "protocol/settingfields.h"

#include <QMap>
#include <QString>

// Settings-page fields over two maps, for tests of the text-command code. A list that
// was never set reads as "no selection" (-1); a text box as empty.
class MapFields : public SettingFields {
public:
    QString text(const QString &name) const override { return texts.value(name); }
    void setText(const QString &name, const QString &text) override {
        texts[name] = text;
        ++writes;
    }
    int currentIndex(const QString &name) const override { return indexes.value(name, -1); }
    void setCurrentIndex(const QString &name, int index) override {
        indexes[name] = index;
        ++writes;
    }

    QMap<QString, QString> texts;
    QMap<QString, int> indexes;
    int writes = 0; // every set, so a test sees that nothing was touched
};
