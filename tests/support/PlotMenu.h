#pragma once

#include "window/SpectrumWindow.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QString>
#include <QTimer>

#include <functional>

// Opens a window's plot menu as a right click on the plot does, hands it to
// `look` while it is open, and closes it.
inline void withPlotMenu(spectrum::SpectrumWindow &form, const std::function<void(QMenu &)> &look)
{
    QTimer::singleShot(0, &form, [look] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            look(*menu);
            menu->close();
        }
    });
    const QPoint onPlot = form.plot().area().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, onPlot, form.mapToGlobal(onPlot));
    QCoreApplication::sendEvent(&form, &click);
}

// The menu's enabled entry `caption`, or null.
inline QAction *enabledEntry(QMenu &menu, const QString &caption)
{
    for (QAction *action : menu.actions())
        if (action->text() == caption && action->isEnabled())
            return action;
    return nullptr;
}
