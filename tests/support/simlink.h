#pragma once

#include "link/seriallink.h"
#include "reference.h"
#include "simunit.h"

#include <QObject>
#include <QSignalSpy>
#include <QtGlobal>

// Opens link on the unit's pseudo-terminal at the tool's fixed 9600 baud. A failure is
// told with the unit's or the port's own error text, so that a test log says why.
inline bool openOnUnit(SerialLink &link, const SimUnit &unit) {
    if (!unit.isValid()) {
        qWarning("simulated unit: %s", qPrintable(unit.errorString()));
        return false;
    }
    link.setCommPort(unit.slavePath(), QStringLiteral("9600bps"));
    if (link.open())
        return true;
    qWarning("opening %s (%s): %s", qPrintable(unit.slavePath()), qPrintable(unit.ptsPath()),
             qPrintable(link.lastOpenErrorText()));
    return false;
}

// A simulated unit on a pseudo-terminal and the tool's serial link opened on its slave
// side, at the tool's fixed 9600 baud.
struct SimLink {
    SimUnit unit;
    SerialLink link;

    bool open() { return openOnUnit(link, unit); }

    // Sends a request and returns the next packet (empty when none comes).
    QByteArray ask(const QByteArray &request, int waitMs = kLoadCeilingMs) {
        QSignalSpy packets(&link, &SerialLink::packetReceived);
        link.write(request);
        if (!packets.wait(waitMs))
            return {};
        return packets.at(0).at(0).toByteArray();
    }
};
