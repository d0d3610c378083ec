#include "app/lostport.h"

#include "link/handshake.h"
#include "link/seriallink.h"
#include "mainwin/iotestpage.h"
#include "mainwin/mainwindow.h"
#include "app/readallwiring.h"
#include "app/tool.h"
#include "protocol/channeltransfer.h"
#include "protocol/iotest.h"
#include "protocol/devicelist.h"

#include <QTimer>

namespace {

void stopTimer(MainWindow &w, int n) {
    if (QTimer *t = w.timer(n))
        t->stop();
}

void stopTransfers(Tool &tool) {
    MainWindow &w = tool.window();
    stopTimer(w, 8);  // handshake pacing
    stopTimer(w, 10); // pause before the information request of the read-all sequence

    ChannelTransfer &channels = tool.channels();
    for (int k = 0; k < kChannelKinds; ++k) {
        channels.stopRead(ChannelKind(k));
        channels.stopWrite(ChannelKind(k));
    }

    // Settings and device steps, in the read-all sequence or by the device page's
    // toggles: what their time-out does, without waiting for it.
    QTimer *timer4 = w.timer(4);
    if (timer4 && timer4->isActive()) {
        timer4->stop();
        if (DeviceList *list = deviceListOf(tool)) {
            if (list->writeRunning())
                list->stopWrite();
            if (list->readRunning())
                list->stopRead();
        }
        w.setMainPagesEnabled(true);
    }

    if (IoTest *io = w.ioTestPage()->ioTest()) {
        // Each toggle's stop operation is its second press.
        if (io->diReadRunning())
            io->cmdDIReadClick();
        if (io->doReadRunning())
            io->cmdDOReadClick();
        stopTimer(w, 5);
        stopTimer(w, 6);
    }
}

} // namespace

QString lostPortNotice(const QString &portText) {
    return QStringLiteral("串口 %1 已断开").arg(portText);
}

void WireLostPort(Tool &tool) {
    MainWindow &w = tool.window();
    QObject::connect(&w.link(), &SerialLink::portLost, &tool, [&tool] {
        MainWindow &win = tool.window();
        win.showNotice(lostPortNotice(portTextOfPath(win.link().portPath())));
        stopTransfers(tool);
    });
}
