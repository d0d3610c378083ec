#include "mainwin/iotestpage.h"

#include "link/seriallink.h"
#include "mainwin/mainwindow.h"
#include "common/twips.h"
#include "protocol/frametransport.h"
#include "protocol/iotest.h"
#include "protocol/replyhandler.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>

namespace {
// Design places inside the frame (twips).
constexpr int kCaptionLeftTwips = 120;
constexpr int kCaptionWidthTwips = 1150;
constexpr int kValueLeftTwips = 1320;
// The step leaves 90 twips between labels. The eighth label ends at 1320 + 7 * 540 + 450 = 5550,
// left of the controls at 5900.
constexpr int kValueStepTwips = 540;
constexpr int kValueWidthTwips = 450;
constexpr int kValueHeightTwips = 360;
constexpr int kRowTopsTwips[] = {360, 840, 1680}; // inputs 1-8, inputs 9-16, outputs
constexpr int kControlLeftTwips = 5900;
constexpr int kButtonWidthTwips = 1100;
constexpr int kButtonHeightTwips = 400;
constexpr int kLabelsPerRow = 8;
} // namespace

// --- DigitalLabelView ------------------------------------------------------------------

DigitalLabelView::DigitalLabelView(QWidget *parent) : QLabel(parent) {
    setFrameShape(QFrame::Box);
    setAlignment(Qt::AlignCenter);
    // A plain label does not paint its background; without this the colour from setBackColor would
    // not show.
    setAutoFillBackground(true);
    setBackColor(IoTestPage::buttonFaceColor());
}

QColor DigitalLabelView::backColor() const {
    return palette().color(QPalette::Window);
}

void DigitalLabelView::setBackColor(const QColor &color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color); // every colour group: a disabled label keeps it
    setPalette(p);
}

void DigitalLabelView::mousePressEvent(QMouseEvent *event) {
    // A press of another button clears the flag, so a click must begin and end with the left
    // button.
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void DigitalLabelView::mouseReleaseEvent(QMouseEvent *event) {
    // Dragging off the label before letting go cancels the click, as with a push button.
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click && isEnabled())
        emit clicked();
}

// --- IoTestPage ------------------------------------------------------------------------

QColor IoTestPage::buttonFaceColor() {
    // Read from the application palette at each call, so a label set later follows a changed
    // palette.
    return QApplication::palette().color(QPalette::Button);
}

IoTestPage::IoTestPage(QWidget *parent)
    : QGroupBox(QStringLiteral("DTU 测试(开关量8入4出模块)"), parent),
      m_cmdDIRead(new QPushButton(IoTest::readCaption(), this)),
      m_cmdDORead(new QPushButton(IoTest::readCaption(), this)),
      m_checkDIAutoRead(new QCheckBox(QStringLiteral("自动读取"), this)) {
    setObjectName(QStringLiteral("FrameDIOTest"));

    const QString captions[] = {QStringLiteral("开入1－ 8："), QStringLiteral("开入9－16："),
                                QStringLiteral("开出1－ 8：")};
    for (int row = 0; row < 3; ++row) {
        auto *l = new QLabel(captions[row], this);
        l->setObjectName(QStringLiteral("LabelDIOCaption_%1").arg(row));
        // The caption starts 30 twips lower and is 60 less high than the value labels, which
        // centres it on their row.
        placeTwips(l, kCaptionLeftTwips, kRowTopsTwips[row] + 30, kCaptionWidthTwips,
                   kValueHeightTwips - 60);
    }
    auto place = [](QWidget *w, int row, int col) {
        placeTwips(w, kValueLeftTwips + col * kValueStepTwips, kRowTopsTwips[row], kValueWidthTwips,
                   kValueHeightTwips);
    };
    for (int i = 0; i < kDiLabels; ++i) {
        m_di[i] = new DigitalLabelView(this);
        m_di[i]->setObjectName(QStringLiteral("LabelDIval_%1").arg(i));
        // Eight labels to a row: i = 11 goes to row 1, column 3, which is 1320 + 3 * 540 = 2940
        // twips from the left and 840 from the top.
        place(m_di[i], i / kLabelsPerRow, i % kLabelsPerRow);
    }
    for (int i = 0; i < kDoLabels; ++i) {
        m_do[i] = new DigitalLabelView(this);
        m_do[i]->setObjectName(QStringLiteral("LabelDOval_%1").arg(i));
        // The outputs fill exactly one row, so the index serves as the column.
        place(m_do[i], 2, i);
    }
    m_do[0]->setToolTip(QStringLiteral("单击设置输出，红色为0，绿色为1"));

    m_cmdDIRead->setObjectName(QStringLiteral("CmdDIRead"));
    // The button is 40 twips higher than a label; starting 20 above the row centres it.
    placeTwips(m_cmdDIRead, kControlLeftTwips, kRowTopsTwips[0] - 20, kButtonWidthTwips,
               kButtonHeightTwips);
    m_checkDIAutoRead->setObjectName(QStringLiteral("CheckDIAutoRead"));
    placeTwips(m_checkDIAutoRead, kControlLeftTwips, kRowTopsTwips[1], kButtonWidthTwips + 300,
               kValueHeightTwips);
    m_cmdDORead->setObjectName(QStringLiteral("CmdDORead"));
    placeTwips(m_cmdDORead, kControlLeftTwips, kRowTopsTwips[2] - 20, kButtonWidthTwips,
               kButtonHeightTwips);
}

