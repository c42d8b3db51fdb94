#include "rxpanel/ConsoleWindow.h"

#include "spectrum/DesignStyle.h"
#include "spectrum/TerminationSignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    spectrum::applyDesignStyle();
    rxpanel::TForm1 form;
    spectrum::TerminationSignals::closeWindowOn(form);
    form.FormCreate();
    form.show();
    return app.exec();
}
