/*
 * Watches the labels whose buddy is a button and passes a left click on the caption on to that
 * button. The labels are collected once, at construction, but the buddy is looked up again at each
 * release.
 */
#include "window/CaptionClicksBuddy.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>

namespace window {

namespace {

QAbstractButton *buttonOf(const QLabel *caption)
{
    return qobject_cast<QAbstractButton *>(caption->buddy());
}

} // namespace

CaptionClicksBuddy::CaptionClicksBuddy(QWidget *window)
    : QObject(window)
{
    for (QLabel *caption : window->findChildren<QLabel *>())
        if (buttonOf(caption))
            caption->installEventFilter(this);
}

bool CaptionClicksBuddy::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    // The cast holds because the filter is installed on labels only.
    auto *caption = static_cast<QLabel *>(watched);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    QAbstractButton *button = buttonOf(caption);
    // A press that moved off the caption before its release is no click.
    if (!button || mouse->button() != Qt::LeftButton || !caption->rect().contains(mouse->position().toPoint()))
        return false;
    // click() would also work on a hidden button, so visibility is checked here.
    if (button->isEnabled() && button->isVisible()) {
        button->setFocus(Qt::MouseFocusReason);
        button->click();
    }
    return false;
}

} // namespace window
