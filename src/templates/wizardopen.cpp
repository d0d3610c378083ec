/*
 * Opens the wizard dialog for one device row and keeps the device grid disabled until the form
 * unloads. openWizard creates the dialog or takes the one openedWizard finds, and wireWizard makes
 * it the device list's callback. The device list, when there is one, switches the grid off and on;
 * otherwise the grid widget is switched directly.
 */
#include "templates/wizardopen.h"

#include "common/gridmodel.h"
#include "common/tables.h"
#include "mainwin/devicepage.h"
#include "mainwin/gridview.h"
#include "mainwin/mainwindow.h"
#include "mainwin/readallwiring.h"
#include "mainwin/tool.h"
#include "templates/devicelist.h"
#include "templates/wizarddialog.h"

#include <QPushButton>

WizardDialog *openedWizard(Tool &tool) {
    // Only direct children of the main window are searched, so the dialog must have the window as
    // its parent, as openWizard arranges.
    return tool.window().findChild<WizardDialog *>(QStringLiteral("frmSetParam"),
                                                   Qt::FindDirectChildrenOnly);
}

void openWizard(Tool &tool, int row, bool newDevice) {
    MainWindow &w = tool.window();
    GridModel &grid = *w.tables().device;
    DevicePage *page = w.devicePage();
    WizardDialog *dlg = openedWizard(tool);
    if (!dlg) {
        // The wizard works on the current row: the grid must not move while it is open.
        grid.setRow(row);
        dlg = new WizardDialog(tool.templates(), grid, &w);
        dlg->model().hooks.pressShanChu = [page] { page->cmdShanChu()->click(); };
        // The device list owns the grid's enabled state when there is one.
        DeviceList *list = deviceListOf(tool);
        // The hook keeps page and list as plain pointers, so both must outlive the dialog.
        dlg->model().hooks.unloaded = [page, list] {
            if (list)
                list->setGridEnabled(true);
            else
                page->grid()->setEnabled(true);
        };
    }
    if (DeviceList *list = deviceListOf(tool))
        list->setGridEnabled(false);
    else
        page->grid()->setEnabled(false);
    dlg->showForm();
    const QString prefix =
        newDevice ? QStringLiteral("新建设备-数据解析-") : QStringLiteral("编辑-数据解析-");
    dlg->model().setCaption(prefix + QString::number(row));
}

void wireWizard(Tool &tool) {
    if (DeviceList *list = deviceListOf(tool))
        list->openWizard = [&tool](int row, bool newDevice) { openWizard(tool, row, newDevice); };
}
