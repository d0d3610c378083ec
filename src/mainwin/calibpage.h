#pragma once

#include <QGroupBox>
#include <QList>

#include <memory>

class CalibrationCommands;
class GridModel;
class GridView;
class QComboBox;
class QLineEdit;
class QPushButton;
class Tables;

// The analog calibration frame FrameAICalib: the AiCalibTable grid MSGridAI, the
// AoCalibTable grid MSGridAO, their in-cell editors and the calibration buttons. The
// buttons' work is CalibrationCommands'; this class moves the in-cell editors and writes
// what they hold into the cells.
class CalibPage : public QGroupBox {
    Q_OBJECT
public:
    CalibPage(Tables &tables, QWidget *parent = nullptr);
    ~CalibPage() override;

    GridView *gridAi() const { return m_gridAi; }          // MSGridAI
    GridView *gridAo() const { return m_gridAo; }          // MSGridAO
    QComboBox *comboAiChg() const { return m_comboAiChg; } // ComboAIchg, in-cell, hidden
    QComboBox *comboAoChg() const { return m_comboAoChg; } // ComboAOchg, in-cell, hidden
    QLineEdit *textAiSet() const { return m_textAiSet; }   // TextAIset: AI measured value
    QLineEdit *textAoSet() const { return m_textAoSet; }   // TextAOset: AO measured value
    QLineEdit *textAoVal() const { return m_textAoVal; }   // TextAOval: AO output value

    QPushButton *cmdAiRead() const { return m_cmdAiRead; }         // "读采集值"
    QPushButton *cmdAiOffset() const { return m_cmdAiOffset; }     // "零校准"
    QPushButton *cmdAiCalib() const { return m_cmdAiCalib; }       // "满度校准"
    QPushButton *cmdAiChgRead() const { return m_cmdAiChgRead; }   // "读取量程"
    QPushButton *cmdAiChgSet() const { return m_cmdAiChgSet; }     // "设置量程"
    QPushButton *cmdAiRead9238() const { return m_cmdAiRead9238; } // "读实际值", never shown
    QPushButton *cmdAoWrite() const { return m_cmdAoWrite; }       // "写输出"
    QPushButton *cmdAoOffset() const { return m_cmdAoOffset; }     // "零校准"
    QPushButton *cmdAoCalib() const { return m_cmdAoCalib; }       // "满校准"
    QPushButton *cmdAoChgRead() const { return m_cmdAoChgRead; }   // "读取量程"
    QPushButton *cmdAoChgSet() const { return m_cmdAoChgSet; }     // "设置量程"
    // The six buttons the user edition disables.
    QList<QPushButton *> editionButtons() const;

    // The buttons' commands; their transport and channel-table seams are set by
    // ConnectCalibPage (or a test).
    CalibrationCommands *commands() const { return m_commands.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void gridDoubleClicked(GridView *grid, int row, int col);
    void openTextEditor(GridView *grid, QLineEdit *editor, int row, int col);
    void openRangeList(GridView *grid, QComboBox *list, int row);
    void textChanged(QLineEdit *editor);
    void rangeChosen(QComboBox *list);
    // Grid and column an in-cell editor writes into.
    GridView *gridOf(QWidget *editor) const;
    int columnOf(QWidget *editor) const;

    GridView *m_gridAi;
    GridView *m_gridAo;
    QComboBox *m_comboAiChg;
    QComboBox *m_comboAoChg;
    QLineEdit *m_textAiSet;
    QLineEdit *m_textAoSet;
    QLineEdit *m_textAoVal;
    QPushButton *m_cmdAiRead;
    QPushButton *m_cmdAiOffset;
    QPushButton *m_cmdAiCalib;
    QPushButton *m_cmdAiChgRead;
    QPushButton *m_cmdAiChgSet;
    QPushButton *m_cmdAiRead9238;
    QPushButton *m_cmdAoWrite;
    QPushButton *m_cmdAoOffset;
    QPushButton *m_cmdAoCalib;
    QPushButton *m_cmdAoChgRead;
    QPushButton *m_cmdAoChgSet;
    std::unique_ptr<CalibrationCommands> m_commands;
};
