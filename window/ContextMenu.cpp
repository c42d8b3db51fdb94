#include "window/ContextMenu.h"

#include <QMenu>
#include <QPointer>

namespace spectrum {

ContextMenu::ContextMenu(QWidget *owner)
    : QObject(owner)
    , menu_(new QMenu(owner))
{}

void ContextMenu::open(const std::function<void(QMenu &)> &fill, QPoint globalPos)
{
    if (open_)
        return;
    open_ = true;
    // The actions the menu owns go with clear(); a submenu owns its own.
    menu_->clear();
    qDeleteAll(menu_->findChildren<QMenu *>(Qt::FindDirectChildrenOnly));
    fill(*menu_);
    const QPointer<ContextMenu> self(this);
    menu_->exec(globalPos);
    if (self)
        open_ = false;
}

} // namespace spectrum
