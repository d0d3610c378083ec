#pragma once

#include <functional>

class ConnectDialogHost;
class Handshake;
class MainWindow;
struct DispatchHooks;

struct ConnectParts {
    Handshake *handshake = nullptr;
    ConnectDialogHost *dialogs = nullptr;
};

// Installs the connect dialog and the set-up handshake into the main window: its
// start-up and "设置串口" show the dialog owned by the window, "连接设备", "断开连接" and
// "关闭串口" run on the window's link, Timer8 paces the handshake, and the dispatcher's
// handshake answer restarts Timer8. readAcqSet sends the settings read request. The
// parts live as long as the window.
ConnectParts InstallConnectDialog(MainWindow &window, DispatchHooks &hooks,
                                  std::function<void()> readAcqSet);
