#pragma once

#include "link/seriallink.h"
#include "simunit.h"

#include <QObject>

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
};
