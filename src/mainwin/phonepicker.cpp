#include "mainwin/phonepicker.h"

#include "common/gridmodel.h"
#include "mainwin/channeleditlogic.h"
#include "common/twips.h"
#include "protocol/phonetable.h"

#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

namespace {

// Design (twips): the boxes in four columns of five on the white picture box.
constexpr int kFormWidthTwips = 8400;
constexpr int kFormHeightTwips = 3600;
constexpr int kPictureLeftTwips = 120;
constexpr int kPictureTopTwips = 120;
constexpr int kBoxColTwips = 2000;
constexpr int kBoxRowTwips = 360;
constexpr int kBoxesPerCol = 5;
constexpr int kPictureWidthTwips = 4 * kBoxColTwips + 120;
constexpr int kPictureHeightTwips = kBoxesPerCol * kBoxRowTwips + 180;
// Gives 120 + 1980 + 240 = 2340, so the 400-high buttons end at 2740, inside the 3600-high form.
constexpr int kControlsTopTwips = kPictureTopTwips + kPictureHeightTwips + 240;
constexpr int kButtonWidthTwips = 1100;
constexpr int kButtonHeightTwips = 400;

// handBack chooses the DI table by this ending, so the DI caption from ChannelEditLogic has to
// keep it.
const QString kDiSuffix = QStringLiteral("开关量");

} // namespace

