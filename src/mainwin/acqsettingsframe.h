#pragma once

#include "protocol/acqsettings.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QLineEdit;
class QRadioButton;

// The global polling fields of the frame "采集设置（全局）" (Frame3, on the device
// page), bound to an AcqSettingsModel, which holds the texts and applies the clamps.
class AcqSettingsFrame : public QWidget {
    Q_OBJECT
public:
    explicit AcqSettingsFrame(AcqSettingsModel *model, QWidget *parent = nullptr);

    QLineEdit *edit(AcqSettingsModel::Field f) const { return m_edits[f]; }
    QRadioButton *option9() const { return m_option9; }
    QRadioButton *option10() const { return m_option10; }
    QCheckBox *checkHis() const { return m_checkHis; }

private:
    void showText(AcqSettingsModel::Field f, const QString &text);

    AcqSettingsModel *m_model;
    std::array<QLineEdit *, AcqSettingsModel::kFieldCount> m_edits{};
    QRadioButton *m_option9;
    QRadioButton *m_option10;
    QCheckBox *m_checkHis;
};
