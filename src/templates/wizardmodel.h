#pragma once

#include "templates/wizardids.h"
#include "templates/wizardpicker.h"
#include "templates/wizardrow.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class GridModel;
class TemplateDb;

// The protocol-template wizard frmSetParam without its widgets: the fields, lists and
// Hex/Asc toggles of the seven steps, their handlers, the command preview, the step
// navigation, Finish with the store of a user template, and Cancel. The template picker
// (WizardPicker) fills the lists and fields from the template database; the row goes
// into the fields and back through the pure mapping of WizardRow only.
//
// Setting a text runs the field's Change handler when the text changes, and selecting a
// list item runs the list's Click handler, whether the user or the code does it; the
// handlers rely on that order. The dialog shows this state and forwards the user's
// edits, key releases, focus losses and clicks here.
class WizardModel : public QObject, public WizardIds {
    Q_OBJECT
public:
    static constexpr int kSteps = 7;
    // Twips of the form and of the preview line's boxes.
    static constexpr int kFormWidthTwips = 10680;
    static constexpr int kFormHeightTwips = 8370;
    static constexpr int kCmdStrLeftTwips = 1200;
    static constexpr int kCmdStrWidthTwips = 8500;
    static constexpr int kPreviewBoxWidthTwips = 700;

    // What the wizard needs from the rest of the tool.
    struct Hooks {
        std::function<void(int row)> removeRow; // "删除设备" on that row
        std::function<void()> unloaded;         // after the form unloads
    };

    WizardModel(TemplateDb &db, GridModel &deviceTable, QObject *parent = nullptr);

    // --- Fields ------------------------------------------------------------------------
    QString text(Text t) const { return m_texts[t]; }
    void setText(Text t, const QString &text); // runs the Change handler on a change
    void keyUp(Text t);                        // a key released in the field
    void lostFocus(Text t);
    QStringList nameItems() const { return m_nameItems; } // the list of TextDevName
    void selectName(int index);

    // --- Lists -------------------------------------------------------------------------
    QStringList items(List l) const { return m_items[l]; }
    int index(List l) const { return m_index[l]; }
    QString listText(List l) const;
    void select(List l, int index);                  // runs the Click handler
    void setItems(List l, const QStringList &items); // no selection afterwards

    // --- Toggles -----------------------------------------------------------------------
    QString toggle(int i) const { return m_toggle[i]; }
    void setToggle(int i, const QString &caption);
    void clickToggle(int i);

    // --- Preview placement (twips from the form's left edge) ----------------------------
    int left(Text t) const;
    int width(Text t) const;
    bool inSight(Text t) const { return left(t) < kFormWidthTwips; }

    // --- Steps -------------------------------------------------------------------------
    int curStep() const { return m_curStep; }
    int visiblePage() const { return m_visiblePage; } // 1..7
    QString nextCaption() const { return m_nextCaption; }
    bool preEnabled() const { return m_preEnabled; }
    static QString nextText();   // " 下一步(N) >"
    static QString finishText(); // " 完  成(F) >"

    // --- Form --------------------------------------------------------------------------
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    bool newMode() const;
    bool loaded() const { return m_loaded; }
    // The DeviceTable row the wizard was opened for: the grid's current row at its
    // load. Finish writes it, Cancel in new mode removes it, the edit-mode load reads it.
    int row() const { return m_row; }
    Hooks hooks;

    // Load of the form; the dialog starts the 200 ms deferred load afterwards.
    void load();
    // Timer1: the deferred edit-mode load (once per load).
    void deferredLoad();
    // Timer2: repeats the model choice once the model list has been reloaded.
    void timer2Tick() { m_picker.timer2Tick(); }
    void next();   // CmdNext: the next step, or Finish on the last
    void back();   // CmdPre
    void cancel(); // CmdQuXiao

    // --- Picker ------------------------------------------------------------------------
    WizardPicker &picker() { return m_picker; }

    // --- Row mapping -------------------------------------------------------------------
    // What the fields, lists and toggles hold, as the row exchange reads them.
    WizardRow::Fields fields() const;
    // Sets fields, lists and toggles as given, without their Change and Click handlers
    // (a load must not reshape what it loads), then refreshes the command preview. A
    // list text the wizard's list lacks is added to it, so that the item can be shown;
    // an empty text that is no item selects item 0.
    void applyFields(const WizardRow::Fields &f);

    // --- Preview -----------------------------------------------------------------------
    void DataValString(int flg, int num, int point);
    void refreshCheck();
    // Places the placeholder behind the command for a write, with the text it holds,
    // or puts it out of sight; then refreshes the check display.
    void refreshPreview();

    // --- Row exchange and store ---------------------------------------------------------
    // Writes the fields into the wizard's row. A command that cannot be converted to
    // bytes, or is longer than the record's 40 command bytes (placeholder included), is
    // refused with a message and nothing is written: false.
    bool FormToGrid2x();
    // Gives ab a new devCode and returns the 36 field values of its devTab row; nullopt
    // when the database gives no code (not open, or every code 1..255 taken).
    std::optional<QVariantList> getAddNewStr(QByteArray &ab);

    static QString duplicateQuestion(const QString &name);

signals:
    void textChanged(WizardModel::Text t);
    void listChanged(WizardModel::List l); // items or selection
    void nameItemsChanged();
    void toggleChanged(int i);
    void previewMoved();
    void stepChanged();
    void captionChanged();
    void unloadRequested();

private:
    friend class WizardPicker;

    void resetDesign();
    void changeHandler(Text t);
    void clickHandler(List l);
    void hideDataVal(); // empties the placeholder and puts it out of sight
    void placeDataVal();
    void putOutOfSight(Text t);
    void showPage();
    void finish();
    void storeUserTemplate(const QString &name);
    void unload();
    void rowReplaced(); // someone else rewrote or removed the wizard's row

    int mainIndex(List l) const; // the number of the list's text in the main window's list
    bool writeDirection() const;
    bool hexForm(int toggle) const { return m_toggle[toggle] != kAsc; }
    void selectText(List l, const QString &text); // item equal to text, else item 0
    // The devCode column 36 gets on Finish (see FormToGrid2x).
    std::optional<int> devCodeFor(const QString &name);

    TemplateDb &m_db;
    GridModel &m_grid;
    WizardPicker m_picker;
    std::array<QString, TextCount> m_texts;
    std::array<QStringList, ListCount> m_items;
    std::array<int, ListCount> m_index{};
    std::array<QString, kToggleSlots> m_toggle;
    std::array<int, TextCount> m_left{};
    std::array<int, TextCount> m_width{};
    QStringList m_nameItems;
    int m_curStep = 1;
    int m_visiblePage = 1;
    QString m_nextCaption;
    bool m_preEnabled = false;
    QString m_caption;
    bool m_loaded = false;
    bool m_deferredPending = false;
    int m_row = 0;
    bool m_writingRow = false; // the wizard itself changes its row
    // Code of the template the fields came from: the row's own in edit mode, a chosen
    // template's after a choice.
    std::optional<int> m_devCode;
};
