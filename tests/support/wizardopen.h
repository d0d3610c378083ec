#pragma once

#include "app/tool.h"

// The wizard of the tool, for the tests that drive it as the device page does.
inline void openWizard(Tool &tool, int row, bool newDevice) {
    tool.openWizard(row, newDevice);
}
inline WizardDialog *openedWizard(Tool &tool) {
    return tool.wizard();
}
