#pragma once

#include "window/SpectrumWindow.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <functional>

// Opens a window's plot menu as a right click on the plot does, hands it to
// `look` while it is open, and closes it. The menu pops up without holding
// the click: it is open once the click has been handled.
inline void withPlotMenu(spectrum::SpectrumWindow &form, const std::function<void(QMenu &)> &look)
{
    const QPoint onPlot = form.plot().area().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, onPlot, form.mapToGlobal(onPlot));
    QCoreApplication::sendEvent(&form, &click);
    const QPointer<QMenu> menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return;
    look(*menu);
    if (menu)
        menu->close();
}

// The menu's enabled entry `caption`, or null.
inline QAction *enabledEntry(QMenu &menu, const QString &caption)
{
    for (QAction *action : menu.actions())
        if (action->text() == caption && action->isEnabled())
            return action;
    return nullptr;
}
