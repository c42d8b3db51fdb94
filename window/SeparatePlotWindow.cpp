/*
 * Draws another plot's samples and overlays at this window's own size and shows a readout under
 * the mouse. The events that change the picture set stale_ and leave the drawing to paintEvent(),
 * whose call of redraw() rebuilds the image once however many changes came before. The readout is
 * painted over the finished image, so moving the mouse costs no new drawing of the plot. The
 * source is held by reference and must outlive the window.
 */
#include "window/SeparatePlotWindow.h"

#include "plot/PlotReadout.h"
#include "plot/SpectrumPlot.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace window {

SeparatePlotWindow::SeparatePlotWindow(const plot::SpectrumPlot &source, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , source_(source)
    , plot_(source.geometry())
{
    setWindowTitle(QStringLiteral("Спектр"));
    // Without tracking, move events come only while a button is held.
    setMouseTracking(true);
    setMinimumSize(plot::ScaledPlot::LeftMargin + plot::ScaledPlot::RightMargin + 200,
                   plot::ScaledPlot::TopMargin + plot::ScaledPlot::BottomMargin + 100);
    // At first the design's own size: a larger window draws a larger plot.
    resize(plot_.designSize());
}

void SeparatePlotWindow::plotChanged()
{
    stale_ = true;
    // A hidden window catches up when shown again.
    if (isVisible())
        update();
}

void SeparatePlotWindow::redraw()
{
    // The pixel ratio can change without a resize, when the window goes to a screen of another
    // scale.
    if (plot_.size() != size() || plot_.devicePixelRatio() != devicePixelRatioF()) {
        plot_.setSize(size(), devicePixelRatioF());
        stale_ = true;
    }
    if (!stale_)
        return;
    stale_ = false;
    plot_.draw(source_.hasPlot() ? &source_.samples() : nullptr, source_.overlays());
}

void SeparatePlotWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        plot_.setLook(font(), palette().color(QPalette::WindowText), palette().color(QPalette::Window));
        stale_ = true;
        update();
    }
    QWidget::changeEvent(event);
}

void SeparatePlotWindow::resizeEvent(QResizeEvent *event)
{
    stale_ = true;
    QWidget::resizeEvent(event);
}

void SeparatePlotWindow::showEvent(QShowEvent *event)
{
    plot_.setLook(font(), palette().color(QPalette::WindowText), palette().color(QPalette::Window));
    stale_ = true;
    QWidget::showEvent(event);
}

void SeparatePlotWindow::paintEvent(QPaintEvent *)
{
    redraw();
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), plot_.image());
    // The lines are read from the source at each paint, so a new capture changes the numbers under
    // a mouse at rest.
    if (readoutSample_ != 0)
        plot::PlotReadout::paintAt(painter, plot_.gridRect(), int(std::lround(plot_.xOfPoint(readoutSample_))),
                                   readoutPoint_, readoutLines(), font());
}

QStringList SeparatePlotWindow::readoutLines() const
{
    if (readoutSample_ == 0)
        return {};
    return plot::PlotReadout::lines(readoutSample_, source_.samples(), source_.overlays().all(),
                                    source_.geometry().levelScale());
}

void SeparatePlotWindow::moveReadout(QPoint point)
{
    // The readout belongs to the grid, as in the main window.
    const int sample = source_.hasPlot() && plot_.gridRect().contains(point) ? plot_.sampleAt(point.x()) : 0;
    // Within one sample a moved point still repaints, since the readout is placed by it; off the
    // grid, where the sample is 0, movement changes nothing.
    if (sample == readoutSample_ && (sample == 0 || point == readoutPoint_))
        return;
    readoutSample_ = sample;
    readoutPoint_ = point;
    update();
}

void SeparatePlotWindow::mouseMoveEvent(QMouseEvent *event)
{
    moveReadout(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void SeparatePlotWindow::leaveEvent(QEvent *event)
{
    // A point outside the window gives sample 0 and takes the readout away.
    moveReadout(QPoint(-1, -1));
    QWidget::leaveEvent(event);
}

} // namespace window
