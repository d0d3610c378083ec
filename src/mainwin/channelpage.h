#pragma once

#include "common/tables.h"

#include <QGroupBox>

class GridView;
class QComboBox;
class QLabel;

// One channel page: the editor frame Frame4(k) with its editors, and the page's
// ChannelTable grid MSGrid1(k). The grid is a sibling of the frame (both lie on the
// channel tab's frame Frame2), so the window lays them out side by side; show both
// through setPageShown.
class ChannelPage : public QGroupBox {
    Q_OBJECT
public:
    // gridParent: the widget the grid lies on (Frame2).
    ChannelPage(ChannelKind kind, Tables &tables, QWidget *gridParent);

    ChannelKind kind() const { return m_kind; }
    GridView *grid() const { return m_grid; }      // MSGrid1_k
    QComboBox *picker() const { return m_picker; } // ComboChSn_k (editable)
    // The page's input or output type list: ComboAinType (AI), ComboAoutType (AO).
    QComboBox *typeList() const { return m_typeList; }
    // The page's power-on list: ComboKoutMode (DO), ComboAoutMode (AO).
    QComboBox *powerOnList() const { return m_powerOnList; }

    // Shows or hides the editor frame and the grid together.
    void setPageShown(bool shown);
    bool isPageShown() const;

    // Top of the editor rows inside the frame, and one row's height (twips): the
    // editors of a page are placed row by row below the channel picker.
    static constexpr int kFirstRowTopTwips = 720;
    static constexpr int kRowTwips = 400;

private:
    QComboBox *addList(const char *name, const QString &label, const QStringList &items, int row);

    ChannelKind m_kind;
    GridView *m_grid;
    QComboBox *m_picker;
    QComboBox *m_typeList = nullptr;
    QComboBox *m_powerOnList = nullptr;
};
