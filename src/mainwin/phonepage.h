#pragma once

#include <QFrame>

class GridView;
class Tables;

// The phone-table page (FramePhoneSetup): the PhoneTable grid GridPhoneTab and, later,
// its input box and buttons.
class PhonePage : public QFrame {
    Q_OBJECT
public:
    PhonePage(Tables &tables, QWidget *parent = nullptr);

    GridView *grid() const { return m_grid; } // GridPhoneTab

    // Design size of the page (twips); the page is not moved or sized on resize.
    static constexpr int kWidthTwips = 9000;
    static constexpr int kHeightTwips = 8400;

private:
    GridView *m_grid;
};
