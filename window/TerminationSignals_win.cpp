// Windows ends a window program through its window: a close asked by the
// task bar or by taskkill (WM_CLOSE), and the end of the user's session,
// reach the window's close handler through Qt, which then ends the program.
// There are no signals to turn into a close.
#include "window/TerminationSignals.h"

namespace window {

void TerminationSignals::closeWindowOn(QWidget &window)
{
    Q_UNUSED(window);
}

} // namespace window
