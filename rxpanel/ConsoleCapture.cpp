// The console's analyzer buttons: "Старт" runs one capture, "Автозапуск"
// runs captures back to back until "Стоп" or the window's closing.
#include "rxpanel/ConsoleWindow.h"

#include "seriallink/PortListBox.h"

#include <QPushButton>

namespace rxpanel {

void TForm1::Button5Click()
{
    // Each "Старт" during a capture runs nested inside it; past a few levels
    // further clicks are ignored, so that a storm of them cannot exhaust the stack.
    if (!mayStartAnotherCapture())
        return;
    Receive();
}

void TForm1::Button3Click()
{
    Buttons_false();
    Button5->setEnabled(false);
    Button4->setEnabled(true);
    Button3->setEnabled(false);
    ComboBox2->setEnabled(false);
    captureUntilStopped();
    Buttons_true();
    Button5->setEnabled(true);
    Button4->setEnabled(false);
    Button3->setEnabled(true);
    ComboBox2->setEnabled(true);
    Button1->setEnabled(false);
    Button8->setEnabled(false);
}

void TForm1::Button4Click()
{
    capture().CaptureRunning = 0;
}

} // namespace rxpanel
