#pragma once

#include <QDialog>
#include <QPointer>

class Handshake;
class LinkState;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

// The connect dialog frm7900MOD: port and speed, the three opening buttons and the
// progress display of the read-all sequence. Modeless; closed only by "取消",
// "打开串口" or the progress text "结束" (it has no close box), and never while a message
// box is open: then it closes as soon as the box has. The port work is the
// Handshake's; this class forwards the buttons and shows the progress.
class ConnectDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kProgressTickMs = 50;  // Timer1
    static constexpr int kBarWidthTwips = 3135; // Label4, the full width of the bar

    ConnectDialog(Handshake *handshake, QWidget *owner = nullptr);

    QComboBox *combo1() const { return m_combo1; } // port
    QComboBox *combo2() const { return m_combo2; } // speed, never enabled
    QLabel *label3() const { return m_label3; }    // instruction
    QLabel *label4() const { return m_label4; }    // phase text
    QLabel *label5() const { return m_label5; }    // progress bar
    QPushButton *command1(int index) const { return index == 0 ? m_connect : m_demo; }
    QPushButton *command2() const { return m_openOnly; }
    QTimer *timer1() const { return m_timer1; }

    // Click of Command1(index): 0 "连接", 1 "取消"; click of Command2 "打开串口".
    void command1Click(int index);
    void command2Click();
    // Timer event of Timer1: one step of the progress display.
    void timer1Tick();

public slots:
    void reject() override; // no close box: Escape does nothing

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    // A halted read-all: what did not complete over the bar, how to carry on below the
    // port, and "连接" usable again.
    void showHalt(const LinkState &state);
    void closeWhenNoBoxIsOpen();

    Handshake *m_hs;
    QComboBox *m_combo1 = nullptr;
    QComboBox *m_combo2 = nullptr;
    QLabel *m_label3 = nullptr;
    QLabel *m_label4 = nullptr;
    QLabel *m_label5 = nullptr;
    QPushButton *m_connect = nullptr;
    QPushButton *m_demo = nullptr;
    QPushButton *m_openOnly = nullptr;
    QTimer *m_timer1 = nullptr;
    QTimer *m_closeLater = nullptr; // retries a close that waits for an open box
    bool m_centred = false;
    bool m_closing = false;
    bool m_haltShown = false;
};

// Keeps the one connect dialog: creates it on demand with its design state and forgets
// it when it closes.
class ConnectDialogHost : public QObject {
    Q_OBJECT
public:
    explicit ConnectDialogHost(Handshake *handshake, QObject *parent = nullptr);
    ~ConnectDialogHost() override;

    // Shows the dialog modeless, owned by owner (nullptr: without owner). While it is
    // loaded, only brings it forward.
    ConnectDialog *show(QWidget *owner);
    // The same, but when the owner is not on screen yet (the start-up), the dialog is
    // shown right after the owner.
    ConnectDialog *showAfterOwner(QWidget *owner);
    // The loaded dialog, or nullptr.
    ConnectDialog *dialog() const { return m_dialog; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load(QWidget *owner); // creates the dialog when it is not loaded
    void bringForward();

    Handshake *m_hs;
    QPointer<ConnectDialog> m_dialog;
};
