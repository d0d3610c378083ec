#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

#include "protocol/frames.h"

class Exchange;
class LinkState;

// The calls the dispatcher makes into the rest of the tool. Each handler may be left
// empty; an empty handler does nothing (and an empty handler that returns bool counts
// as returning true).
//
// Frame hand-over: `frame` receives a buffer that starts at the frame's start byte 0x68
// and holds the rest of the packet after it, followed by zero bytes so that its size is
// at least kFrameBufferMinBytes (1024) and at least len + 16; `len` is the frame length
// L + 6. Bytes past the packet end therefore read as 0 up to that size. The buffer is the
// handler's own copy.
struct DispatchHooks {
    // Handshake answer, after ProgressPos = 1: the handshake paces the settings request.
    std::function<void()> restartHandshakeTimer;
    // Information text (ParseListReply); returns true normally.
    std::function<bool(const QString &text)> parseListReply;
    // After the information text: the owner sets PhoneReadByUser = 0 and calls readPhoneTab.
    std::function<void()> readPhoneTabAfterList;
    // Single-setting reply: the packet's text from its first "QZ_" on. Returning false
    // ends the packet (no binary scan follows).
    std::function<bool(const QString &text)> decodeSettingReply;
    // DCON reply field: writes the 7 characters into AiCalibTable row `row` (1..8),
    // column 3.
    std::function<void(int row, const QString &field)> dconField;
    // ReadBack_data_proc, once for each good frame, in packet order.
    std::function<void(const QByteArray &frame, int len)> frame;
};

// DispatchReceived: decides what one received packet is (handshake answer, information
// text, single-setting reply, DCON reply, binary frames) and hands it on through the
// hooks. Widget-free. Each dispatch works on its own copy of the packet, so a packet
// dispatched inside a handler (while it waits in a message box) leaves the outer one
// intact.
class Dispatcher : public QObject {
    Q_OBJECT
public:
    explicit Dispatcher(LinkState *state, QObject *parent = nullptr);

    DispatchHooks &hooks() { return m_hooks; }
    // The exchange in progress: the information text and the reference module's answer
    // are taken only while it waits for them. Without one they are always taken.
    void setExchange(Exchange *exchange) { m_exchange = exchange; }

    void DispatchReceived(const QByteArray &packet);

private:
    // Returns true when the binary scan is to follow.
    // text: the whole packet; reply: the packet from its first "QZ_" on.
    bool recogniseText(const QByteArray &rx, const QString &text, const QString &reply);
    bool taken(const QByteArray &mark);
    void handled();
    bool recogniseDcon(const QString &text);
    void scanBinary(const QByteArray &packet);

    LinkState *m_state;
    Exchange *m_exchange = nullptr;
    DispatchHooks m_hooks;
};
