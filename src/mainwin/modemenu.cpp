#include "mainwin/modemenu.h"

#include "common/msgbox.h"
#include "link/seriallink.h"
#include "mainwin/mainwindow.h"
#include "protocol/exchange.h"
#include "protocol/workmodes.h"

#include <QAction>

void wireModeMenu(MainWindow &window, Exchange *exchange) {
    const MainMenus &m = window.menus();
    SerialLink *link = &window.link();
    // A preset or the reset rewrites the unit's settings: not in the middle of an
    // exchange that reads or writes them.
    auto refused = [exchange] { return exchange && exchange->refuseIfBusy(); };
    const std::pair<QAction *, WorkMode> presets[] = {{m.mnuDTU_83XX, WorkMode::Dtu83xx},
                                                      {m.mnuDTU_61XX, WorkMode::Dtu61xx},
                                                      {m.mnuDTU_61RM, WorkMode::Dtu61rm},
                                                      {m.mnuDTU_64XX, WorkMode::Dtu64xx},
                                                      {m.mnuDTU_92XX, WorkMode::Dtu92xx}};
    for (const auto &[action, mode] : presets) {
        const WorkMode preset = mode;
        QObject::connect(action, &QAction::triggered, link, [link, preset, refused] {
            if (!refused())
                link->sendText(workModeCommand(preset));
        });
    }
    QObject::connect(m.mnuINIT, &QAction::triggered, link, [link, refused] {
        if (refused())
            return;
        if (showMessage(factoryResetQuestion(), QStringLiteral("提示"), MsgButtons::OkCancel,
                        MsgIcon::Question) == MsgResult::Ok &&
            !refused())
            link->sendText(factoryResetCommand());
    });
}
