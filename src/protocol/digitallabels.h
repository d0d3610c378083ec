#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>

// State of the I/O test labels without widgets: 16 digital-input labels (LabelDIval)
// and 8 digital-output labels (LabelDOval), and the seconds left of each output's pulse.
// The I/O test page binds its labels to this model.
struct DigitalLabel {
    QString caption;
    QColor color;           // back colour; ignored while buttonFace is set
    bool buttonFace = true; // the system colour of button faces
    bool enabled = true;

    bool operator==(const DigitalLabel &) const = default;
};

class DigitalLabels : public QObject {
    Q_OBJECT
public:
    enum class Bank { DI, DO };
    static constexpr int kDiLabels = 16;
    static constexpr int kDoLabels = 8;

    static QColor onColor() { return QColor(0, 255, 0); }
    static QColor offColor() { return QColor(255, 0, 0); }

    using QObject::QObject;

    static int count(Bank b) { return b == Bank::DI ? kDiLabels : kDoLabels; }
    static bool contains(Bank b, int i) { return i >= 0 && i < count(b); }

    // The label; a default label outside the bank.
    DigitalLabel label(Bank b, int i) const;
    // Replaces caption and colour; ignored outside the bank.
    void setLook(Bank b, int i, const QString &caption, const QColor &color);
    // Replaces the caption only; the colour stays.
    void setCaption(Bank b, int i, const QString &caption);
    // "1" on green or "0" on red.
    void setState(Bank b, int i, bool on);
    // Empty caption on the button face: a point the reply does not cover.
    void setBlank(Bank b, int i);
    void setEnabled(Bank b, int i, bool enabled);

    // DoPulseLeft: seconds left of the running pulse of output i (0..7).
    std::int32_t pulseLeft(int i) const;
    void setPulseLeft(int i, std::int32_t seconds);

signals:
    void labelChanged(DigitalLabels::Bank bank, int index);

private:
    DigitalLabel *find(Bank b, int i);
    void change(Bank b, int i, const DigitalLabel &l);

    std::array<DigitalLabel, kDiLabels> m_di;
    std::array<DigitalLabel, kDoLabels> m_do;
    std::array<std::int32_t, kDoLabels> m_pulseLeft{};
};
