#include "mainwin/mainwindow.h"
#include "mainwin/widgetmessages.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // The main window's close ends the program itself, dialogs without owner included.
    QApplication::setQuitOnLastWindowClosed(true);
    installWidgetMessages();
    MainWindow window;
    // Later parts install their start-up hooks here, before the load.
    window.load();
    window.show();
    return app.exec();
}
