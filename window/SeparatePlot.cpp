/*
 * Opens a second window on the main window's plot from a menu entry, makes it only once and passes
 * on the news of each redraw.
 */
#include "window/SeparatePlot.h"

#include "window/SeparatePlotWindow.h"

#include <QAction>
#include <QMenu>

namespace window {

SeparatePlot::SeparatePlot(const plot::SpectrumPlot &plot, QWidget *mainWindow)
    : QObject(mainWindow)
    , plot_(plot)
    , mainWindow_(mainWindow)
    // Not one of the window's actions: it has no shortcut.
    , action_(new QAction(QStringLiteral("Спектр в отдельном окне…"), this))
{
    connect(action_, &QAction::triggered, this, &SeparatePlot::show);
}

void SeparatePlot::addMenuEntry(QMenu &menu)
{
    menu.addAction(action_);
}

void SeparatePlot::show()
{
    if (!window_) {
        window_ = new SeparatePlotWindow(plot_, mainWindow_);
        // A window of its own does not inherit its parent's font or palette, so both are set here,
        // once, at creation.
        window_->setFont(mainWindow_->font());
        QPalette palette = window_->palette();
        palette.setColor(QPalette::Window, mainWindow_->palette().color(QPalette::Window));
        window_->setPalette(palette);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void SeparatePlot::plotChanged()
{
    // Before the first show there is nothing to tell: a new window starts out stale and draws the
    // plot as it then is.
    if (window_)
        window_->plotChanged();
}

} // namespace window
