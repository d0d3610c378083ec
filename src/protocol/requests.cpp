/*
 * Builds binary record requests and hands them to one frame transport; the replies are taken up
 * elsewhere. Device and settings requests share one reply timer and one note of the last request,
 * and both are updated after the send, so they describe the newest request. Channel and
 * phone-table requests leave that pair alone. Device rows are sent one per call, and the call that
 * finds no row left ends the running write.
 */
#include "protocol/requests.h"

#include "common/bytes.h"
#include "common/msgbox.h"
#include "common/timers.h"
#include "link/linkstate.h"
#include "protocol/acqsettings.h"
#include "protocol/devrecord.h"
#include "protocol/recordframe.h"

#include <QTimer>

RecordRequests::RecordRequests(FrameTransport transport, LinkState *state, Tables *tables,
                               AcqSettingsModel *acq)
    : m_transport(std::move(transport)), m_state(state), m_tables(tables), m_acq(acq) {
    m_deviceReplyTimeout.setObjectName(QStringLiteral("deviceReplyTimeout"));
    m_deviceReplyTimeout.setInterval(kDeviceTimeoutMs);
}

bool RecordRequests::readChParam(int ch, ChannelKind k) {
    if (!m_transport.requireOpen())
        return false;
    // Channels count from 1 here but from 0 in the frame: channel 1 goes out as index 0 and
    // channel 256 as 255, the largest value the byte holds.
    if (ch < 1 || ch > kMaxChannels[k])
        return false; // the time-out of the previous request runs on
    m_transport.send(RecordFrame::readRequest(ChannelCodec::subCode(k), std::uint8_t(ch - 1)));
    if (m_state) {
        m_state->setProgressPos(ch);
        m_state->setProgressText(ChannelCodec::kindName(k));
    }
    return true;
}

int RecordRequests::writeChParam(int ch, ChannelKind k, ChannelCodec::EncodeError *error) {
    return ::writeChParam(ch, k, *m_tables->channel[k], m_transport, nullptr, error);
}

bool RecordRequests::readExDev(int slot) {
    if (!m_transport.requireOpen())
        return false;
    m_transport.send(RecordFrame::readRequest(RecordFrame::kExDev, std::uint8_t(slot & 0xFF)));
    m_lastDeviceRequest = slot;
    restartTimer(&m_deviceReplyTimeout, m_deviceTimeoutMs);
    return true;
}

bool RecordRequests::writeExDev(int slot) {
    GridModel &grid = *m_tables->device;
    // No row left: the device write is over. Tested before the port.
    if (slot < 0 || slot + 1 >= grid.rows()) {
        if (deviceWriteRunning && deviceWriteRunning() && stopDeviceWrite)
            stopDeviceWrite();
        return false;
    }
    if (!m_transport.requireOpen())
        return false;
    ChannelCodec::selectRowForTransfer(grid, slot + 1);
    // An unset hook counts as a row that cannot be encoded; calling an empty std::function would
    // throw.
    const std::optional<QByteArray> record =
        devRecordOfRow ? devRecordOfRow(slot + 1) : std::optional<QByteArray>();
    if (!record || record->size() != DevRecord::kSize) {
        if (deviceWriteRunning && deviceWriteRunning() && stopDeviceWrite) {
            // The write is stopped before the notice appears, so the notice reports a finished
            // state.
            stopDeviceWrite();
            if (notice)
                notice(QStringLiteral("更新设置：扩展设备 DEV%1 参数无法下置，已停止").arg(slot));
        }
        return false;
    }
    m_transport.send(RecordFrame::writeRequest(RecordFrame::kExDev, std::uint8_t(slot), *record));
    m_lastDeviceRequest = slot;
    if (m_state)
        m_state->setProgressPos(slot + 2);
    restartTimer(&m_deviceReplyTimeout, m_deviceTimeoutMs);
    return true;
}

bool RecordRequests::readAcqSet() {
    if (!m_transport.requireOpen())
        return false;
    // Cleared after the port test, so a closed port leaves the shown settings in place.
    if (m_acq)
        m_acq->clearForRead();
    m_transport.send(RecordFrame::readRequest(RecordFrame::kAcqSet, 0));
    m_lastDeviceRequest = kSettingsRecord;
    restartTimer(&m_deviceReplyTimeout, m_deviceTimeoutMs);
    if (m_state)
        m_state->setProgressText(QStringLiteral("读取参数"));
    return true;
}

bool RecordRequests::writeAcqSet() {
    if (!m_transport.requireOpen() || !m_acq)
        return false;
    // The unit takes a time-out of 1..255 s and a period of at most 255 s.
    const double timeout = LeadingNumber(m_acq->text(AcqSettingsModel::TxtTimeOut));
    // The clamped value is written back to the field, since toSettings() below reads the fields
    // again. An entry of 300 is shown and sent as 255.
    if (timeout > 255)
        m_acq->setText(AcqSettingsModel::TxtTimeOut, QStringLiteral("255"));
    else if (timeout < 1)
        m_acq->setText(AcqSettingsModel::TxtTimeOut, QStringLiteral("1"));
    if (LeadingNumber(m_acq->text(AcqSettingsModel::TxtPeriod)) > 255)
        m_acq->setText(AcqSettingsModel::TxtPeriod, QStringLiteral("255"));

    QString error;
    // The device count leaves out row 0, in line with slot 0 being row 1.
    const std::optional<AcqSettings> s = m_acq->toSettings(m_tables->device->rows() - 1, &error);
    if (!s) {
        showMessage(QStringLiteral("执行错误") + error, QStringLiteral("提示"));
        return false;
    }
    m_transport.send(RecordFrame::writeRequest(RecordFrame::kAcqSet, 0, s->encode()));
    m_lastDeviceRequest = kSettingsRecord;
    restartTimer(&m_deviceReplyTimeout, m_deviceTimeoutMs);
    return true;
}

bool RecordRequests::readPhoneTab() {
    if (!m_transport.requireOpen())
        return false;
    // One row stays, so the table is empty of entries before the request goes out.
    m_tables->phone->setRows(1);
    m_transport.send(RecordFrame::readRequest(RecordFrame::kPhoneTab, 0));
    return true;
}
