#pragma once

#include <QFrame>
#include <QRect>

#include <array>
#include <memory>

class CalibPage;
class IoTestPage;
class PageScroll;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class SettingsCommands;
class Tables;
class WidgetSettingFields;

// The other-parameters page (FrameOther): the unit's own settings in FrameCom,
// FrameNet and FrameDTUSet on the left, moved by the scroll bar VSBar1, and the
// digital I/O test and analog calibration frames on the right. Every settings row has a
// "写入" button (CmdComWrite_i, CmdNetWrite_i, CmdDTUWrite_i) and a "读出" button
// (CmdComRead_i, ...); their work is SettingsCommands', which also decodes the replies.
// The page's controls lie on a scroll area that shows them at their design places and
// scrolls where the page is smaller than its design size.
class QTimer;

class SettingsPage : public QFrame {
    Q_OBJECT
public:
    SettingsPage(Tables &tables, QWidget *parent = nullptr);
    ~SettingsPage() override;

    QGroupBox *frameCom() const { return m_frameCom; }
    QGroupBox *frameNet() const { return m_frameNet; }
    QGroupBox *frameDtuSet() const { return m_frameDtuSet; }
    QScrollBar *vsBar1() const { return m_vsBar1; }
    IoTestPage *ioTestPage() const { return m_ioTest; } // FrameDIOTest
    CalibPage *calibPage() const { return m_calib; }    // FrameAICalib

    QComboBox *comboCom(int i) const { return m_comboCom.at(i); } // ComboCom_0..3
    QComboBox *comboNet(int i) const;                             // ComboNet_2, ComboNet_3
    QComboBox *comboDtuSet1() const { return m_comboDtuSet1; }    // ComboDTUSet_1
    QComboBox *comboRtuSet() const { return m_comboRtuSet; }      // ComboRTUset
    QLineEdit *textDtuSet(int i) const;                           // TextDTUSet_0..10
    QLineEdit *textNet(int i) const;                              // TextNet_0, _1, _4.._8
    QLineEdit *textComLpit() const { return m_textComLpit; }      // TextComLpit
    QPushButton *cmdComWrite(int i) const { return m_comButtons.at(i)[0]; }
    QPushButton *cmdComRead(int i) const { return m_comButtons.at(i)[1]; }
    QPushButton *cmdNetWrite(int i) const { return m_netButtons.at(i)[0]; }
    QPushButton *cmdNetRead(int i) const { return m_netButtons.at(i)[1]; }
    QPushButton *cmdDtuWrite(int i) const { return m_dtuButtons.at(i)[0]; }
    QPushButton *cmdDtuRead(int i) const { return m_dtuButtons.at(i)[1]; }

    // The text commands of the rows and the reply decoders (dispatcher hooks).
    SettingsCommands *commands() const { return m_commands; }

    // Selects the start-up's list entries ("9600", "8", "1", "无", "TCP-2630", ...).
    void applyStartSelections();

    // Every 200 ms (rtuFieldDisplay): shows the box of the RTU row that ComboRTUset
    // chooses, hides the other five.
    void showChosenRtuField();
    QTimer *rtuFieldDisplay() const { return m_rtuFieldDisplay; }

    // FrameTops: the tops (twips) of FrameCom, FrameNet and FrameDTUSet as laid out at
    // start; the scroll bar moves the frames relative to them.
    std::array<int, 3> frameTops() const { return m_frameTops; }
    // Places VSBar1 beside FrameCom, sets its range from the frames' design places and
    // stores FrameTops (start-up).
    void layoutScrollBar();

    // Design places of the frames (twips, inside FrameOther).
    static constexpr QRect kFrameComRect{0, 0, 6000, 2400};
    static constexpr QRect kFrameNetRect{0, 2480, 6000, 3600};
    static constexpr QRect kFrameDtuSetRect{0, 6160, 6000, 2800};
    static constexpr QRect kFrameDioTestRect{6420, 0, 7700, 2600};
    static constexpr QRect kFrameAiCalibRect{6420, 2700, 7700, 5700};
    static constexpr int kScrollStepTwips = 120;
    // The page's design size (twips): the frames' right and bottom edges.
    static constexpr int kDesignWidthTwips = kFrameAiCalibRect.x() + kFrameAiCalibRect.width();
    static constexpr int kDesignHeightTwips = kFrameDtuSetRect.y() + kFrameDtuSetRect.height();
    PageScroll *pageScroll() const { return m_scroll; }

    // Setting rows inside the three frames: row i's label and control (twips).
    static constexpr int kRowTopTwips = 300;
    static constexpr int kRowTwips = 400;
    static constexpr int kLabelLeftTwips = 120;
    static constexpr int kControlLeftTwips = 1450;
    static int rowTop(int row) { return kRowTopTwips + row * kRowTwips; }
    // Adds a row label at the row's place and returns it.
    static QLabel *addRowLabel(QWidget *frame, int row, const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QComboBox *addRowList(QWidget *frame, const QString &name, int row, const QStringList &items,
                          int widthTwips, const QString &toolTip);
    QLineEdit *addRowEdit(QWidget *frame, const QString &name, int row, int leftTwips,
                          int widthTwips, const QString &toolTip);
    std::array<QPushButton *, 2> addRowButtons(QWidget *frame, const QString &kind, int index,
                                               int row);
    void buildComRows();
    void buildNetRows();
    void buildDtuRows();
    void chainRowsForTab();
    void onScroll(int value);

    PageScroll *m_scroll; // first: the other controls lie on it
    QGroupBox *m_frameCom;
    QGroupBox *m_frameNet;
    QGroupBox *m_frameDtuSet;
    QScrollBar *m_vsBar1;
    QTimer *m_rtuFieldDisplay;
    IoTestPage *m_ioTest;
    CalibPage *m_calib;
    std::array<QComboBox *, 4> m_comboCom{};
    QComboBox *m_comboNet2 = nullptr;
    QComboBox *m_comboNet3 = nullptr;
    QComboBox *m_comboDtuSet1 = nullptr;
    QComboBox *m_comboRtuSet = nullptr;
    QLineEdit *m_textComLpit = nullptr;
    std::array<QLineEdit *, 11> m_textDtuSet{};
    std::array<QLineEdit *, 9> m_textNet{}; // 2 and 3 are the lists
    std::array<std::array<QPushButton *, 2>, 5> m_comButtons{};
    std::array<std::array<QPushButton *, 2>, 9> m_netButtons{};
    std::array<std::array<QPushButton *, 2>, 6> m_dtuButtons{};
    std::array<int, 3> m_frameTops{};
    std::unique_ptr<WidgetSettingFields> m_fields;
    SettingsCommands *m_commands = nullptr;
};
