#pragma once

#include "common/tables.h"

#include <QGroupBox>

#include <functional>

class ChannelTransfer;
class GridView;
class PageScroll;
class QComboBox;
class QLabel;
class QPushButton;

// One channel page: the editor frame Frame4(k) with its editors, and the page's
// ChannelTable grid MSGrid1(k). The grid is a sibling of the frame (both lie on the
// channel tab's frame Frame2), so the window lays them out side by side; show both
// through setPageShown. The editor rows lie on an area between the picker row and the
// buttons that scrolls when the frame is too low to hold them all.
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

    QPushButton *addRowButton() const { return m_addRow; } // CmdAddRow_k "加"
    QPushButton *decRowButton() const { return m_decRow; } // CmdDecRow_k "减"
    QPushButton *readButton() const { return m_readCh; }   // CmdReadCh_k "读取参数"
    QPushButton *writeButton() const { return m_writeCh; } // CmdWriteCh_k "下置参数"

    // Seams to the page's editors. fillRowFromEditors writes the editors' texts into
    // columns 2.. of a row (the recipient and link columns excepted);
    // loadRowIntoEditors is the row loading of the table's current row.
    std::function<void(ChannelKind, int row)> fillRowFromEditors;
    std::function<void(ChannelKind, int row)> loadRowIntoEditors;

    // The toggles drive this transfer; their captions follow its state.
    void attachTransfer(ChannelTransfer *transfer);

    // Click handling of "加" and "减".
    void addRowClick();
    void decRowClick();
    // Channel pick of list entry e (Click of ComboChSn): appends the missing rows from
    // the editors and highlights the channel's row; the editors are not reloaded.
    void channelPick(int entry);
    // Sets the picker's text as the user types it: a channel number in it picks the
    // channel (Change of ComboChSn).
    void setPickerText(const QString &text);
    // Runs the row loading of the current row (when the editors are connected).
    void loadCurrentRow();

    // Shows or hides the editor frame and the grid together.
    void setPageShown(bool shown);
    bool isPageShown() const;

    // Top of the editor rows inside the frame, and one row's height (twips): the
    // editors of a page are placed row by row below the channel picker.
    static constexpr int kFirstRowTopTwips = 720;
    static constexpr int kRowTwips = 400;
    // Top of the editor area in the frame (twips), below the picker row.
    static constexpr int kEditorAreaTopTwips = 690;
    // An editor row (twips): its label at the left, the editor beside it.
    static constexpr int kLabelLeftTwips = 120;
    static constexpr int kLabelWidthTwips = 2700;
    static constexpr int kEditorLeftTwips = 2880;
    static constexpr int kEditorWidthTwips = 1980;
    static constexpr int kEditorHeightTwips = 315;
    // The widget the editor rows lie on, and the scroll area that shows it.
    QWidget *editorArea() const;
    PageScroll *editorScroll() const { return m_editorScroll; }
    // Places a widget of the editor area by its design rectangle in the frame (twips).
    void place(QWidget *w, int left, int top, int width, int height);
    // Adds a row's label on the editor area whose top is at top.
    QLabel *addRowLabel(const QString &text, int top, int widthTwips = kLabelWidthTwips);
    // Places a row's editor (on the editor area) beside the label of the row at top.
    void placeEditor(QWidget *editor, int top);
    // Adds a labelled list at top with no entry selected.
    QComboBox *addList(const QString &name, const QString &label, const QStringList &items,
                       int top);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void pickerTextChanged(const QString &text);
    void updateToggles();
    void placeButtons();
    void placeEditorArea();

    ChannelKind m_kind;
    GridView *m_grid;
    QComboBox *m_picker;
    QComboBox *m_typeList = nullptr;
    QComboBox *m_powerOnList = nullptr;
    QPushButton *m_addRow;
    QPushButton *m_decRow;
    QPushButton *m_readCh;
    QPushButton *m_writeCh;
    PageScroll *m_editorScroll;
    int m_editorsBottomTwips = 0; // the lowest bottom of the editor rows, in the frame
    ChannelTransfer *m_transfer = nullptr;
};
