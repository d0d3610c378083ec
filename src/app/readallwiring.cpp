/*
 * Creates the read-all sequence and the device list as children of the tool and gives them
 * callbacks into the window and the template store. Both objects get the same Timer4, whose
 * timeout goes to the read-all object; through its hooks that object can ask whether a device read
 * or write runs and stop it. The two lookup functions find the objects again by name.
 */
#include "app/readallwiring.h"

#include "link/seriallink.h"
#include "mainwin/calibpage.h"
#include "mainwin/devicepage.h"
#include "mainwin/iotestpage.h"
#include "mainwin/mainwindow.h"
#include "mainwin/statusnotice.h"
#include "mainwin/tabstrip.h"
#include "app/tool.h"
#include "protocol/readall.h"
#include "protocol/replyhandler.h"
#include "protocol/requests.h"
#include "protocol/devicelist.h"
#include "templates/templatedb.h"

#include <QTimer>

namespace {
constexpr int kDigitalModule = 1;
constexpr int kAnalogModule = 2;
} // namespace

void WireReadAll(Tool &tool) {
    MainWindow &w = tool.window();
    QTimer *timer4 = w.timer(4);
    auto *list = new DeviceList(w.tables().device, &w.linkState(), &tool.requests(), timer4, &tool);
    // deviceListOf searches for this exact name; change both strings together or the lookup gives
    // nullptr.
    list->setObjectName(QStringLiteral("DeviceList"));
    auto *all = new ReadAll(&w.linkState(), &w.tables(), &tool.acqSettings(), &tool.requests(),
                            &tool.replies(), timer4, &tool);
    all->setObjectName(QStringLiteral("ReadAll"));

    TemplateDb *db = &tool.templates();
    // The names are fetched at each call, so the sequence sees what the template store holds then,
    // not at wiring time.
    all->comboDevName = [db] { return db->ComboDevName; };
    all->getUserDevName = [db](int devCode) { return db->GetUserDevName(devCode); };

    ReadAllHooks &h = all->hooks;
    h.enablePages = [&w] { w.setMainPagesEnabled(true); };
    h.applyModuleType = [&w](int type) {
        // Type 1 enables the I/O test page and disables the calibration page, type 2 does the
        // reverse, and any other type disables both.
        w.ioTestPage()->setEnabled(type == kDigitalModule);
        w.calibPage()->setEnabled(type == kAnalogModule);
        w.setWindowTitle(ReadAll::captionWithModule(w.windowTitle(), type));
    };
    h.devReadRunning = [list] { return list->readRunning(); };
    h.stopDevRead = [list] { list->stopRead(); };
    h.devWriteRunning = [list] { return list->writeRunning(); };
    h.stopDevWrite = [list] { list->stopWrite(); };
    h.notice = [&w](const QString &text) { w.showNotice(text); };

    RecordRequests &req = tool.requests();
    req.deviceWriteRunning = [list] { return list->writeRunning(); };
    req.stopDeviceWrite = [list] { list->stopWrite(); };
    req.notice = [&w](const QString &text) { w.showNotice(text); };
    QObject::connect(list, &DeviceList::started, w.notice(), &StatusNotice::operationStarted);

    QObject::connect(timer4, &QTimer::timeout, all, &ReadAll::timer4Tick);
    w.devicePage()->bind(list);
}

ReadAll *readAllOf(Tool &tool) {
    return tool.findChild<ReadAll *>(QStringLiteral("ReadAll"), Qt::FindDirectChildrenOnly);
}

DeviceList *deviceListOf(Tool &tool) {
    return tool.findChild<DeviceList *>(QStringLiteral("DeviceList"), Qt::FindDirectChildrenOnly);
}
