#pragma once

#include "common/tables.h"
#include "link/linkstate.h"
#include "link/seriallink.h"
#include "mainwin/mainwindow.h"

// The main window on its own, with the tables, link and link state the tool would give
// it: for tests of the window and its pages without the rest of the tool.
struct BareWindow {
    Tables tables;
    SerialLink link;
    LinkState linkState;
    MainWindow w{tables, link, linkState};
};
