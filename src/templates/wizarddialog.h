#pragma once

#include "templates/wizardmodel.h"

#include <QDialog>
#include <QPointer>

#include <array>

class GridModel;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTimer;
class TemplateDb;

// The protocol-template wizard frmSetParam: seven step pages over one command line,
// the step counter and the buttons. It shows a WizardModel and forwards the user's
// actions to it; every rule lives in the model. Modeless; it unloads (closes and
// deletes itself) on Finish and Cancel.
class WizardDialog : public QDialog {
    Q_OBJECT
public:
    WizardDialog(TemplateDb &db, GridModel &deviceTable, QWidget *parent = nullptr);

    WizardModel &model() { return *m_model; }

    // Shows the form: runs its load when it is not loaded, else only raises it.
    void showForm();
    // The control that opened the wizard: it gets the keyboard focus back when the
    // wizard closes (when it still exists).
    void setReturnFocus(QWidget *w) { m_returnFocus = w; }

    QLineEdit *field(WizardModel::Text t) const { return m_edits[t]; }
    QComboBox *list(WizardModel::List l) const { return m_combos[l]; }
    QComboBox *nameBox() const { return m_nameBox; } // TextDevName
    QPushButton *toggleButton(int i) const { return m_toggles[i]; }
    QGroupBox *page(int step) const { return m_pages[step - 1]; }
    QPushButton *cmdPre() const { return m_cmdPre; }
    QPushButton *cmdNext() const { return m_cmdNext; }
    QPushButton *cmdQuXiao() const { return m_cmdQuXiao; }
    QTimer *timer1() const { return m_timer1; }
    QTimer *timer2() const { return m_timer2; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override; // Escape does not close the wizard

private:
    void buildPages();
    void buildStep1(QGroupBox *p);
    void buildStep2(QGroupBox *p);
    void buildStep3(QGroupBox *p);
    void buildStep4(QGroupBox *p);
    void buildStep5(QGroupBox *p);
    void buildStep6(QGroupBox *p);
    void buildStep7(QGroupBox *p);
    void buildCommandLine();

    QLineEdit *edit(QWidget *parent, WizardModel::Text t, const char *name, int left, int top,
                    int width, int height = 300);
    QComboBox *combo(QWidget *parent, WizardModel::List l, const char *name, int left, int top,
                     int width);
    QPushButton *toggle(QWidget *parent, int i, int left, int top, int width = 500,
                        int height = 300);

    void showText(WizardModel::Text t);
    void showList(WizardModel::List l);
    void showNames();
    void showPreview();
    void unloadForm();
    void showStep();

    WizardModel *m_model;
    std::array<QLineEdit *, WizardModel::TextCount> m_edits{};
    std::array<QComboBox *, WizardModel::ListCount> m_combos{};
    std::array<QPushButton *, WizardModel::kToggleSlots> m_toggles{};
    std::array<QGroupBox *, WizardModel::kSteps> m_pages{};
    QComboBox *m_nameBox = nullptr;
    QPushButton *m_cmdPre = nullptr;
    QPushButton *m_cmdNext = nullptr;
    QPushButton *m_cmdQuXiao = nullptr;
    QTimer *m_timer1 = nullptr;
    QTimer *m_timer2 = nullptr;
    QPointer<QWidget> m_returnFocus;
};
