/*
 * Sets the font family before building the main window, then runs the event loop.
 */
#include "shell/app_font.h"
#include "shell/prod_tervak.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app_font::useFittingFamily();
    prod_tervak window;
    window.show();
    return app.exec();
}
