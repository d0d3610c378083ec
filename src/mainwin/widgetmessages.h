#pragma once

// Installs the message handler that shows real QMessageBox dialogs.
void installWidgetMessages();
