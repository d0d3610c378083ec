/*
 * Works out the window's size and the places of its parts by plain arithmetic. The outer size is
 * raised to the minimum first; the pages follow from it, and their contents from the pages.
 */
#include "mainwin/layout.h"

#include <algorithm>

QSize minimumOuterSize(const QSize &designPx, const QSize &availablePx) {
    // Without a usable screen size the design size stands unlimited.
    if (availablePx.isEmpty())
        return designPx;
    return designPx.boundedTo(availablePx);
}

LayoutRects computeLayout(int outerWidth, int outerHeight, int nonClientHeight, int frame3Height,
                          int minWidth, int minHeight) {
    LayoutRects r;
    const int w = std::max(outerWidth, minWidth);
    const int h = std::max(outerHeight, minHeight);
    r.windowWidth = w;
    r.windowHeight = h;
    const int clientHeight = h - nonClientHeight;

    r.tabStrip = QRect(0, 0, w - 60, clientHeight);
    const int tabHeight = r.tabStrip.height();
    r.frame1 = QRect(30, 450, w - 60, tabHeight - 480);
    r.frame2 = r.frame1;
    r.frameOther = QRect(120, 450, w - 180, tabHeight - 690);

    const int f1w = r.frame1.width();
    const int f1h = r.frame1.height();
    r.msGrid2 = QRect(0, 0, f1w - 90, f1h - frame3Height - 240);
    r.frame3 = QRect(30, f1h - frame3Height - 60, f1w - 120, frame3Height);

    const int f2w = r.frame2.width();
    const int f2h = r.frame2.height();
    const int treeWidth = f2w / 5;
    r.tree = QRect(0, 0, treeWidth, f2h - 60);
    // The editor frame's place follows the window's outer width, as the rules say.
    r.frame4 = QRect(w - kEditorFrameWidthTwips - 180, 0, kEditorFrameWidthTwips, f2h - 60);
    // At width 15360 the tree takes 3060, so the grid runs from 3120 to 10065, leaving 60 twips
    // before the editor frame at 10125.
    r.msGrid1 = QRect(treeWidth + 60, 0, f2w - treeWidth - kEditorFrameWidthTwips - 240, f2h - 60);
    return r;
}
