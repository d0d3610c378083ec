#include "app/wizardopen.h"

#include "common/gridmodel.h"
#include "common/tables.h"
#include "mainwin/devicepage.h"
#include "mainwin/gridview.h"
#include "mainwin/mainwindow.h"
#include "app/readallwiring.h"
#include "app/tool.h"
#include "protocol/devicelist.h"
#include "templates/wizarddialog.h"

#include <QPushButton>

WizardDialog *openedWizard(Tool &tool) {
    return tool.window().findChild<WizardDialog *>(QStringLiteral("frmSetParam"),
                                                   Qt::FindDirectChildrenOnly);
}

void openWizard(Tool &tool, int row, bool newDevice) {
    MainWindow &w = tool.window();
    GridModel &grid = *w.tables().device;
    DeviceList *list = deviceListOf(tool);
    if (!list)
        return;
    WizardDialog *dlg = openedWizard(tool);
    if (!dlg) {
        // The wizard holds the row that is current when it loads.
        grid.setRow(row);
        dlg = new WizardDialog(tool.templates(), grid, &w);
        dlg->model().hooks.removeRow = [list](int r) { list->removeDeviceRow(r); };
        dlg->model().hooks.unloaded = [list] { list->releaseWizardRow(); };
    }
    // Focus goes back to "新建设备", or to the grid of a double click, when it closes.
    if (DevicePage *page = w.devicePage())
        dlg->setReturnFocus(newDevice ? static_cast<QWidget *>(page->cmdXinJian())
                                      : static_cast<QWidget *>(page->grid()));
    dlg->showForm();
    const QString prefix =
        newDevice ? QStringLiteral("新建设备-数据解析-") : QStringLiteral("编辑-数据解析-");
    dlg->model().setCaption(prefix + QString::number(row));
}

void wireWizard(Tool &tool) {
    if (DeviceList *list = deviceListOf(tool))
        list->openWizard = [&tool](int row, bool newDevice) { openWizard(tool, row, newDevice); };
}
