#include "shell/prod_tervak.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    prod_tervak window;
    window.show();
    return app.exec();
}
