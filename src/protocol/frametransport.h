#pragma once

#include <QByteArray>

#include <functional>

class Exchange;
class SerialLink;

// What a binary request sender needs of the port. Senders test the port first: when it
// is closed they ask for the connect dialog and send nothing. Tests replace the three
// functions; the program binds them to the SerialLink.
struct FrameTransport {
    std::function<bool()> isOpen;
    std::function<void(const QByteArray &)> write;
    std::function<void()> showConnectDialog;

    bool portOpen() const { return isOpen && isOpen(); }
    // Closed-port rule: ask for the connect dialog and return false.
    bool requireOpen() const {
        if (portOpen())
            return true;
        if (showConnectDialog)
            showConnectDialog();
        return false;
    }
    // Writes the frame in one piece when the port is open; else the closed-port rule.
    bool send(const QByteArray &frame) const {
        if (!requireOpen())
            return false;
        if (write)
            write(frame);
        return true;
    }

    // Writes to the link; every frame written is a request whose reply the exchange in
    // progress waits for.
    static FrameTransport forLink(SerialLink *link, Exchange *exchange = nullptr);
};