void IoTestPage::showLabel(DigitalLabels::Bank bank, int index) {
    // Also makes the call harmless before bind() and for an index outside the bank, which must not
    // reach the arrays below.
    if (!m_io || !m_io->labels() || !DigitalLabels::contains(bank, index))
        return;
    const DigitalLabel l = m_io->labels()->label(bank, index);
    DigitalLabelView *v = bank == DigitalLabels::Bank::DI ? m_di[index] : m_do[index];
    v->setText(l.caption);
    // The buttonFace flag wins over the label's stored colour.
    v->setBackColor(l.buttonFace ? buttonFaceColor() : l.color);
    v->setEnabled(l.enabled);
}

void IoTestPage::bind(IoTest *io) {
    // Set first, because showLabel reads the labels through m_io. A second bind() would add its
    // connections to the earlier ones, so bind a page once.
    m_io = io;
    if (!io)
        return;
    if (DigitalLabels *labels = io->labels()) {
        connect(labels, &DigitalLabels::labelChanged, this,
                [this](DigitalLabels::Bank b, int i) { showLabel(b, i); });
        // labelChanged tells only of later changes, so the present state is shown once here.
        for (int i = 0; i < kDiLabels; ++i)
            showLabel(DigitalLabels::Bank::DI, i);
        for (int i = 0; i < kDoLabels; ++i)
            showLabel(DigitalLabels::Bank::DO, i);
    }
    // With io as the context object, the connection ends when io is destroyed; each lambda holds
    // its own copy of the index.
    for (int i = 0; i < kDoLabels; ++i)
        connect(m_do[i], &DigitalLabelView::clicked, io, [io, i] { io->labelDOvalClick(i); });

    m_cmdDIRead->setText(io->diReadCaption());
    m_cmdDORead->setText(io->doReadCaption());
    connect(io, &IoTest::diReadCaptionChanged, m_cmdDIRead, &QPushButton::setText);
    connect(io, &IoTest::doReadCaptionChanged, m_cmdDORead, &QPushButton::setText);
    connect(m_cmdDIRead, &QPushButton::clicked, io, &IoTest::cmdDIReadClick);
    connect(m_cmdDORead, &QPushButton::clicked, io, &IoTest::cmdDOReadClick);

    m_checkDIAutoRead->setChecked(io->autoRead());
    connect(io, &IoTest::autoReadChanged, m_checkDIAutoRead, [this](bool ticked) {
        const QSignalBlocker block(m_checkDIAutoRead);
        m_checkDIAutoRead->setChecked(ticked);
    });
    // clicked comes from the user's action and not from setChecked, so a tick set by the IoTest
    // does not return to it as a request.
    connect(m_checkDIAutoRead, &QCheckBox::clicked, io, &IoTest::setAutoRead);
}
