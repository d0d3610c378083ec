#pragma once

class QWidget;

// Installs the message handler that shows real QMessageBox dialogs, every one owned by
// owner: the main window, which lasts as long as any box can be open.
void installWidgetMessages(QWidget *owner);
