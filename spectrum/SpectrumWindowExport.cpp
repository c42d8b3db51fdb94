// The plot's export: a menu on the plot area and two shortcuts, outside the
// window's designed controls.
#include "spectrum/SpectrumWindow.h"

#include "spectrum/AutoScrollBars.h"
#include "spectrum/PlotExport.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QSaveFile>

namespace spectrum {

void SpectrumWindow::createPlotExport()
{
    savePlotAction_ = new QAction(QStringLiteral("Сохранить график как PNG…"), this);
    savePlotAction_->setShortcut(QKeySequence::Save);
    copyPlotAction_ = new QAction(QStringLiteral("Копировать график"), this);
    copyPlotAction_->setShortcut(QKeySequence::Copy);
    savePlotSamplesAction_ = new QAction(QStringLiteral("Сохранить отсчеты как CSV…"), this);
    for (QAction *action : {savePlotAction_, copyPlotAction_, savePlotSamplesAction_}) {
        // A focused text field keeps Ctrl+C for its own text.
        action->setShortcutContext(Qt::WindowShortcut);
        // A shortcut fires only for an action that belongs to a widget; adding the actions to the
        // window makes the keys work without the menu ever being opened.
        addAction(action);
    }
    connect(savePlotAction_, &QAction::triggered, this, &SpectrumWindow::savePlotImage);
    connect(copyPlotAction_, &QAction::triggered, this, &SpectrumWindow::copyPlotImage);
    connect(savePlotSamplesAction_, &QAction::triggered, this, &SpectrumWindow::savePlotSamples);
}

void SpectrumWindow::contextMenuEvent(QContextMenuEvent *event)
{
    // The event's position is relative to the visible window, the plot's area to the scrolled
    // contents: with an offset of (0, 40), a click at y 100 is tested as y 140.
    const QPoint offset = scrollBars_ ? scrollBars_->offset() : QPoint();
    if (!plot_.area().contains(event->pos() + offset)) {
        QWidget::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    for (QAction *action : {savePlotAction_, copyPlotAction_, savePlotSamplesAction_}) {
        action->setEnabled(plot_.hasPlot());
        menu.addAction(action);
    }
    // Blocks until the menu closes; the actions belong to the window and outlive this local menu.
    menu.exec(event->globalPos());
}

bool SpectrumWindow::writeExport(const QString &fileName, const QByteArray &contents)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // open or a short write leaves an existing file as it was.
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.commit())
        return true;
    // The two-argument arg() fills both places in one pass, so a file name containing "%2" is not
    // expanded again.
    showError(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
    return false;
}

void SpectrumWindow::savePlotImage()
{
    // The shortcut can get here before the first plot without passing through the menu, which is
    // where the actions are disabled.
    if (!plot_.hasPlot())
        return;
    const QString fileName = QFileDialog::getSaveFileName(this, savePlotAction_->text(), QStringLiteral("spectrum.png"),
                                                          QStringLiteral("PNG (*.png)"));
    if (fileName.isEmpty())
        return;
    // The PNG is encoded in memory first, so that it reaches the disk through writeExport() just
    // like the CSV.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    plotImage(plot_, palette().color(QPalette::Window)).save(&buffer, "PNG");
    writeExport(fileName, png);
}

void SpectrumWindow::copyPlotImage()
{
    if (plot_.hasPlot())
        QGuiApplication::clipboard()->setImage(plotImage(plot_, palette().color(QPalette::Window)));
}

void SpectrumWindow::savePlotSamples()
{
    if (!plot_.hasPlot())
        return;
    const QString fileName = QFileDialog::getSaveFileName(
        this, savePlotSamplesAction_->text(), QStringLiteral("spectrum.csv"), QStringLiteral("CSV (*.csv)"));
    // An empty name means the dialog was cancelled. The CSV is built after the dialog closes, from
    // the samples plot_ holds by then.
    if (!fileName.isEmpty())
        writeExport(fileName, plotCsv(plot_));
}

} // namespace spectrum
