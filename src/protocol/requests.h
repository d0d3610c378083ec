#pragma once

#include "common/tables.h"
#include "protocol/channelcodec.h"
#include "protocol/frametransport.h"

#include <QByteArray>
#include <QTimer>

#include <functional>
#include <optional>

class AcqSettingsModel;
class LinkState;

// The record request senders. Each tests the port first: when it is closed the connect
// dialog is asked for and nothing is sent, cleared or armed.
class RecordRequests {
public:
    static constexpr int kDeviceTimeoutMs = 5000; // device and settings replies

    // lastDeviceRequest() of the settings record.
    static constexpr int kSettingsRecord = -1;

    RecordRequests(FrameTransport transport, LinkState *state, Tables *tables,
                   AcqSettingsModel *acq);

    // ChParamReadFrame for channel ch (1..256 DI/DO, 1..64 AI/AO; others send nothing
    // and change nothing); sets ProgressPos and ProgressText. The time-outs of the
    // channel transfers are their own.
    bool readChParam(int ch, ChannelKind k);
    // ChParamWriteFrame from the channel's row; 1 when sent.
    int writeChParam(int ch, ChannelKind k, ChannelCodec::EncodeError *error = nullptr);
    // ExDevReadFrame for slot i (not bounded here); restarts the device reply time-out.
    bool readExDev(int slot);
    // ExDevWriteFrame of DeviceTable row slot + 1. With no such row the device write is
    // over (its stop operation runs while the toggle reads "停止") and nothing is sent;
    // a row that cannot be encoded stops it as well, with a notice.
    bool writeExDev(int slot);
    // AcqReadFrame: empties the polling fields first; restarts the device reply time-out.
    bool readAcqSet();
    // AcqWriteFrame from the polling fields, clamped first; restarts the device reply time-out. A
    // number that does not fit shows "执行错误…" and sends nothing.
    bool writeAcqSet();
    // PhoneTabReadFrame: empties the phone table first; no time-out.
    bool readPhoneTab();

    // The 104-byte DevRecord of a DeviceTable row (the device-record codec); nullopt
    // when the row cannot be encoded.
    std::function<std::optional<QByteArray>(int row)> devRecordOfRow;
    // The device write toggle "更新设置": whether it reads "停止", and its stop operation.
    std::function<bool()> deviceWriteRunning;
    std::function<void()> stopDeviceWrite;
    // An early end shown without blocking.
    std::function<void(const QString &)> notice;

    // The record of the last settings or device request sent: kSettingsRecord or the
    // device slot. Names the step a device or settings time-out stopped.
    int lastDeviceRequest() const { return m_lastDeviceRequest; }

    const FrameTransport &transport() const { return m_transport; }

    // The time-out of the reply to the last device or settings request, restarted by each
    // of them; the device list and the read-all act on its expiry.
    QTimer *deviceReplyTimeout() { return &m_deviceReplyTimeout; }
    // Its interval (tests shorten it).
    int deviceTimeoutMs() const { return m_deviceTimeoutMs; }
    void setDeviceTimeoutMs(int ms) { m_deviceTimeoutMs = ms; }

private:
    FrameTransport m_transport;
    LinkState *m_state;
    Tables *m_tables;
    AcqSettingsModel *m_acq;
    QTimer m_deviceReplyTimeout;
    int m_deviceTimeoutMs = kDeviceTimeoutMs;
    int m_lastDeviceRequest = kSettingsRecord;
};
