#pragma once

#include "window/SpectrumWindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

// Opens `widget`'s context menu as a right click at `point` does, hands it to
// `look` while it is open, and closes it. The menu pops up without holding
// the click: it is open once the click has been handled.
inline void withContextMenu(QWidget &widget, QPoint point, const std::function<void(QMenu &)> &look)
{
    QContextMenuEvent click(QContextMenuEvent::Mouse, point, widget.mapToGlobal(point));
    QCoreApplication::sendEvent(&widget, &click);
    const QPointer<QMenu> menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return;
    look(*menu);
    if (menu)
        menu->close();
}

// The same for a window's plot menu, a right click on the plot.
inline void withPlotMenu(window::SpectrumWindow &form, const std::function<void(QMenu &)> &look)
{
    withContextMenu(form, form.plot().area().center(), look);
}

// The menu's enabled entry `caption`, or null.
inline QAction *enabledEntry(QMenu &menu, const QString &caption)
{
    for (QAction *action : menu.actions())
        if (action->text() == caption && action->isEnabled())
            return action;
    return nullptr;
}

// The entries an open menu shows, separators left out.
inline QStringList shownEntries(QMenu &menu)
{
    QStringList names;
    for (QAction *action : menu.actions())
        if (!action->isSeparator())
            names << QString(action->text()).remove(QLatin1Char('&'));
    return names;
}

// What assistive technology reads of an open menu: the name of each entry
// QAccessible hands out for it, separators left out.
inline QStringList spokenEntries(QMenu &menu)
{
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&menu);
    if (!list)
        return {QStringLiteral("(no accessible menu)")};
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *entry = list->child(i);
        if (!entry || !entry->isValid())
            names << QStringLiteral("(dead entry)");
        else if (entry->role() != QAccessible::Separator)
            names << entry->text(QAccessible::Name);
    }
    return names;
}
