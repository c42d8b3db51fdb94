#pragma once

#include "plot/TraceOverlay.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QStringList>

#include <vector>

class QPainter;

namespace plot {

// What the mouse over a plot reads: the sample under it and the levels of
// the traces there, in the numbers of the plot's axis.
class PlotReadout {
public:
    // The trace point nearest to client x (sample k lies at x = 40 + 2k),
    // 1 to 510; 0 when x lies beside the grid.
    static int sampleAt(int x);
    // The client x sample k is drawn at.
    static int xOf(int sample) { return PlotGeometry::GridLeft + PlotGeometry::TraceStep * sample; }

    // The label's lines for sample k: its frequency in kHz, the live trace's
    // level and each overlay's, in the overlay's order, read on `scale`.
    static QStringList lines(int sample, const capture::SampleArray &live, const std::vector<OverlayTrace> &overlays,
                             const capture::LevelScale &scale);

    // Draws the cursor line across `area` (the plot's grid) at sample k and
    // the label next to `mouse`, inside `area`; client coordinates.
    static void paint(QPainter &painter, const QRect &area, int sample, QPoint mouse, const QStringList &lines,
                      const QFont &font);
    // The same with the cursor line at x `cursorX`, for a plot drawn to a
    // size of its own.
    static void paintAt(QPainter &painter, const QRect &area, int cursorX, QPoint mouse, const QStringList &lines,
                        const QFont &font);
};

} // namespace plot
