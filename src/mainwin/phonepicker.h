#pragma once

#include "common/tables.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <array>
#include <cstdint>

class PhonePicker;
class QCheckBox;
class QFrame;
class QPushButton;
class QTimer;

// The recipient picker frmPhoneSel: one box per phone-table entry (Check1_0..19), "全选"
// (Check2), "不含管理员" (Check3), "确定" (Command1), "取消" (Command2), and the 200 ms
// Timer1 that fills the boxes once the PhoneTable has rows. Modeless; unloaded (deleted)
// by "确定" or "取消".
class PhoneSelDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kBoxes = 20;
    static constexpr int kFillTickMs = 200;

    PhoneSelDialog(PhonePicker *picker, QWidget *owner);

    QCheckBox *check1(int i) const { return m_check1.at(i); }
    QCheckBox *check2() const { return m_check2; }
    QCheckBox *check3() const { return m_check3; }
    QPushButton *command1() const { return m_command1; }
    QPushButton *command2() const { return m_command2; }
    QTimer *timer1() const { return m_timer1; }

    // Timer1: once the PhoneTable has rows, stops, captions box k-1 with entry k and
    // ticks it when bit k-1 of PhoneMask is set (never unticks).
    void timer1Tick();
    // "全选": all 20 boxes as Check2, then the Check3 rule.
    void check2Click();
    // "不含管理员": when ticked, unticks boxes 0 and 1.
    void check3Click();
    // "确定": PhoneMask from the boxes, the recipient cell of the current channel row,
    // then unload.
    void command1Click();
    // "取消": unload, focus to the main window.
    void command2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    PhonePicker *m_picker;
    QFrame *m_picture1;
    std::array<QCheckBox *, kBoxes> m_check1{};
    QCheckBox *m_check2;
    QCheckBox *m_check3;
    QPushButton *m_command1;
    QPushButton *m_command2;
    QTimer *m_timer1;
    bool m_centred = false;
};

// The recipient choice of the DI and AI channel pages: PhoneMask and the picker that
// edits it. The recipient list of a channel page sets the mask itself ("全部号码表",
// "发送方号码") or opens the picker ("号码表自选"); the picker hands its choice back by
// writing PhoneMask and the recipient cell (DI column 9, AI column 17) of the current
// row of that kind's ChannelTable.
class PhonePicker : public QObject {
    Q_OBJECT
public:
    // anchor: a widget of the main window; the picker is owned by its window.
    PhonePicker(Tables &tables, QWidget *anchor);
    ~PhonePicker() override;

    Tables &tables() { return m_tables; }

    // PhoneMask: the recipient set being edited; kept for the whole run.
    std::int32_t phoneMask() const { return m_phoneMask; }
    void setPhoneMask(std::int32_t mask) { m_phoneMask = mask; }

    // "号码表自选" of the recipient list of kind (KindDI or KindAI): shows the picker (or
    // brings the open one to the front), sets its caption for the kind, then sets
    // PhoneMask to the value of the recipient cell of the kind's current row. Does
    // nothing for another kind or when the kind's table has no channel row.
    void openPhonePicker(int kind);
    // The show alone: loads the picker owned by the main window, or raises the open one.
    PhoneSelDialog *show();
    // The open picker, or nullptr.
    PhoneSelDialog *dialog() const { return m_dialog; }

    // The row a hand-back writes: the grid's current row, row 1 before one was chosen;
    // 0 when the table has no data row.
    static int currentChannelRow(const GridModel &grid);

    // The hand-back of "确定" (also usable without the dialog): PhoneMask = mask, then
    // writes it into the recipient cell of the current row of the DI table when the
    // caption ends with "开关量", else of the AI table, when that table has a data row.
    void handBack(const QString &caption, std::int32_t mask);

signals:
    // After a hand-back wrote the recipient cell (kind, row).
    void recipientWritten(int kind, int row);

private:
    Tables &m_tables;
    QWidget *m_anchor;
    QPointer<PhoneSelDialog> m_dialog;
    std::int32_t m_phoneMask = 0;
};
