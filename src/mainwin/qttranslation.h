#pragma once

class QCoreApplication;

// Loads Qt's own Chinese texts (standard buttons, file dialogs) into the application,
// whatever the locale says, so that they read as on a Chinese system: 确定, 取消, 是, 否.
// Returns false when the translation file is not installed; the texts then stay English.
bool installQtChineseTranslation(QCoreApplication &app);
