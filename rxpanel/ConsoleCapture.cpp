// The console's analyzer buttons: "Старт" runs one capture, "Автозапуск"
// runs captures back to back until "Стоп" or the window's closing.
#include "rxpanel/ConsoleWindow.h"

#include "ui_ConsoleWindow.h"

#include "window/CaptureControlGuard.h"

namespace rxpanel {

void ConsoleWindow::Button5Click()
{
    // Each "Старт" during a capture runs nested inside it; past a few levels
    // further clicks are ignored, so that a storm of them cannot exhaust the stack.
    if (!mayStartAnotherCapture())
        return;
    Receive();
}

void ConsoleWindow::Button3Click()
{
    {
        // "Стоп" comes on before "Автозапуск" goes off, so that the keyboard
        // focus moves on to it; once stopped, it goes back to "Автозапуск".
        const window::CaptureControlGuard capturing(
            {{ui_->Button4, true}, {ui_->Button5, false}, {ui_->Button3, false}, {ui_->ComboBox2, false}},
            ui_->Button3);
        Buttons_false();
        captureUntilStopped();
        // The command buttons come back first, the capture's controls then.
        Buttons_true();
    }
    enableCommand(ui_->Button1, false);
    enableCommand(ui_->Button8, false);
}

void ConsoleWindow::Button4Click()
{
    capture().stop();
}

} // namespace rxpanel
