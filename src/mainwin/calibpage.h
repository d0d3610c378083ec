#pragma once

#include <QGroupBox>
#include <QList>

class GridView;
class QComboBox;
class QPushButton;
class Tables;

// The analog calibration frame FrameAICalib: the AiCalibTable grid MSGridAI, the
// AoCalibTable grid MSGridAO, their hidden range lists and the calibration buttons.
class CalibPage : public QGroupBox {
    Q_OBJECT
public:
    CalibPage(Tables &tables, QWidget *parent = nullptr);

    GridView *gridAi() const { return m_gridAi; }          // MSGridAI
    GridView *gridAo() const { return m_gridAo; }          // MSGridAO
    QComboBox *comboAiChg() const { return m_comboAiChg; } // ComboAIchg, in-cell, hidden
    QComboBox *comboAoChg() const { return m_comboAoChg; } // ComboAOchg, in-cell, hidden

    QPushButton *cmdAiOffset() const { return m_cmdAiOffset; } // "零校准"
    QPushButton *cmdAiCalib() const { return m_cmdAiCalib; }   // "满度校准"
    QPushButton *cmdAiChgSet() const { return m_cmdAiChgSet; } // "设置量程"
    QPushButton *cmdAoOffset() const { return m_cmdAoOffset; } // "零校准"
    QPushButton *cmdAoCalib() const { return m_cmdAoCalib; }   // "满校准"
    QPushButton *cmdAoChgSet() const { return m_cmdAoChgSet; } // "设置量程"
    // The six buttons the user edition disables.
    QList<QPushButton *> editionButtons() const;

private:
    GridView *m_gridAi;
    GridView *m_gridAo;
    QComboBox *m_comboAiChg;
    QComboBox *m_comboAoChg;
    QPushButton *m_cmdAiOffset;
    QPushButton *m_cmdAiCalib;
    QPushButton *m_cmdAiChgSet;
    QPushButton *m_cmdAoOffset;
    QPushButton *m_cmdAoCalib;
    QPushButton *m_cmdAoChgSet;
};
