#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

#include "link/seriallink.h"

class LinkState;

// What the connect dialog and the set-up handshake use of the main window, so that
// neither depends on the window class.
struct ConnectContext {
    SerialLink *link = nullptr;
    LinkState *state = nullptr;

    // Sets the main window's caption.
    std::function<void(const QString &caption)> setCaption;
    // Enables or disables the device page Frame1 and the tab strip TabStrip1.
    std::function<void(bool enabled)> setMainPagesEnabled;
    // readAcqSet: the settings read request, first step of the read-all sequence.
    std::function<void()> readAcqSet;
    // Shows the main window; with focus also activates it (after "取消" and "打开串口"
    // closed the dialog).
    std::function<void(bool focus)> showMainWindow;
    // Shows the connect dialog modeless without owner (closed-port rule).
    std::function<void()> showDialogWithoutOwner;
    // A button opens the port: the notice of an earlier operation goes.
    std::function<void()> operationStarted;
    // The port is opened anew: whatever was exchanged with the unit stops, silently.
    std::function<void()> stopTransfers;
    // "连接" armed the handshake: the read-all sequence holds the exchange with the unit.
    std::function<void()> beginReadAll;
};

// The three buttons of the connect dialog that open the port.
enum class ConnectButton {
    Connect,  // Command1(0) "连接": open and run the handshake
    Demo,     // Command1(1) "取消": open without the handshake (demo mode)
    OpenOnly, // Command2 "打开串口": just open
};

// The main caption after a button: "Ovra 参数设置V1.0 [" port "," speed and the
// button's suffix.
QString connectCaption(ConnectButton button, const QString &portText, const QString &speedText);

// The port-error text of a failed open (title "端口错误"). portText is the connect
// dialog's text, path the device it names, user the account's name.
QString openErrorText(SerialLink::OpenError error, const QString &portText, const QString &path,
                      const QString &user, const QString &reason);

// The port text the connect dialog shows for a device path: "COM1".."COM8" for
// /dev/ttyS0..7, the path itself otherwise.
QString portTextOfPath(const QString &path);

// The notice of a port lost while open: "串口 /dev/ttyUSB0 已断开".
QString lostPortNotice(const QString &portText);

// One tick of the dialog's progress display (Timer1): the bar width (same unit as
// fullWidth), the phase text, and whether the display has ended and the dialog closes.
struct ProgressView {
    bool changed = false; // false: nothing to show yet (ProgressTotal <= 0)
    int barWidth = 0;
    QString text;
    bool finished = false;
};
// Runs the tick on the link state: when ProgressPos equals ProgressTotal it also moves
// ProgressPos one beyond, so the full bar is shown once and stays full.
ProgressView progressTick(LinkState &state, int fullWidth);

// The set-up handshake and the port opening of the connect dialog's buttons, with the
// Device-menu items "连接设备" and "断开连接". Widget-free: the dialog only forwards its
// buttons here and shows the outcome.
class Handshake : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstSetupMs = 300;   // first "QZ+SETUP" after "连接"
    static constexpr int kSetupRepeatMs = 1000; // then every second, without limit
    static constexpr int kAfterAnswerMs = 100;  // answer to the settings read request
    static inline const QByteArray kSetupCommand = QByteArrayLiteral("QZ+SETUP");
    static inline const QByteArray kSetupOffCommand = QByteArrayLiteral("QZ+SETUP=0");

    explicit Handshake(ConnectContext context, QObject *parent = nullptr);

    const ConnectContext &context() const { return m_ctx; }
    ConnectContext &context() { return m_ctx; }

    // Opening steps of a button: closes the port when open, maps the texts onto it,
    // sets the caption, opens it and throws pending input away; then the button's own
    // link steps. A failure enables Frame1 and TabStrip1 first ("连接" and "取消"),
    // shows the port error under "端口错误" and returns false.
    bool openPort(ConnectButton button, const QString &portText, const QString &speedText);

    // After "取消" (focus false) and "打开串口" (focus true) closed the dialog.
    void showMainWindow(bool focus);

    // sendSetupCmd: the 8 bytes "QZ+SETUP" when the port is open; else nothing.
    bool sendSetupCmd();

    // Dispatcher hook after the handshake answer set ProgressPos to 1: the pacing timer
    // is restarted at 100 ms, and its next tick sends the settings read request.
    void restartAfterAnswer();
    // The port was lost: no more "QZ+SETUP", and the caption no longer claims the
    // unit is being initialised.
    void portLost();
    // Paces "QZ+SETUP" after "连接" and the settings read request after the answer.
    QTimer *pacing() { return &m_pacing; }

    // "连接设备": port open: ReadAllMode = 0, then one "QZ+SETUP" (its answer starts
    // nothing). Port closed: the dialog without owner.
    void devLink();
    // "断开连接": port open: the 10 bytes "QZ+SETUP=0", the port stays open. Port
    // closed: the dialog without owner.
    void disConnect();
    // "关闭串口": closes the port when open; nothing else changes.
    void comClose();

    // The port text the dialog shows on load: the one last set for opening.
    QString lastPortText() const;

private:
    void onPacing();
    void startHandshake();
    void reportOpenError(SerialLink::OpenError error, const QString &portText,
                         const QString &reason);

    ConnectContext m_ctx;
    QTimer m_pacing;
};
