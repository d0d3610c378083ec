#include "mainwin/widgetmessages.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    installWidgetMessages();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Ovra 参数设置V1.3"));
    window.resize(1024, 733);
    window.show();
    return app.exec();
}
