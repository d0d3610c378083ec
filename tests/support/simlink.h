#pragma once

#include "link/seriallink.h"
#include "simunit.h"

#include <QObject>
#include <QSignalSpy>

// A simulated unit on a pseudo-terminal and the tool's serial link opened on its slave
// side, at the tool's fixed 9600 baud.
struct SimLink {
    SimUnit unit;
    SerialLink link;

    bool open() {
        if (!unit.isValid())
            return false;
        link.setCommPort(unit.slavePath(), QStringLiteral("9600bps"));
        return link.open();
    }

    // Sends a request and returns the next packet (empty when none comes).
    QByteArray ask(const QByteArray &request, int waitMs = 1500) {
        QSignalSpy packets(&link, &SerialLink::packetReceived);
        link.write(request);
        if (!packets.wait(waitMs))
            return {};
        return packets.at(0).at(0).toByteArray();
    }
};
