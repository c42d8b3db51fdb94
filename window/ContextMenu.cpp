#include "window/ContextMenu.h"

#include <QMenu>

namespace window {

ContextMenu::ContextMenu(QWidget *owner)
    : QObject(owner)
    , menu_(new QMenu(owner))
{}

void ContextMenu::open(const std::function<void(QMenu &)> &fill, QPoint globalPos)
{
    if (menu_->isVisible())
        return;
    // What the last opening made goes, later: the entry chosen then may
    // still be running.
    for (QAction *action : menu_->actions()) {
        menu_->removeAction(action);
        if (action->parent() == menu_)
            action->deleteLater();
    }
    for (QMenu *submenu : menu_->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        submenu->deleteLater();
    fill(*menu_);
    menu_->popup(globalPos);
}

} // namespace window
