#pragma once

#include "common/tables.h"
#include "mainwin/channeleditlogic.h"

#include <QObject>
#include <QVector>

#include <array>
#include <cstdint>
#include <functional>

class ChannelPage;
class MainWindow;
class PhonePicker;
class QCheckBox;
class QComboBox;
class QWidget;

// The editors of the four channel pages, one set per ChannelKind inside the page's
// editor frame Frame4_k: every change of an editor goes straight into the current row
// of MSGrid1_k (the write-through), and a chosen row is loaded into the editors (the
// row loading, guarded by LoadingRow). Also the SMS recipient lists of the DI and AI
// pages with PhoneMask, and the output-link boxes of the DI page.
//
// Created once for the window by wireChannelEditors.
class ChannelEditors : public QObject {
    Q_OBJECT
public:
    explicit ChannelEditors(MainWindow &window);

    // The editor of a column on page k (QLineEdit, QPlainTextEdit or QComboBox), or
    // nullptr for a column without one.
    QWidget *editor(ChannelKind k, int column) const;
    // The editor's text; a list gives the text of its selected entry.
    QString editorText(ChannelKind k, int column) const;
    // ComboBJPhone_0 (DI) and ComboBJPhone_1 (AI).
    QComboBox *recipientList(int kind) const { return m_recipientLists.at(kind); }
    QCheckBox *linkOut() const { return m_linkOut; }           // CheckKinLinkOut
    QCheckBox *doLink(int i) const { return m_doLinks.at(i); } // CheckDoLink_i

    // Fills row `row` of table `kind` from the page's editors (one row of AddRowFunc):
    // "CH" and the row in column 1, each editor's text in its column; the recipient
    // and link columns stay as they are (empty in a new row).
    void fillRowFromEditors(int kind, int row);
    // Row loading: makes `row` current, sets the picker to it, copies the row's cells
    // into the editors (each editor's handling runs, with LoadingRow set), then
    // highlights the row. Does nothing when the table has no channel row or `row` is
    // not one of its channel rows.
    void loadRowIntoEditors(int kind, int row);
    bool loadingRow() const { return m_loadingRow; } // LoadingRow

    // PhoneMask, the recipient set being edited: the one the recipient picker of the
    // phone page keeps.
    std::int32_t phoneMask() const;
    void setPhoneMask(std::int32_t mask);
    // Shows the recipient picker for page kind (0 DI, 1 AI), owned by the main window,
    // captioned recipientPickerCaption(kind). The phone page's picker by default;
    // empty: nothing opens.
    std::function<void(int kind)> openPhonePicker;

    // Handlers, as their controls' events run them.
    // Write-through of one editor into the current row (a list: its selected text).
    void writeThrough(QObject *editor);
    // A type list's reset of its page's four range boxes; nothing while LoadingRow.
    void resetRangeBoxes(int kind);
    // Click of ComboBJPhone_k: the recipient choice; nothing while LoadingRow.
    void recipientChoice(int kind);
    // Click of CheckKinLinkOut or any CheckDoLink_i: the link cell of the current row.
    void linkChanged();

private:
    struct Editor {
        ChannelEditLogic::EditorSpec spec;
        QWidget *widget = nullptr;
    };

    void build(ChannelKind k);
    void buildLinkBoxes(ChannelPage *page, int top);
    void onTextChanged(ChannelKind k, int index);
    void loadCell(ChannelKind k, int index, const QString &text);
    void loadRecipient(ChannelKind k, const QString &cell);
    void loadLink(const QString &cell);
    const Editor *find(const QObject *widget, ChannelKind *kind) const;
    GridModel &grid(int kind) const;

    MainWindow &m_window;
    std::array<QVector<Editor>, kChannelKinds> m_editors;
    std::array<QComboBox *, 2> m_recipientLists{};
    QCheckBox *m_linkOut = nullptr;
    std::array<QCheckBox *, ChannelEditLogic::kLinkBoxes> m_doLinks{};
    PhonePicker &m_picker;
    bool m_loadingRow = false;
};

// Creates the channel editors of the window, connects the grids' clicks and every
// change of their current row made in the grid (mouse or keys) to the row loading, and
// installs the start-up hooks writeThrough and resetRangeBoxes.
ChannelEditors *wireChannelEditors(MainWindow &window);
