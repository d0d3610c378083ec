#pragma once

class Exchange;
class MainWindow;

// Connects the Mode menu's presets and the Device menu's "恢复出厂设置". With the port
// closed they send nothing and show nothing (text-command rule); while an exchange with
// the unit runs they are refused with its notice.
void wireModeMenu(MainWindow &window, Exchange *exchange = nullptr);
