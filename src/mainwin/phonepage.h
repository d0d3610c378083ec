#pragma once

#include <QFrame>

class GridView;
class PageScroll;
class PhonePicker;
class PhoneTabCommands;
class QLineEdit;
class QPushButton;
class Tables;

// The phone-table page (FramePhoneSetup): the PhoneTable grid GridPhoneTab, the input
// box TextPhone and the buttons that edit, read, write and clear the table. The work is
// PhoneTabCommands'; the page forwards its buttons. It also holds the recipient picker
// of the channel pages (PhoneMask and frmPhoneSel). The page keeps its design size; its
// controls lie on a scroll area as large as the part of the page its parent shows, which
// scrolls where that part is the smaller.
class PhonePage : public QFrame {
    Q_OBJECT
public:
    PhonePage(Tables &tables, QWidget *parent = nullptr);

    GridView *grid() const { return m_grid; }            // GridPhoneTab
    QLineEdit *textPhone() const { return m_textPhone; } // TextPhone
    QPushButton *cmdAddPhone() const { return m_cmdAddPhone; }
    QPushButton *cmdDelPhone() const { return m_cmdDelPhone; }
    QPushButton *cmdUp() const { return m_cmdUp; }
    QPushButton *cmdDown() const { return m_cmdDown; }
    QPushButton *cmdWritePhoneTab() const { return m_cmdWrite; }
    QPushButton *cmdReadPhoneTab() const { return m_cmdRead; }
    QPushButton *cmdClearPhoneTab() const { return m_cmdClear; }

    PhoneTabCommands *commands() const { return m_commands; }
    PhonePicker *picker() const { return m_picker; }
    PageScroll *pageScroll() const { return m_scroll; }

    // Design size of the page (twips); the page is not moved or sized on resize.
    static constexpr int kWidthTwips = 9000;
    static constexpr int kHeightTwips = 8400;
    static constexpr int kTextPhoneMaxChars = 11;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void fitScrollToShownPart();

    PageScroll *m_scroll; // first: the other controls lie on it
    GridView *m_grid;
    QLineEdit *m_textPhone;
    QPushButton *m_cmdAddPhone;
    QPushButton *m_cmdDelPhone;
    QPushButton *m_cmdUp;
    QPushButton *m_cmdDown;
    QPushButton *m_cmdWrite;
    QPushButton *m_cmdRead;
    QPushButton *m_cmdClear;
    PhoneTabCommands *m_commands;
    PhonePicker *m_picker;
};
