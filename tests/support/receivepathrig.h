#pragma once

#include "common/tables.h"
#include "link/linkstate.h"
#include "protocol/acqsettings.h"
#include "protocol/digitallabels.h"
#include "protocol/dispatcher.h"
#include "protocol/frametransport.h"
#include "protocol/replyhandler.h"
#include "protocol/requests.h"
#include "simlink.h"

#include <QTimer>

// The tool's receive path on a simulated unit: link, dispatcher, reply handler and the
// record senders, joined as the tool joins them. Tests add their own reply hooks.
struct ReceivePathRig {
    SimLink sim;
    LinkState state;
    Tables tables;
    AcqSettingsModel acq;
    DigitalLabels labels;
    QTimer timer7, timer13;
    Dispatcher dispatcher{&state};
    ReplyHandler handler{&tables, &labels, &timer7, &timer13};
    RecordRequests req{FrameTransport::forLink(&sim.link), &state, &tables, &acq};
    QTimer &timer4 = *req.deviceReplyTimeout();

    ReceivePathRig() {
        QObject::connect(&sim.link, &SerialLink::packetReceived, &dispatcher,
                         &Dispatcher::DispatchReceived);
        dispatcher.hooks().frame = [this](const QByteArray &f, int len) {
            handler.ReadBack_data_proc(f, len);
        };
    }
};
