#include "protocol/devicelist.h"

#include "common/gridmodel.h"
#include "common/msgbox.h"
#include "link/linkstate.h"
#include "protocol/exchange.h"
#include "protocol/clearall.h"
#include "protocol/devrecord.h"
#include "protocol/requests.h"

#include <QTimer>

namespace {
const QString kStop = QStringLiteral("停止");
const QString kTitle = QStringLiteral("提示");
constexpr int kFirstMovedCol = 2; // the slot label in column 1 is rewritten, not moved
} // namespace

DeviceList::DeviceList(GridModel *grid, LinkState *state, RecordRequests *requests, QObject *parent)
    : QObject(parent), m_grid(grid), m_state(state), m_requests(requests) {}

QString DeviceList::readCaption() const {
    return m_readRunning ? kStop : QStringLiteral("读取设置");
}

QString DeviceList::writeCaption() const {
    return m_writeRunning ? kStop : QStringLiteral("更新设置");
}

void DeviceList::releaseWizardRow() {
    m_wizardRow = 0;
    emit stateChanged();
}

void DeviceList::restartReplyTimeout() {
    if (!m_requests)
        return;
    QTimer *t = m_requests->deviceReplyTimeout();
    t->stop();
    t->setInterval(m_requests->deviceTimeoutMs());
    t->start();
}

void DeviceList::stopReplyTimeout() {
    if (m_requests)
        m_requests->deviceReplyTimeout()->stop();
}

void DeviceList::endExchange() {
    if (m_exchange)
        m_exchange->end();
}

void DeviceList::readDevClick() {
    if (m_readRunning) {
        stopRead();
        return;
    }
    if (wizardHoldsRow() || !m_requests)
        return;
    if (m_exchange && !m_exchange->begin(QStringLiteral("读取设置")))
        return;
    if (!m_requests->transport().requireOpen()) {
        endExchange();
        return;
    }
    m_grid->setRows(1);
    m_grid->setSelectionMode(GridModel::SelectionMode::Free);
    m_grid->setFocusRect(false);
    m_grid->setHighlight(false);
    m_grid->setCol(1);
    m_grid->setColSel(m_grid->cols() - 1);
    m_writeEnabled = false;
    m_readRunning = true;
    emit stateChanged();
    m_requests->readAcqSet();
    if (m_state)
        m_state->setProgressPos(1);
    restartReplyTimeout();
}

void DeviceList::stopRead(bool sequenceGoesOn) {
    m_readRunning = false;
    m_writeEnabled = true;
    stopReplyTimeout();
    m_gridEnabled = true;
    if (!sequenceGoesOn)
        endExchange();
    emit stateChanged();
}

void DeviceList::gengXinClick() {
    if (m_writeRunning) {
        stopWrite(); // the button is disabled while it runs; kept for a press in code
        return;
    }
    if (wizardHoldsRow() || !m_requests)
        return;
    if (m_exchange && !m_exchange->begin(QStringLiteral("更新设置")))
        return;
    if (!m_requests->transport().requireOpen()) {
        endExchange();
        return;
    }
    m_gridEnabled = false;
    m_writeEnabled = false;
    m_writeRunning = true;
    emit stateChanged();
    // A settings record that cannot be sent ends the write at once (its message said why).
    if (!m_requests->writeAcqSet()) {
        stopWrite();
        return;
    }
    restartReplyTimeout();
}

void DeviceList::stopWrite() {
    m_writeRunning = false;
    m_writeEnabled = true;
    m_gridEnabled = true;
    if (m_state)
        m_state->setProgressPos(0);
    stopReplyTimeout();
    endExchange();
    emit stateChanged();
}

void DeviceList::openWizardOn(int row, bool newDevice) {
    if (!openWizard)
        return;
    m_wizardRow = row;
    emit stateChanged();
    openWizard(row, newDevice);
}

void DeviceList::xinJianClick() {
    if (!rowEditsAllowed())
        return;
    if (m_grid->rows() >= kMaxDeviceRows) {
        showMessage(QStringLiteral("扩展设备数，限制为最多8个！"), kTitle, MsgButtons::Ok,
                    MsgIcon::Information);
        return;
    }
    const int source = m_grid->row();
    const bool hadDevice = m_grid->rows() > 1 && source >= 1;
    m_grid->addRow();
    const int n = m_grid->rows() - 1;
    if (hadDevice)
        for (int c = 1; c < m_grid->cols(); ++c)
            m_grid->setText(n, c, m_grid->text(source, c));
    m_grid->setText(n, DeviceTable::ColDevNo, DeviceTable::devNoLabel(n));
    m_grid->setRow(n);
    m_grid->setRowSel(n);
    m_grid->setCol(1);
    m_grid->setColSel(m_grid->cols() - 1);
    m_grid->setText(n, DeviceTable::ColMark, QStringLiteral("*"));
    openWizardOn(n, true);
}

void DeviceList::shanChuClick() {
    if (rowEditsAllowed())
        removeDeviceRow(m_grid->row());
}

void DeviceList::removeDeviceRow(int cur) {
    const int rows = m_grid->rows();
    if (cur < 1 || cur >= rows)
        return;
    for (int r = cur; r < rows - 1; ++r) {
        for (int c = kFirstMovedCol; c < m_grid->cols(); ++c)
            m_grid->setText(r, c, m_grid->text(r + 1, c));
        m_grid->setText(r, DeviceTable::ColDevNo, DeviceTable::devNoLabel(r));
    }
    m_grid->setRows(rows - 1);
}

void DeviceList::gridDoubleClick() {
    const int row = m_grid->row();
    if (!rowEditsAllowed() || m_grid->rows() <= 1 || row < 1)
        return;
    openWizardOn(row, false);
}

void DeviceList::clearAllClick() {
    // The clear command awaits no reply, but it must not cut into a running exchange.
    if (m_exchange && m_exchange->refuseIfBusy())
        return;
    const MsgResult answer =
        showMessage(QStringLiteral("此操作将清除所有扩展设备信息和通道设置，要继续吗？"), kTitle,
                    MsgButtons::OkCancel, MsgIcon::Question);
    if (answer != MsgResult::Ok || !m_requests)
        return;
    // Closed port: the connect dialog. No table is cleared and no reply is awaited.
    m_requests->transport().send(ClearAllFrame());
}
