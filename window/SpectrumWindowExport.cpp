// The plot's export: a menu on the plot area and two shortcuts, outside the
// window's designed controls.
#include "window/SpectrumWindow.h"

#include "outputfile/OutputFile.h"
#include "plot/PlotExport.h"
#include "window/AutoScrollBars.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMenu>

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
        addAction(action);
    }
    connect(savePlotAction_, &QAction::triggered, this, &SpectrumWindow::savePlotImage);
    connect(copyPlotAction_, &QAction::triggered, this, &SpectrumWindow::copyPlotImage);
    connect(savePlotSamplesAction_, &QAction::triggered, this, &SpectrumWindow::savePlotSamples);
}

QString SpectrumWindow::chooseSaveFile(const QString &caption, const QString &suggested, const QString &filter)
{
    return QFileDialog::getSaveFileName(this, caption, suggested, filter);
}

void SpectrumWindow::contextMenuEvent(QContextMenuEvent *event)
{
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
    addRecordingEntries(menu);
    menu.exec(event->globalPos());
}

// The file is replaced only when whole; on any failure the old one stays and
// the error box names the file and the system's reason.
bool SpectrumWindow::writeExport(const QString &fileName, const QByteArray &contents)
{
    QString error;
    if (outputfile::writeWholeFile(fileName, contents, &error))
        return true;
    showMessageBox(MessageKind::Error, error);
    return false;
}

void SpectrumWindow::savePlotImage()
{
    if (!plot_.hasPlot())
        return;
    const QString fileName =
        chooseSaveFile(savePlotAction_->text(), QStringLiteral("spectrum.png"), QStringLiteral("PNG (*.png)"));
    if (fileName.isEmpty())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter encoder(&buffer, "PNG");
    if (!encoder.write(plotImage(plot_, palette().color(QPalette::Window)))) {
        showMessageBox(MessageKind::Error, QStringLiteral("%1: %2").arg(fileName, encoder.errorString()));
        return;
    }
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
    const QString fileName =
        chooseSaveFile(savePlotSamplesAction_->text(), QStringLiteral("spectrum.csv"), QStringLiteral("CSV (*.csv)"));
    if (!fileName.isEmpty())
        writeExport(fileName, plotCsv(plot_));
}

} // namespace spectrum
