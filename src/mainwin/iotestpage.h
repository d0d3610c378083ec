#pragma once

#include "protocol/digitallabels.h"

#include <QGroupBox>
#include <QLabel>

#include <array>

class IoTest;
class QCheckBox;
class QPushButton;

// A state label of the I/O test: a bordered label with centred text that reports
// clicks. A disabled label gets no mouse events, so it takes no clicks.
class DigitalLabelView : public QLabel {
    Q_OBJECT
public:
    explicit DigitalLabelView(QWidget *parent = nullptr);

    // The back colour shown.
    QColor backColor() const;
    void setBackColor(const QColor &color);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

// The digital I/O test frame FrameDIOTest on the other-parameters page: 16 input labels
// LabelDIval_i, 8 output labels LabelDOval_i, the read toggles CmdDIRead and CmdDORead
// and the auto-read box CheckDIAutoRead. It shows an IoTest and forwards the user's
// actions to it.
class IoTestPage : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int kDiLabels = 16;
    static constexpr int kDoLabels = 8;

    explicit IoTestPage(QWidget *parent = nullptr);

    // Shows io's labels, captions and box and forwards clicks to it.
    void bind(IoTest *io);
    IoTest *ioTest() const { return m_io; }

    DigitalLabelView *labelDIval(int i) const { return m_di.at(i); }
    DigitalLabelView *labelDOval(int i) const { return m_do.at(i); }
    QPushButton *cmdDIRead() const { return m_cmdDIRead; }
    QPushButton *cmdDORead() const { return m_cmdDORead; }
    QCheckBox *checkDIAutoRead() const { return m_checkDIAutoRead; }

    // The button-face colour an unreported label shows.
    static QColor buttonFaceColor();

private:
    void showLabel(DigitalLabels::Bank bank, int index);

    IoTest *m_io = nullptr;
    std::array<DigitalLabelView *, kDiLabels> m_di{};
    std::array<DigitalLabelView *, kDoLabels> m_do{};
    QPushButton *m_cmdDIRead;
    QPushButton *m_cmdDORead;
    QCheckBox *m_checkDIAutoRead;
};
