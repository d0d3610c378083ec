#pragma once

#include <QRect>
#include <QSize>

// Size limits and layout rules of the main window, in twips, apart from any widget so
// they can be checked by themselves.
constexpr int kMinWindowWidthTwips = 15360;
constexpr int kMinWindowHeightTwips = 11000;
constexpr int kEditorFrameWidthTwips = 5055; // channel editor frames Frame4(k)

struct LayoutRects {
    int windowWidth = 0; // outer size after the minimum is applied
    int windowHeight = 0;
    // In the window's client area.
    QRect tabStrip;   // TabStrip1
    QRect frame1;     // device page
    QRect frame2;     // channel page
    QRect frameOther; // other-parameters page
    // In Frame1.
    QRect msGrid2;
    QRect frame3;
    // In Frame2; the editor frames and grids of all four kinds share one place.
    QRect tree;
    QRect frame4;
    QRect msGrid1;
};

// outerWidth, outerHeight: the window's outer size; nonClientHeight: outer height minus
// client height (title, borders, menu and status bar); frame3Height: Frame3's height;
// minWidth, minHeight: the smallest outer size (15360 x 11000 unless the screen is
// smaller, see minimumOuterSize).
LayoutRects computeLayout(int outerWidth, int outerHeight, int nonClientHeight, int frame3Height,
                          int minWidth = kMinWindowWidthTwips,
                          int minHeight = kMinWindowHeightTwips);

// The window's smallest outer size in pixels: 15360 x 11000 twips, each side lowered to
// the screen's available area where it does not fit there, so that the status bar, where
// failures are told, stays on the screen.
QSize minimumOuterSize(const QSize &designPx, const QSize &availablePx);
