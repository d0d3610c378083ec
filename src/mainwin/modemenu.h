#pragma once

class MainWindow;

// Connects the Mode menu's presets and the Device menu's "恢复出厂设置". With the port
// closed they send nothing and show nothing (text-command rule).
void wireModeMenu(MainWindow &window);
