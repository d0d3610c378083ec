#pragma once

#include <QFrame>

class DeviceList;
class GridView;
class QGroupBox;
class QPushButton;
class Tables;

// The extension-device page (Frame1): the DeviceTable grid MSGrid2 above the frame
// Frame3 "采集设置（全局）" with the global polling settings and the device-list buttons.
class DevicePage : public QFrame {
    Q_OBJECT
public:
    DevicePage(Tables &tables, QWidget *parent = nullptr);

    GridView *grid() const { return m_grid; } // MSGrid2
    QGroupBox *frame3() const { return m_frame3; }
    // Frame3 keeps its design height when the page is laid out.
    static constexpr int kFrame3HeightTwips = 2100;

    QPushButton *cmdReadDev() const { return m_cmdReadDev; }   // "读取设置"
    QPushButton *cmdGengXin() const { return m_cmdGengXin; }   // "更新设置"
    QPushButton *cmdXinJian() const { return m_cmdXinJian; }   // "新建设备"
    QPushButton *cmdShanChu() const { return m_cmdShanChu; }   // "删除设备"
    QPushButton *cmdClearAll() const { return m_cmdClearAll; } // "清空全部设置"

    // Forwards the buttons and the grid's double click (and Enter) to the device list,
    // shows its toggle captions and enabled states, and puts the page's Tab stops in
    // their order on screen (the settings fields are in the frame by then).
    void bind(DeviceList *list);

    // Tab order as on screen, from tabs (the tab bar above the page) on; once the
    // polling fields are in their frame.
    void orderTabStops(QWidget *tabs);

private:
    void showState();

    DeviceList *m_list = nullptr;
    GridView *m_grid;
    QGroupBox *m_frame3;
    QPushButton *m_cmdReadDev;
    QPushButton *m_cmdGengXin;
    QPushButton *m_cmdXinJian;
    QPushButton *m_cmdShanChu;
    QPushButton *m_cmdClearAll;
};
