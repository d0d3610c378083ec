/*
 * Checks computeLayout, which turns the main window's outer size, the non-client height and the
 * height of Frame3 into the rectangles of the window's parts, all in twips. A table pins exact
 * rectangles for chosen sizes; the other tests look at the page frames and at a sweep of widths.
 * No widget is created, so the test runs without an application object.
 */
#include "mainwin/gridsetup.h"
#include "mainwin/layout.h"

#include <QTest>

Q_DECLARE_METATYPE(QRect)

class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void rules_data() {
        QTest::addColumn<int>("outerW");
        QTest::addColumn<int>("outerH");
        QTest::addColumn<int>("windowW");
        QTest::addColumn<int>("windowH");
        QTest::addColumn<QRect>("tree");
        QTest::addColumn<QRect>("frame4");
        QTest::addColumn<QRect>("msGrid1");
        QTest::addColumn<QRect>("msGrid2");
        QTest::addColumn<QRect>("frame3");

        // Non-client height 700, Frame3 2100 high in every case.
        QTest::newRow("minimum") << 15360 << 11000 << 15360 << 11000 << QRect(0, 0, 3060, 9760)
                                 << QRect(10125, 0, 5055, 9760) << QRect(3120, 0, 6945, 9760)
                                 << QRect(0, 0, 15210, 7480) << QRect(30, 7660, 15180, 2100);
        // Width and height are both raised to 15360 by 11000, giving the rectangles of the
        // minimum.
        QTest::newRow("too small snaps to minimum")
            << 8000 << 6000 << 15360 << 11000 << QRect(0, 0, 3060, 9760)
            << QRect(10125, 0, 5055, 9760) << QRect(3120, 0, 6945, 9760) << QRect(0, 0, 15210, 7480)
            << QRect(30, 7660, 15180, 2100);
        // Width and height are limited separately: the width is raised, the height of 12000 is
        // kept.
        QTest::newRow("narrow but tall")
            << 9000 << 12000 << 15360 << 12000 << QRect(0, 0, 3060, 10760)
            << QRect(10125, 0, 5055, 10760) << QRect(3120, 0, 6945, 10760)
            << QRect(0, 0, 15210, 8480) << QRect(30, 8660, 15180, 2100);
        // The tree is a fifth of 20000 - 60, or 3988. The editor frame, 5055 wide, ends at 20000 -
        // 180 and so starts at 14765. The grid takes what is left between two gaps of 60, from
        // 4048 to 14705. The height is 12000 - 700 - 540 = 10760.
        QTest::newRow("wider and taller")
            << 20000 << 12000 << 20000 << 12000 << QRect(0, 0, 3988, 10760)
            << QRect(14765, 0, 5055, 10760) << QRect(4048, 0, 10657, 10760)
            << QRect(0, 0, 19850, 8480) << QRect(30, 8660, 19820, 2100);
        // A fifth of 15341 is 3068.2: the tree gets whole twips, the rest dropped.
        QTest::newRow("odd width") << 15401 << 11000 << 15401 << 11000 << QRect(0, 0, 3068, 9760)
                                   << QRect(10166, 0, 5055, 9760) << QRect(3128, 0, 6978, 9760)
                                   << QRect(0, 0, 15251, 7480) << QRect(30, 7660, 15221, 2100);
    }

    void rules() {
        QFETCH(int, outerW);
        QFETCH(int, outerH);
        const LayoutRects r = computeLayout(outerW, outerH, 700, 2100);
        QTEST(r.windowWidth, "windowW");
        QTEST(r.windowHeight, "windowH");
        QTEST(r.tree, "tree");
        QTEST(r.frame4, "frame4");
        QTEST(r.msGrid1, "msGrid1");
        QTEST(r.msGrid2, "msGrid2");
        QTEST(r.frame3, "frame3");
    }

    void pagesFollowTheClientHeight() {
        // The client height is 12000 - 900 = 11100: the tab strip takes all of it, Frame1 480
        // less, the other frame 690 less.
        const LayoutRects r = computeLayout(16000, 12000, 900, 2100);
        QCOMPARE(r.tabStrip, QRect(0, 0, 15940, 11100));
        QCOMPARE(r.frame1, QRect(30, 450, 15940, 10620));
        QCOMPARE(r.frame2, r.frame1);
        QCOMPARE(r.frameOther, QRect(120, 450, 15820, 10410));
    }

    void editorFrameStaysAtTheRightEdgeAtEveryWidth() {
        // Steps of 997 run through all remainders of the division by five, so the rounding of the
        // tree's width is covered.
        for (int w = 15360; w <= 30000; w += 997) {
            const LayoutRects r = computeLayout(w, 11000, 700, 2100);
            QCOMPARE(r.frame4.width(), kEditorFrameWidthTwips);
            // Not QRect::right(), which is one less than left plus width.
            QCOMPARE(r.frame4.left() + r.frame4.width(), w - 180);
            // Tree, gap, grid, gap, editor frame from left to right.
            QCOMPARE(r.msGrid1.left(), r.tree.width() + 60);
            QCOMPARE(r.msGrid1.left() + r.msGrid1.width() + 60, r.frame4.left());
        }
    }
};

QTEST_APPLESS_MAIN(TestLayout)
#include "tst_layout.moc"
