#pragma once

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

// Positions and sizes of the window are given in twips (1/1440 inch); on screen
// they map to pixels at the screen's logical resolution.
constexpr int kTwipsPerInch = 1440;

inline double screenDpi() {
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInch() : 96.0;
}

inline int twipsToPx(int twips) {
    return static_cast<int>(std::lround(twips * screenDpi() / kTwipsPerInch));
}

// Pixels enough to cover the given twips (minimum sizes must not round below).
inline int twipsToPxCeil(int twips) {
    return static_cast<int>(std::ceil(twips * screenDpi() / kTwipsPerInch - 1e-9));
}

inline int pxToTwips(int px) {
    return static_cast<int>(std::lround(px * kTwipsPerInch / screenDpi()));
}

inline QRect twipsToPx(const QRect &twips) {
    return QRect(twipsToPx(twips.x()), twipsToPx(twips.y()), twipsToPx(twips.width()),
                 twipsToPx(twips.height()));
}

// Places a widget inside its parent by a rectangle in twips.
inline void placeTwips(QWidget *w, int left, int top, int width, int height) {
    w->setGeometry(twipsToPx(QRect(left, top, std::max(0, width), std::max(0, height))));
}

inline void placeTwips(QWidget *w, const QRect &twips) {
    placeTwips(w, twips.x(), twips.y(), twips.width(), twips.height());
}
