#pragma once

#include "plot/SpectrumPlot.h"

#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace window {

class SeparatePlotWindow;

// "Спектр в отдельном окне…" in the plot's menu of a main window: the entry
// and the window it opens (SeparatePlotWindow), made when first opened, in
// the main window's font and colours. Closing that window only hides it;
// opened again, it shows the plot as it stands then. The main window tells
// it of every plot it draws; the designed controls are not touched.
class SeparatePlot : public QObject {
public:
    SeparatePlot(const plot::SpectrumPlot &plot, QWidget *mainWindow);

    void addMenuEntry(QMenu &menu);
    QAction *action() const { return action_; }
    // Shows the window, made at the first call.
    void show();
    // The main window's plot has drawn anew.
    void plotChanged();
    // Null until first shown.
    SeparatePlotWindow *window() const { return window_; }

private:
    const plot::SpectrumPlot &plot_;
    QWidget *mainWindow_;
    QAction *action_;
    SeparatePlotWindow *window_ = nullptr;
};

} // namespace window
