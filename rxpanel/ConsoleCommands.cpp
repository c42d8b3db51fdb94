// The console's command buttons: each hands its command to the console
// session, which runs the exchange and tells the window what to show.
#include "rxpanel/ConsoleWindow.h"

namespace rxpanel {

void ConsoleWindow::Button12Click()
{
    if (!selectPort())
        return;
    session_.connect();
}

void ConsoleWindow::Button1Click()
{
    session_.writeSettings();
}

void ConsoleWindow::Button9Click()
{
    session_.readAdc();
}

void ConsoleWindow::Button14Click()
{
    session_.testClosedJumpers();
}

void ConsoleWindow::Button15Click()
{
    session_.testOpenJumpers();
}

void ConsoleWindow::Button2Click()
{
    session_.testHardware();
}

void ConsoleWindow::Button8Click()
{
    session_.enterAnalyzerMode();
}

} // namespace rxpanel
