#include "protocol/frametransport.h"

#include "link/seriallink.h"
#include "protocol/exchange.h"

FrameTransport FrameTransport::forLink(SerialLink *link, Exchange *exchange) {
    FrameTransport t;
    t.isOpen = [link] { return link->isOpen(); };
    t.write = [link, exchange](const QByteArray &frame) {
        if (link->sendBinary(frame) && exchange)
            exchange->requestSent(frame);
    };
    t.showConnectDialog = [link] { emit link->connectDialogRequested(); };
    return t;
}
