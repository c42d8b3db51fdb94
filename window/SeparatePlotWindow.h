#pragma once

#include "plot/ScaledPlot.h"
#include "plot/SpectrumPlot.h"

#include <QPoint>
#include <QStringList>
#include <QWidget>

namespace window {

// "Спектр": the plot of a main window in a window of its own, which can be
// resized and maximised, the plot drawn to its size (ScaledPlot): the same
// grid, axis texts, traces and legend, and the mouse's readout in the
// numbers of the main window's axis. The window only reads that plot: it
// follows it while shown and catches up when shown again.
class SeparatePlotWindow : public QWidget {
    Q_OBJECT

public:
    explicit SeparatePlotWindow(const plot::SpectrumPlot &source, QWidget *parent = nullptr);

    // The main window's plot has drawn anew: a capture, or other traces.
    void plotChanged();

    const plot::ScaledPlot &plot() const { return plot_; }
    // The readout's lines now; empty while the mouse is not over the grid.
    QStringList readoutLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // Draws the source's plot at the window's size and scale, if needed.
    void redraw();
    void moveReadout(QPoint point);

    const plot::SpectrumPlot &source_;
    plot::ScaledPlot plot_;
    bool stale_ = true; // the drawing lags behind the source or the size
    int readoutSample_ = 0; // 0: no readout
    QPoint readoutPoint_;
};

} // namespace window
