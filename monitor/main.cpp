#include "monitor/MonitorWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    monitor::TForm1 form;
    form.FormCreate();
    form.show();
    return app.exec();
}
