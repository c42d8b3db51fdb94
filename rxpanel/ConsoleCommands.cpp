// The console's command buttons: each hands its command to the console
// session, which runs the exchange and tells the window what to show.
#include "rxpanel/ConsoleWindow.h"

namespace rxpanel {

void TForm1::Button12Click()
{
    if (!selectPort())
        return;
    session_.connect();
}

void TForm1::Button1Click()
{
    session_.writeSettings();
}

void TForm1::Button9Click()
{
    session_.readAdc();
}

void TForm1::Button14Click()
{
    session_.testClosedJumpers();
}

void TForm1::Button15Click()
{
    session_.testOpenJumpers();
}

void TForm1::Button2Click()
{
    session_.testHardware();
}

void TForm1::Button8Click()
{
    session_.enterAnalyzerMode();
}

} // namespace rxpanel
