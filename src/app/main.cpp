#include "mainwin/mainwindow.h"
#include "mainwin/qttranslation.h"
#include "app/tool.h"
#include "mainwin/widgetmessages.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // The main window's close ends the program itself, dialogs without owner included.
    QApplication::setQuitOnLastWindowClosed(true);
    installQtChineseTranslation(app);
    Tool tool;
    installWidgetMessages(&tool.window());
    tool.start();
    return app.exec();
}
