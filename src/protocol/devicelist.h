#pragma once

#include <QObject>
#include <QString>

#include <functional>

class GridModel;
class LinkState;
class QTimer;
class RecordRequests;

// The operations of the extension-device page without widgets: the toggles "读取设置"
// and "更新设置" with their stop operations, adding, removing and editing device rows,
// and "清空全部设置". The page's buttons and grid show the state and forward clicks.
class DeviceList : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxDeviceRows = 17; // header row and 16 devices

    DeviceList(GridModel *grid, LinkState *state, RecordRequests *requests, QTimer *timer4,
               QObject *parent = nullptr);

    // Opens the protocol-template wizard on a row, in new or in edit mode.
    std::function<void(int row, bool newDevice)> openWizard;

    // State shown by the page.
    bool readRunning() const { return m_readRunning; }   // CmdReadDev reads "停止"
    bool writeRunning() const { return m_writeRunning; } // CmdGengXin reads "停止"
    bool writeEnabled() const { return m_writeEnabled; } // CmdGengXin enabled
    // MSGrid2 enabled: never while the wizard holds a row, whatever ended meanwhile.
    bool gridEnabled() const { return m_gridEnabled && !wizardHoldsRow(); }
    QString readCaption() const;
    QString writeCaption() const;

    // The wizard works on the row it was opened for. From its opening until it closes
    // the grid and the row operations ("读取设置", "更新设置", "新建设备", "删除设备",
    // the double click) are locked; a running read can still be stopped.
    bool wizardHoldsRow() const { return m_wizardRow > 0; }
    int wizardRow() const { return m_wizardRow; }
    void releaseWizardRow(); // the wizard has closed

    // Removes one device row: the rows below move up and are relabelled. Nothing for
    // the header row or a row outside the grid. "删除设备" removes the current row;
    // the wizard's Cancel in new mode removes its own row.
    void removeDeviceRow(int row);

    // Click of CmdReadDev, CmdGengXin, CmdXinJian, CmdShanChu, CmdClearAll; double
    // click on MSGrid2.
    void readDevClick();
    void gengXinClick();
    void xinJianClick();
    void shanChuClick();
    void clearAllClick();
    void gridDoubleClick();

    // Stop operations of the two toggles.
    void stopRead();
    void stopWrite();

signals:
    void stateChanged();
    // "读取设置" or "更新设置" has started.
    void started();

private:
    void restartTimer4();
    void openWizardOn(int row, bool newDevice);

    GridModel *m_grid;
    LinkState *m_state;
    RecordRequests *m_requests;
    QTimer *m_timer4;
    bool m_readRunning = false;
    bool m_writeRunning = false;
    bool m_writeEnabled = true;
    bool m_gridEnabled = true;
    int m_wizardRow = 0;
};
