#pragma once

class Tool;
class WizardDialog;

// Opens the protocol-template wizard on DeviceTable row `row` (already the grid's
// current row for the device list's operations): shows the one wizard, owned by the
// main window and modeless, and captions it for new or edit mode. When the wizard is
// open already it is only raised and recaptioned. The wizard holds the row it loaded
// on; the device list keeps the grid and its row operations locked until it unloads.
void openWizard(Tool &tool, int row, bool newDevice);

// Connects the device list's "新建设备" and edit double-click to openWizard.
void wireWizard(Tool &tool);

// The open wizard, or nullptr.
WizardDialog *openedWizard(Tool &tool);
