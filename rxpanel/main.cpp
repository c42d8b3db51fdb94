#include "rxpanel/ConsoleWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    rxpanel::TForm1 form;
    form.FormCreate();
    form.show();
    return app.exec();
}
