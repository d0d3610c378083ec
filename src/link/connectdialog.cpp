/*
 * Builds the connect window in twips and turns its three buttons into openPort calls on the
 * Handshake. A successful "连接" keeps the window and starts the 50 ms timer, whose ticks draw the
 * bar and phase text from the shared LinkState until progressTick reports the end; the other two
 * buttons close the window and bring up the main one. Closing goes through closeWhenNoBoxIsOpen,
 * since closeEvent refuses until that has set m_closing. The host holds the dialog in a QPointer,
 * which empties itself when the closed dialog is deleted.
 */
#include "link/connectdialog.h"

#include "link/handshake.h"
#include "link/linkstate.h"
#include "link/seriallink.h"
#include "common/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

namespace {

constexpr int kDialogWidthTwips = 4215;
constexpr int kDialogHeightTwips = 2940;
constexpr int kLeftTwips = 540;
constexpr int kFieldLeftTwips = 1500;
constexpr int kFieldWidthTwips = 2175;
constexpr int kRowHeightTwips = 300;
constexpr int kButtonWidthTwips = 975;
constexpr int kButtonHeightTwips = 375;

const QColor kDarkRed(0x80, 0x00, 0x00);
// Also put back by showHalt once a halt is over.
const QString kInstruction = QStringLiteral("先点“连接”，再给设备上电");
const QColor kLightBlue(0x99, 0xCC, 0xFF);

QLabel *label(QWidget *parent, const char *name, const QString &text) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Enter presses the focused button.
    b->setAutoDefault(true);
    return b;
}

} // namespace