PhoneSelDialog::PhoneSelDialog(PhonePicker *picker, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::CustomizeWindowHint),
      m_picker(picker) {
    setObjectName(QStringLiteral("frmPhoneSel"));
    setWindowTitle(QStringLiteral("号码选择"));
    setModal(false);
    // Any close deletes the dialog, which clears the picker's QPointer; the next show() then
    // builds a new one with unticked boxes and a running Timer1.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPx(kFormWidthTwips), twipsToPx(kFormHeightTwips));

    m_picture1 = new QFrame(this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setFrameShape(QFrame::StyledPanel);
    m_picture1->setAutoFillBackground(true);
    QPalette white = m_picture1->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_picture1->setPalette(white);
    placeTwips(m_picture1, kPictureLeftTwips, kPictureTopTwips, kPictureWidthTwips,
               kPictureHeightTwips);

    for (int i = 0; i < kBoxes; ++i) {
        auto *box = new QCheckBox(QStringLiteral("号码 %1").arg(i + 1), m_picture1);
        box->setObjectName(QStringLiteral("Check1_%1").arg(i));
        // Fills column by column: box 7 is in column 1, row 2, at left 120 + 2000 = 2120 and top
        // 90 + 720 = 810.
        placeTwips(box, 120 + (i / kBoxesPerCol) * kBoxColTwips,
                   90 + (i % kBoxesPerCol) * kBoxRowTwips, kBoxColTwips - 60, kBoxRowTwips - 30);
        if (i < 2) { // the administrators
            QFont f = box->font();
            f.setBold(true);
            box->setFont(f);
            QPalette p = box->palette();
            p.setColor(QPalette::WindowText, Qt::blue);
            box->setPalette(p);
        }
        m_check1[i] = box;
    }

    m_check2 = new QCheckBox(QStringLiteral("全选"), this);
    m_check2->setObjectName(QStringLiteral("Check2"));
    placeTwips(m_check2, kPictureLeftTwips + 120, kControlsTopTwips + 60, 1000, 300);
    m_check3 = new QCheckBox(QStringLiteral("不含管理员"), this);
    m_check3->setObjectName(QStringLiteral("Check3"));
    placeTwips(m_check3, kPictureLeftTwips + 1320, kControlsTopTwips + 60, 1800, 300);

    m_command1 = new QPushButton(QStringLiteral("确定"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    placeTwips(m_command1, kFormWidthTwips - 2 * kButtonWidthTwips - 360, kControlsTopTwips,
               kButtonWidthTwips, kButtonHeightTwips);
    m_command2 = new QPushButton(QStringLiteral("取消"), this);
    m_command2->setObjectName(QStringLiteral("Command2"));
    placeTwips(m_command2, kFormWidthTwips - kButtonWidthTwips - 240, kControlsTopTwips,
               kButtonWidthTwips, kButtonHeightTwips);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(kFillTickMs);

    connect(m_timer1, &QTimer::timeout, this, &PhoneSelDialog::timer1Tick);
    // clicked comes from the user and not from setChecked, so handlers that tick other boxes do
    // not set each other off.
    connect(m_check2, &QCheckBox::clicked, this, &PhoneSelDialog::check2Click);
    connect(m_check3, &QCheckBox::clicked, this, &PhoneSelDialog::check3Click);
    connect(m_command1, &QPushButton::clicked, this, &PhoneSelDialog::command1Click);
    connect(m_command2, &QPushButton::clicked, this, &PhoneSelDialog::command2Click);

    // Load: the fill waits for the first tick, so it sees the caption and PhoneMask that
    // the opener sets right after showing.
    m_timer1->start();
}

void PhoneSelDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Centres on the first show only; a later show keeps the place the user moved the dialog to.
    if (m_centred)
        return;
    m_centred = true;
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

void PhoneSelDialog::timer1Tick() {
    const GridModel &phones = *m_picker->tables().phone;
    // Row 0 of the grid is the heading, so entries start at row 1; entries past the twentieth have
    // no box.
    const int n = std::min(phones.rows() - 1, kBoxes);
    if (n < 1)
        return; // keeps ticking until a phone-table reply brings rows
    m_timer1->stop();
    const std::int32_t mask = m_picker->phoneMask();
    for (int k = 1; k <= n; ++k) {
        m_check1[k - 1]->setText(phones.text(k, PhoneTab::kNumberCol));
        // Entry k belongs to bit k-1: a mask of 5 (binary 101) ticks the boxes of entries 1 and 3.
        if (mask & (std::int32_t(1) << (k - 1)))
            m_check1[k - 1]->setChecked(true);
    }
}

void PhoneSelDialog::check2Click() {
    for (QCheckBox *box : m_check1)
        box->setChecked(m_check2->isChecked());
    // Must follow the loop, which may just have ticked the administrators. With Check2 and Check3
    // both ticked, boxes 2 to 19 stay ticked and the mask is 0xFFFFC.
    check3Click();
}

void PhoneSelDialog::check3Click() {
    if (!m_check3->isChecked())
        return;
    m_check1[0]->setChecked(false);
    m_check1[1]->setChecked(false);
}

void PhoneSelDialog::command1Click() {
    // Built from zero, so the result holds just what the boxes show, including those still without
    // an entry; no tick gives 0.
    std::int32_t mask = 0;
    for (int i = 0; i < kBoxes; ++i) {
        if (m_check1[i]->isChecked())
            mask |= std::int32_t(1) << i;
    }
    m_picker->handBack(windowTitle(), mask);
    close();
}

void PhoneSelDialog::command2Click() {
    QWidget *owner = parentWidget();
    close();
    if (owner)
        owner->activateWindow();
}

// --- PhonePicker -----------------------------------------------------------------

PhonePicker::PhonePicker(Tables &tables, QWidget *anchor)
    : QObject(anchor), m_tables(tables), m_anchor(anchor) {}

PhonePicker::~PhonePicker() {
    // The dialog's parent is the main window, not this object, yet it holds a raw pointer to the
    // picker and so must not outlive it. The guarded pointer is null if the window deleted the
    // dialog first.
    delete m_dialog.data();
}

int PhonePicker::currentChannelRow(const GridModel &grid) {
    if (grid.rows() < 2)
        return 0;
    // std::clamp needs its lower bound not above the upper one; the test for two rows ensures
    // that.
    return std::clamp(grid.row(), 1, grid.rows() - 1);
}

PhoneSelDialog *PhonePicker::show() {
    if (!m_dialog)
        m_dialog = new PhoneSelDialog(this, m_anchor ? m_anchor->window() : nullptr);
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
    return m_dialog;
}

void PhonePicker::openPhonePicker(int kind) {
    if (kind != KindDI && kind != KindAI)
        return;
    const auto k = static_cast<ChannelKind>(kind);
    const GridModel &grid = *m_tables.channel[k];
    const int row = currentChannelRow(grid);
    if (row < 1)
        return;
    // Caption and mask may follow the show because Timer1 first ticks 200 ms later, after this
    // method has returned.
    PhoneSelDialog *d = show();
    d->setWindowTitle(ChannelEditLogic::recipientPickerCaption(k));
    m_phoneMask =
        ChannelEditLogic::phoneMaskOfCell(grid.text(row, ChannelEditLogic::recipientColumn(k)));
}

void PhonePicker::handBack(const QString &caption, std::int32_t mask) {
    // Stored before the row check, so the choice is kept even when the table has no channel row to
    // write.
    m_phoneMask = mask;
    const ChannelKind k = caption.endsWith(kDiSuffix) ? KindDI : KindAI;
    GridModel &grid = *m_tables.channel[k];
    const int row = currentChannelRow(grid);
    if (row < 1)
        return;
    grid.setText(row, ChannelEditLogic::recipientColumn(k), QString::number(mask));
    emit recipientWritten(k, row);
}
