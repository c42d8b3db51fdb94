/*
 * Turns Enter, pressed on a push button that was in the window at construction, into a click.
 */
#include "window/EnterClicksButton.h"

#include <QKeyEvent>
#include <QPushButton>

namespace window {

EnterClicksButton::EnterClicksButton(QWidget *window)
    : QObject(window)
{
    for (QPushButton *button : window->findChildren<QPushButton *>())
        button->installEventFilter(this);
}

bool EnterClicksButton::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // The keypad's Enter carries KeypadModifier; with Shift, Ctrl or Alt the key goes on to the
    // button.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier)
        return false;
    if (!key->isAutoRepeat())
        static_cast<QPushButton *>(watched)->click();
    // Repeats are swallowed too, without clicking.
    return true;
}

} // namespace window