ConnectDialog::ConnectDialog(Handshake *handshake, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      m_hs(handshake) {
    setObjectName(QStringLiteral("frm7900MOD"));
    setWindowTitle(QStringLiteral("连接串口设备"));
    setModal(false);
    build();

    // Load: empty progress, and the port text last set for opening.
    m_label5->resize(0, m_label5->height());
    m_label5->clear();
    m_label4->clear();
    // Replaces the COM1 that build() put in; without a handshake COM1 stays.
    if (m_hs)
        m_combo1->setEditText(m_hs->lastPortText());
}

void ConnectDialog::build() {
    setFixedSize(twipsToPx(kDialogWidthTwips), twipsToPx(kDialogHeightTwips));

    QLabel *label2 = label(this, "Label2", QStringLiteral("串口号"));
    placeTwips(label2, kLeftTwips, 300, 900, kRowHeightTwips);
    m_combo1 = new QComboBox(this);
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_combo1->setEditable(true);
    // Typed text is used as it stands: no completion into another port's name.
    m_combo1->setCompleter(nullptr);
    m_combo1->setInsertPolicy(QComboBox::NoInsert);
    m_combo1->addItems(SerialLink::portList());
    m_combo1->setEditText(QStringLiteral("COM1"));
    placeTwips(m_combo1, kFieldLeftTwips, 240, kFieldWidthTwips, kRowHeightTwips + 60);

    QLabel *label1 = label(this, "Label1", QStringLiteral("波特率"));
    placeTwips(label1, kLeftTwips, 780, 900, kRowHeightTwips);
    m_combo2 = new QComboBox(this);
    m_combo2->setObjectName(QStringLiteral("Combo2"));
    m_combo2->addItems(
        {QStringLiteral("1200bps"), QStringLiteral("2400bps"), QStringLiteral("4800bps"),
         QStringLiteral("9600bps"), QStringLiteral("14400bps"), QStringLiteral("19200bps"),
         QStringLiteral("38400bps"), QStringLiteral("57600bps"), QStringLiteral("115200bps")});
    m_combo2->setCurrentText(QStringLiteral("9600bps"));
    m_combo2->setEnabled(false); // the PC side always runs 9600 baud
    placeTwips(m_combo2, kFieldLeftTwips, 720, kFieldWidthTwips, kRowHeightTwips + 60);

    m_label3 = label(this, "Label3", kInstruction);
    QPalette p3 = m_label3->palette();
    p3.setColor(QPalette::WindowText, kDarkRed);
    m_label3->setPalette(p3);
    m_label3->setAlignment(Qt::AlignCenter);
    // Starts at 360 and is 3495 wide, ending at 3855, which leaves the same 360 on the right of
    // the 4215 wide window.
    placeTwips(m_label3, kLeftTwips - 180, 1260, kBarWidthTwips + 360, kRowHeightTwips);

    // The bar lies behind the bordered, transparent phase text.
    const int barLeft = (kDialogWidthTwips - kBarWidthTwips) / 2;
    m_label5 = label(this, "Label5", QString());
    m_label5->setAutoFillBackground(true);
    QPalette p5 = m_label5->palette();
    p5.setColor(QPalette::Window, kLightBlue);
    m_label5->setPalette(p5);
    placeTwips(m_label5, barLeft, 1680, kBarWidthTwips, kRowHeightTwips);
    m_label4 = label(this, "Label4", QString());
    m_label4->setFrameShape(QFrame::Box);
    m_label4->setAlignment(Qt::AlignCenter); // no fill of its own: the bar shows through
    placeTwips(m_label4, barLeft, 1680, kBarWidthTwips, kRowHeightTwips);
    m_label4->raise();

    // Four equal gaps around three buttons: (4215 - 2925) / 4 gives 322, so the buttons start at
    // 322, 1619 and 2916.
    const int gap = (kDialogWidthTwips - 3 * kButtonWidthTwips) / 4;
    m_connect = button(this, "Command1_0", QStringLiteral("连接"));
    placeTwips(m_connect, gap, 2250, kButtonWidthTwips, kButtonHeightTwips);
    m_demo = button(this, "Command1_1", QStringLiteral("取消"));
    placeTwips(m_demo, 2 * gap + kButtonWidthTwips, 2250, kButtonWidthTwips, kButtonHeightTwips);
    m_openOnly = button(this, "Command2", QStringLiteral("打开串口"));
    placeTwips(m_openOnly, 3 * gap + 2 * kButtonWidthTwips, 2250, kButtonWidthTwips,
               kButtonHeightTwips);
    connect(m_connect, &QPushButton::clicked, this, [this] { command1Click(0); });
    connect(m_demo, &QPushButton::clicked, this, [this] { command1Click(1); });
    connect(m_openOnly, &QPushButton::clicked, this, &ConnectDialog::command2Click);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(kProgressTickMs);
    connect(m_timer1, &QTimer::timeout, this, &ConnectDialog::timer1Tick);

    m_closeLater = new QTimer(this);
    m_closeLater->setSingleShot(true);
    m_closeLater->setInterval(kProgressTickMs);
    connect(m_closeLater, &QTimer::timeout, this, &ConnectDialog::closeWhenNoBoxIsOpen);
}

void ConnectDialog::closeWhenNoBoxIsOpen() {
    // closeEvent lets nothing through until this is set. It stays set while the close waits for a
    // box.
    m_closing = true;
    // A message box or file dialog that is open runs the events that brought us here;
    // whatever it belongs to must not go away under it: close once it has gone.
    if (QApplication::activeModalWidget()) {
        m_closeLater->start();
        return;
    }
    close();
}

void ConnectDialog::command1Click(int index) {
    if (!m_hs)
        return;
    if (index == 0) {
        // When the port does not open, the window stays as it was, ready for another try.
        if (!m_hs->openPort(ConnectButton::Connect, m_combo1->currentText(),
                            m_combo2->currentText()))
            return;
        // Port and button are locked while the read-all runs, so a second click cannot restart it;
        // showHalt unlocks them when it halts.
        m_connect->setEnabled(false);
        m_combo1->setEnabled(false);
        m_combo2->setEnabled(false);
        m_timer1->start();
        return; // the dialog stays open; "取消" and "打开串口" stay usable
    }
    if (!m_hs->openPort(ConnectButton::Demo, m_combo1->currentText(), m_combo2->currentText()))
        return;
    // Copied because the dialog is deleted once closed; nothing after the close call reads a
    // member.
    Handshake *hs = m_hs;
    closeWhenNoBoxIsOpen();
    hs->showMainWindow(false);
}

// Unlike "取消", this passes true for focus to showMainWindow, and openPort leaves a running
// transfer alone.
void ConnectDialog::command2Click() {
    if (!m_hs)
        return;
    if (!m_hs->openPort(ConnectButton::OpenOnly, m_combo1->currentText(), m_combo2->currentText()))
        return;
    Handshake *hs = m_hs;
    closeWhenNoBoxIsOpen();
    hs->showMainWindow(true);
}

void ConnectDialog::timer1Tick() {
    if (!m_hs)
        return;
    LinkState &state = *m_hs->context().state;
    // Not a pure query: progressTick also moves the position one past the total once the bar is
    // full, so it is called just once per tick.
    const ProgressView v = progressTick(state, m_label4->width());
    if (v.changed) {
        // The finished view carries a barWidth of -1, so this branch has to return before the
        // resize below.
        if (v.finished) {
            m_label4->setText(v.text);
            // Stopped before the close, which may have to wait for an open box while further ticks
            // would still arrive.
            m_timer1->stop();
            closeWhenNoBoxIsOpen();
            return;
        }
        m_label5->resize(v.barWidth, m_label5->height());
        m_label4->setText(v.text);
    }
    // Comes after the progress, so that in a halt its text replaces the phase text just written.
    showHalt(state);
}

// Called on each tick that does not finish, halted or not. m_haltShown holds the state of the
// previous call, so the instruction is put back once, on the first tick after a halt, and not
// rewritten each time.
void ConnectDialog::showHalt(const LinkState &state) {
    const bool halted = state.halted();
    if (halted) {
        m_label4->setText(state.haltWhat());
        m_label3->setText(state.haltHint());
        m_connect->setEnabled(true);
        // m_combo2 is left out: its speed is fixed.
        m_combo1->setEnabled(true);
    } else if (m_haltShown) {
        m_label3->setText(kInstruction);
    }
    m_haltShown = halted;
}

void ConnectDialog::reject() {}

void ConnectDialog::closeEvent(QCloseEvent *event) {
    // Only its own buttons and the end of the progress close it.
    if (!m_closing) {
        event->ignore();
        return;
    }
    // QDialog's own close handling would run reject(), which does nothing here.
    QWidget::closeEvent(event);
}

void ConnectDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Centred on the first show only, so a window the user has moved stays where it is when shown
    // again.
    if (m_centred)
        return;
    m_centred = true;
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

ConnectDialogHost::ConnectDialogHost(Handshake *handshake, QObject *parent)
    : QObject(parent), m_hs(handshake) {}

ConnectDialogHost::~ConnectDialogHost() {
    // A dialog without owner is ours to delete; an owned one goes with its owner.
    if (m_dialog && !m_dialog->parent())
        delete m_dialog;
}

void ConnectDialogHost::load(QWidget *owner) {
    // A dialog already loaded keeps its first owner; the one passed now is ignored.
    if (m_dialog)
        return;
    m_dialog = new ConnectDialog(m_hs, owner);
    // Deletion on close empties m_dialog, so the next load builds a new dialog with its design
    // state.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
}

ConnectDialog *ConnectDialogHost::show(QWidget *owner) {
    load(owner);
    bringForward();
    return m_dialog;
}

ConnectDialog *ConnectDialogHost::showAfterOwner(QWidget *owner) {
    // With no owner, or one already visible, there is no Show event to wait for.
    if (!owner || owner->isVisible())
        return show(owner);
    load(owner);
    // A window manager keeps an owned dialog above its owner only when the owner was on
    // screen first.
    owner->installEventFilter(this);
    return m_dialog;
}

void ConnectDialogHost::bringForward() {
    // Also reached from the delayed call in eventFilter, by when the dialog may have been closed
    // and deleted.
    if (!m_dialog)
        return;
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

bool ConnectDialogHost::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Show && m_dialog && watched == m_dialog->parentWidget()) {
        // Only the owner's first Show matters; left installed, the filter would bring the dialog
        // forward each time the owner reappears.
        watched->removeEventFilter(this);
        // After the owner's window is mapped, which follows its Show event.
        QTimer::singleShot(0, this, &ConnectDialogHost::bringForward);
    }
    return QObject::eventFilter(watched, event);
}
