#include "form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    lork::Form1 window;
    app.setWindowIcon(window.windowIcon());
    window.show();
    return app.exec();
}
