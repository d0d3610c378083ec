/*
 * Keeps the label state and reports real changes to it. The label setters take a copy through
 * label(), edit it and hand it to change(), which stores it and emits labelChanged only when it
 * differs. Outside the bank the copy is a default label that change() drops, so the setters need
 * no range check. Pulse seconds bypass this path and emit nothing.
 */
#include "protocol/digitallabels.h"

DigitalLabel DigitalLabels::label(Bank b, int i) const {
    if (!contains(b, i))
        return {};
    return b == Bank::DI ? m_di[i] : m_do[i];
}

DigitalLabel *DigitalLabels::find(Bank b, int i) {
    if (!contains(b, i))
        return nullptr;
    return b == Bank::DI ? &m_di[i] : &m_do[i];
}

void DigitalLabels::change(Bank b, int i, const DigitalLabel &l) {
    DigitalLabel *p = find(b, i);
    if (!p || *p == l)
        return;
    *p = l;
    emit labelChanged(b, i);
}

void DigitalLabels::setLook(Bank b, int i, const QString &caption, const QColor &color) {
    DigitalLabel l = label(b, i);
    l.caption = caption;
    l.color = color;
    // Left set, buttonFace would make the new colour ignored.
    l.buttonFace = false;
    change(b, i, l);
}

void DigitalLabels::setCaption(Bank b, int i, const QString &caption) {
    DigitalLabel l = label(b, i);
    l.caption = caption;
    change(b, i, l);
}

void DigitalLabels::setState(Bank b, int i, bool on) {
    setLook(b, i, on ? QStringLiteral("1") : QStringLiteral("0"), on ? onColor() : offColor());
}

void DigitalLabels::setBlank(Bank b, int i) {
    DigitalLabel l = label(b, i);
    l.caption.clear();
    // Resetting the colour lets a repeated blank compare equal, so no second signal goes out.
    l.color = QColor();
    l.buttonFace = true;
    change(b, i, l);
}

void DigitalLabels::setEnabled(Bank b, int i, bool enabled) {
    DigitalLabel l = label(b, i);
    l.enabled = enabled;
    change(b, i, l);
}

std::int32_t DigitalLabels::pulseLeft(int i) const {
    return i >= 0 && i < kDoLabels ? m_pulseLeft[i] : 0;
}

void DigitalLabels::setPulseLeft(int i, std::int32_t seconds) {
    if (i >= 0 && i < kDoLabels)
        m_pulseLeft[i] = seconds;
}
