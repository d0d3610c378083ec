#pragma once

#include <QObject>
#include <QString>

#include <functional>

class Exchange;
class GridModel;
class LinkState;
class RecordRequests;

// The operations of the extension-device page without widgets: the toggles "读取设置"
// and "更新设置" with their stop operations, adding, removing and editing device rows,
// and "清空全部设置". The page's buttons and grid show the state and forward clicks.
class DeviceList : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxDeviceRows = 17; // header row and 16 devices

    // The device and settings replies are timed by requests->deviceReplyTimeout().
    DeviceList(GridModel *grid, LinkState *state, RecordRequests *requests,
               QObject *parent = nullptr);
    // The one exchange with the unit: "读取设置" and "更新设置" each are one; "清空全部设置"
    // is refused while one runs.
    void setExchange(Exchange *exchange) { m_exchange = exchange; }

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
    // "新建设备", "删除设备" and the double click: not while the wizard holds a row, nor
    // while the rows are read or written (the transfer works on them row by row).
    bool rowEditsAllowed() const { return !wizardHoldsRow() && !m_readRunning && !m_writeRunning; }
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

    // Stop operations of the two toggles. The read's stop ends its exchange too, unless
    // the read-all sequence goes on from the end of the device list.
    void stopRead(bool sequenceGoesOn = false);
    void stopWrite();

signals:
    void stateChanged();

private:
    void restartReplyTimeout();
    void stopReplyTimeout();
    void endExchange();
    void openWizardOn(int row, bool newDevice);

    GridModel *m_grid;
    LinkState *m_state;
    RecordRequests *m_requests;
    Exchange *m_exchange = nullptr;
    bool m_readRunning = false;
    bool m_writeRunning = false;
    bool m_writeEnabled = true;
    bool m_gridEnabled = true;
    int m_wizardRow = 0;
};
