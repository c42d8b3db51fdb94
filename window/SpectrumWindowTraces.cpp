// Survey traces over the plot: held and averaged traces, a reference trace
// kept, saved and loaded as CSV, and the mouse's readout of the values.
#include "window/SpectrumWindow.h"

#include "plot/PlotReadout.h"
#include "window/AutoScrollBars.h"
#include "window/PlotTraces.h"
#include "window/SeparatePlot.h"
#include "window/WindowDialogs.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace window {

namespace {
// Far more than any trace's CSV: a larger file is not read.
constexpr qint64 MaxReferenceFileSize = 4 * 1024 * 1024;
} // namespace

void SpectrumWindow::createPlotTraces()
{
    traces_ = new PlotTraces(this);
    // The false says that no capture came: a change made through the traces' menu must not count
    // the shown samples a second time in the held and averaged traces, yet has to be drawn at
    // once.
    connect(traces_, &PlotTraces::changed, this, [this] { updatePlotTraces(false); });
    connect(traces_->rememberAction(), &QAction::triggered, this, &SpectrumWindow::rememberReference);
    connect(traces_->saveReferenceAction(), &QAction::triggered, this, &SpectrumWindow::saveReference);
    connect(traces_->loadReferenceAction(), &QAction::triggered, this, &SpectrumWindow::loadReference);
    // Without tracking Qt sends move events only while a button is held, and the readout would not
    // follow a bare pointer.
    setMouseTracking(true);
}

void SpectrumWindow::addPlotTraceEntries(QMenu &menu)
{
    traces_->addMenuEntries(menu, plot_.hasPlot());
}

// With `capture` true it takes the new samples into the traces, hands the overlays to the plot and
// returns without asking for a repaint. With false it also redraws the plot here, together with
// the readout and the separate plot.
void SpectrumWindow::updatePlotTraces(bool capture)
{
    // A capture that brought no whole frame changes no held trace.
    if (capture && this->capture().holdsWholeTrace())
        traces_->addCapture(this->capture().samples());
    // Set before the early return, so that the plot has the current overlays in both cases, even
    // while there is no plot to redraw.
    plot_.setOverlays(traces_->overlays(designFont()));
    if (capture || !plot_.hasPlot())
        return;
    followDevicePixelRatio();
    const QRegion changed = plot_.refresh();
    // The changed region is in the plot's coordinates, while update() takes the widget's, so the
    // scroll offset is subtracted.
    update(scrollBars_ ? changed.translated(-scrollBars_->offset()) : changed);
    // The readout lists the overlays' values too, so its area is repainted even where the plot's
    // own changed region does not cover it.
    updateReadoutArea();
    separatePlot_->plotChanged();
}

void SpectrumWindow::rememberReference()
{
    if (plot_.hasPlot())
        traces_->setReference(plot_.samples());
}

void SpectrumWindow::saveReference()
{
    if (!traces_->reference())
        return;
    chooseSaveFile(traces_->saveReferenceAction()->text(), QStringLiteral("reference.csv"),
                   QStringLiteral("CSV (*.csv)"), [this](const QString &fileName) {
                       // The reference may have been taken away while the dialog was open.
                       if (!fileName.isEmpty() && traces_->reference())
                           writeExport(fileName, capture::traceCsv(*traces_->reference()));
                   });
}

void SpectrumWindow::chooseOpenFile(const QString &caption, const QString &folder, const QString &filter,
                                    DialogAnswer chosen)
{
    windowdialogs::chooseOpenFile(this, caption, folder, filter, std::move(chosen));
}

void SpectrumWindow::loadReference()
{
    chooseOpenFile(traces_->loadReferenceAction()->text(), QString(), QStringLiteral("CSV (*.csv)"),
                   [this](const QString &fileName) { loadReferenceFrom(fileName); });
}

void SpectrumWindow::loadReferenceFrom(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    // Stays empty on each failure below, whether a folder, too large a file, one that does not
    // open or text that does not parse. All of them end in the one message, and the reference held
    // before is kept.
    std::optional<capture::SampleArray> reference;
    // The checks run left to right: the size is compared before the file is opened, so readAll()
    // is not reached for a file found larger than 4 MiB.
    if (QFileInfo(fileName).isFile() && file.size() <= MaxReferenceFileSize && file.open(QIODevice::ReadOnly))
        reference = capture::readTraceCsv(file.readAll());
    if (!reference) {
        showMessageBox(MessageKind::Error,
                       QStringLiteral("%1: не удалось прочитать эталон. Нужен файл CSV со столбцами index и level "
                                      "(или value, или byte) для отсчетов с 1 по 510.")
                           .arg(fileName));
        return;
    }
    traces_->setReference(*reference, QFileInfo(fileName).fileName());
}

// Columns follow the order of the plot's overlays, and are as many; with no overlay the result is
// empty.
std::vector<capture::TraceColumn> SpectrumWindow::plotTraceColumns() const
{
    std::vector<capture::TraceColumn> columns;
    for (const plot::OverlayTrace &trace : plot_.overlays().all())
        columns.push_back({trace.column, trace.values, trace.decimals});
    return columns;
}

// The lines are made anew at each call from the plot's present samples and overlays, so a pointer
// at rest reads the new values at the next paint. Sample 0 stands for "no readout".
QStringList SpectrumWindow::readoutLines() const
{
    if (readoutSample_ == 0)
        return {};
    return plot::PlotReadout::lines(readoutSample_, plot_.samples(), plot_.overlays().all(),
                                    plot_.geometry().levelScale());
}

void SpectrumWindow::paintReadout(QPainter &painter) const
{
    if (readoutSample_ != 0)
        plot::PlotReadout::paint(painter, plot_.geometry().gridRect(), readoutSample_, readoutPoint_, readoutLines(),
                                 font());
}

void SpectrumWindow::moveReadout(QPoint point)
{
    // The readout belongs to the grid: above it stand the window's controls.
    const int sample =
        plot_.hasPlot() && plot_.geometry().gridRect().contains(point) ? plot::PlotReadout::sampleAt(point.x()) : 0;
    // Off the grid the sample is 0 and the point does not matter, so moves there cost no repaint.
    // On the grid a move within one sample still counts, as the readout is painted at the point.
    if (sample == readoutSample_ && (sample == 0 || point == readoutPoint_))
        return;
    // Called on both sides of the change, since updateReadoutArea() does nothing for sample 0:
    // this call erases a readout that is going away, the one below draws one that has just
    // appeared.
    updateReadoutArea();
    readoutSample_ = sample;
    readoutPoint_ = point;
    updateReadoutArea();
}

void SpectrumWindow::updateReadoutArea()
{
    if (readoutSample_ == 0)
        return;
    // One pixel more on each side than the grid, in the plot's coordinates until the offset is
    // taken off.
    const QRect area = plot_.geometry().gridRect().adjusted(-1, -1, 1, 1);
    update(scrollBars_ ? area.translated(-scrollBars_->offset()) : area);
}

void SpectrumWindow::mouseMoveEvent(QMouseEvent *event)
{
    // The reverse of the shift used for update(): scrolled down by 40, a pointer at y = 100 in the
    // widget is at y = 140 in the plot.
    const QPoint offset = scrollBars_ ? scrollBars_->offset() : QPoint();
    moveReadout(event->position().toPoint() + offset);
    QWidget::mouseMoveEvent(event);
}

void SpectrumWindow::leaveEvent(QEvent *event)
{
    // A point outside the grid, which gives sample 0 and so takes the readout away when the
    // pointer leaves.
    moveReadout(QPoint(-1, -1));
    QWidget::leaveEvent(event);
}

} // namespace window
