#pragma once

class MainWindow;
class SettingsCommands;
struct DispatchHooks;

// Connects the settings page to the main window: its text commands go out through the
// window's serial link, Timer11 shows the chosen RTU box, "读取信息" asks for the
// information text, and a parsed information text enables Frame1 and TabStrip1.
void ConnectSettingsPage(MainWindow &window);

// Hands the single-setting replies and the information text of the dispatcher to the
// settings commands.
void InstallSettingsReplyHooks(SettingsCommands &commands, DispatchHooks &hooks);
