#include "monitor/MonitorWindow.h"

#include "spectrum/DesignStyle.h"
#include "spectrum/TerminationSignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    spectrum::applyDesignStyle();
    monitor::TForm1 form;
    spectrum::TerminationSignals::closeWindowOn(form);
    form.FormCreate();
    form.show();
    return app.exec();
}
