// The waterfall of a main window: every completed capture becomes a row of
// its history, kept while the program runs; "Водопад…" in the plot's menu
// shows the history in a window of its own. Closing that window only hides
// it: opened again, it shows the rows that came meanwhile.
#include "window/SpectrumWindow.h"

#include "plot/WaterfallHistory.h"
#include "window/WaterfallWindow.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>

namespace window {

void SpectrumWindow::createWaterfall()
{
    waterfallHistory_ = std::make_unique<plot::WaterfallHistory>();
    // Not one of the window's actions: it has no shortcut.
    waterfallAction_ = new QAction(QStringLiteral("Водопад…"), this);
    connect(waterfallAction_, &QAction::triggered, this, &SpectrumWindow::showWaterfall);
}

void SpectrumWindow::addWaterfallEntry(QMenu &menu)
{
    menu.addSeparator();
    menu.addAction(waterfallAction_);
}

void SpectrumWindow::showWaterfall()
{
    if (!waterfallWindow_) {
        waterfallWindow_ = new WaterfallWindow(*waterfallHistory_, plot_.geometry().levelScale(), this);
        waterfallWindow_->setFont(font());
        waterfallWindow_->setCaption([this] { return pictureCaption(); });
    }
    waterfallWindow_->show();
    waterfallWindow_->raise();
    waterfallWindow_->activateWindow();
}

void SpectrumWindow::addWaterfallRow()
{
    // A capture that ended early (Stop, a lost line, a recording's end) has
    // no whole row.
    if (!capture().holdsWholeTrace())
        return;
    waterfallHistory_->add(capture().samples(), QDateTime::currentMSecsSinceEpoch());
    if (waterfallWindow_)
        waterfallWindow_->historyChanged();
}

} // namespace window
