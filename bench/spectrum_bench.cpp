// Time spent beside the serial line per capture: scanning one received block,
// and a plot with the window's repaint of what changed, for a typical and the
// costliest trace, each beside a bare QImage raster of the same area (cleared
// whole, the same lines drawn with a one-pixel pen) and its repaint. Run with
// QT_QPA_PLATFORM=offscreen. One figure per line, in microseconds:
// name value [reference ratio].
//
// The waterfall at its largest, 1 000 captures 1920 pixels across: a capture's
// row added and the waterfall's window repainted, beside the same bare raster.
// Captures come 94 ms apart by their own clock, as at the line's rate, and the
// window shows fresh lines at most every 250 ms of it, so the figure per
// capture takes one showing in three; what one showing costs stands beside
// it (captures a second apart, each shown). Then the memory of its history
// and image beside the 10 MB it may take.
//
// A capture with every survey tool on: the maximum, the minimum and the mean
// of 32 taken in and laid over the plot, the plot repainted, and the
// waterfall's row added and its window at its largest repainted, beside the
// same bare raster.
#include "capture/FrameCapture.h"
#include "plot/SpectrumPlot.h"
#include "plot/WaterfallHistory.h"
#include "window/PlotTraces.h"
#include "window/WaterfallWindow.h"

#include <QAction>
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// Captures at the line's rate come 94 ms apart.
constexpr qint64 CaptureMs = 94;

template <typename Work>
double microsecondsPerRun(int runs, Work &&work)
{
    const auto start = Clock::now();
    for (int run = 0; run < runs; ++run)
        work();
    const std::chrono::duration<double, std::micro> spent = Clock::now() - start;
    return spent.count() / runs;
}

seriallink::RxBlock streamBlock()
{
    seriallink::RxBlock block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = std::uint8_t(0x20 + (i * 37) % 0xC0);
    return block;
}

seriallink::RxBlock blockWithFrameHead()
{
    seriallink::RxBlock block = streamBlock();
    block[97] = 0x81;
    block[98] = 0xF1;
    for (int k = 0; k < capture::SyncMarkerLength; ++k)
        block[std::size_t(100 + k)] = std::uint8_t(capture::SyncMarkerFirstByte + k);
    return block;
}

// A noise floor a few units high with some carriers standing out of it.
capture::SampleArray spectrumLikeSamples()
{
    capture::SampleArray samples{};
    std::uint32_t seed = 1;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        double level = 6 + double(seed >> 29);
        for (double carrier : {60.0, 170.0, 333.0, 420.0})
            level += 90 * std::exp(-(double(i) - carrier) * (double(i) - carrier) / 18);
        samples[i] = std::uint8_t(std::lround(std::min(level, 127.0)));
    }
    return samples;
}

// Every sample at the other extreme from its neighbour: the costliest trace.
capture::SampleArray extremeSamples()
{
    capture::SampleArray samples{};
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = i % 2 ? 0x7F : 0x80;
    return samples;
}

// A window that shows a plot layer, as the programs' windows do.
class LayerWindow : public QWidget {
public:
    explicit LayerWindow(const plot::SpectrumPlot &plot)
        : plot_(plot)
    {
        resize(1059, 554);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        plot_.paint(painter, event->region());
    }

private:
    const plot::SpectrumPlot &plot_;
};

// The reference: a plain image of the plot's area, drawn the plain way.
class BareRasterWindow : public QWidget {
public:
    BareRasterWindow(plot::PlotGeometry geometry, QRect area)
        : geometry_(geometry)
        , area_(area)
        , image_(area.size(), QImage::Format_ARGB32_Premultiplied)
    {
        resize(1059, 554);
    }

    void plotAndRepaint(const capture::SampleArray &samples)
    {
        image_.fill(Qt::transparent);
        {
            QPainter painter(&image_);
            painter.translate(-area_.topLeft());
            painter.setPen(QPen(QColor(128, 128, 128), 1));
            for (int i = 0; i < plot::PlotGeometry::HorizontalLineCount; ++i)
                painter.drawLine(geometry_.horizontalLine(i));
            for (int j = 0; j < plot::PlotGeometry::VerticalLineCount; ++j)
                painter.drawLine(geometry_.verticalLine(j));
            painter.setPen(QPen(QColor(0, 128, 0), 1));
            for (int k = 1; k <= plot::PlotGeometry::TraceSampleCount; ++k)
                painter.drawLine(geometry_.tracePoint(k - 1, samples), geometry_.tracePoint(k, samples));
        }
        repaint(area_);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(area_.topLeft(), image_);
    }

private:
    plot::PlotGeometry geometry_;
    QRect area_;
    QImage image_;
};

void figure(const char *name, double value, double reference)
{
    std::printf("%s %.1f reference %.1f ratio %.3f\n", name, value, reference, value / reference);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int sink = 0;
    const capture::FrameCapture::FirstMarkerHandler onFirstMarker = [&sink](std::uint8_t j, std::uint8_t b) {
        sink += j + b;
    };

    // Waiting for the marker: a block without one.
    const seriallink::RxBlock plainBlock = streamBlock();
    capture::FrameCapture waiting;
    const double scanWaitingUs = microsecondsPerRun(200000, [&] {
        waiting.begin();
        waiting.scanBlock(plainBlock, onFirstMarker);
    });

    // Finding the marker and storing the bytes behind it.
    const seriallink::RxBlock headBlock = blockWithFrameHead();
    capture::FrameCapture syncing;
    const double scanSyncingUs = microsecondsPerRun(200000, [&] {
        syncing.begin();
        syncing.scanBlock(headBlock, onFirstMarker);
    });

    // The console's geometry in a window of its size.
    const plot::PlotGeometry geometry(320, 350);
    plot::SpectrumPlot plot(geometry);
    LayerWindow window(plot);
    BareRasterWindow bare(geometry, plot.area());
    window.show();
    bare.show();
    QCoreApplication::processEvents();

    const capture::SampleArray typical = spectrumLikeSamples();
    const capture::SampleArray extremes = extremeSamples();
    const auto plotAndRepaint = [&](const capture::SampleArray &samples) { window.repaint(plot.plot(samples)); };
    // Alternate with a flat trace, so that each plot changes what is shown.
    const capture::SampleArray flat{};
    const auto perPlot = [](int runs, auto &&work) { return microsecondsPerRun(runs, work) / 2; };
    const double plotTypicalUs = perPlot(500, [&] {
        plotAndRepaint(typical);
        plotAndRepaint(flat);
    });
    const double bareTypicalUs = perPlot(500, [&] {
        bare.plotAndRepaint(typical);
        bare.plotAndRepaint(flat);
    });
    const double plotWorstUs = perPlot(200, [&] {
        plotAndRepaint(extremes);
        plotAndRepaint(flat);
    });
    const double bareWorstUs = perPlot(200, [&] {
        bare.plotAndRepaint(extremes);
        bare.plotAndRepaint(flat);
    });

    // The captures' clock.
    qint64 captureClockMs = 0;
    const auto nextCaptureMs = [&captureClockMs](qint64 stepMs = CaptureMs) { return captureClockMs += stepMs; };
    plot::WaterfallHistory history;
    for (int n = 0; n < plot::WaterfallHistory::DefaultCapacity; ++n)
        history.add(n % 2 ? typical : flat, nextCaptureMs());
    window::WaterfallWindow waterfall(history);
    using Margins = window::WaterfallWindow;
    waterfall.resize(Margins::LeftMargin + 1920 + Margins::RightMargin,
                     Margins::TopMargin + plot::WaterfallHistory::DefaultCapacity + Margins::BottomMargin);
    waterfall.show();
    QCoreApplication::processEvents();
    int waterfallRow = 0;
    const double waterfallUs = microsecondsPerRun(300, [&] {
        ++waterfallRow;
        history.add(waterfallRow % 2 ? typical : extremes, nextCaptureMs());
        waterfall.historyChanged();
        QCoreApplication::processEvents(); // its repaint
    });
    // Every capture shown: a second apart.
    const double waterfallShowUs = microsecondsPerRun(100, [&] {
        ++waterfallRow;
        history.add(waterfallRow % 2 ? typical : extremes, nextCaptureMs(1000));
        waterfall.historyChanged();
        QCoreApplication::processEvents();
    });

    // Every survey tool on, as the windows lay the traces over the plot.
    window::PlotTraces traces;
    traces.maximumAction()->trigger();
    traces.minimumAction()->trigger();
    traces.meanAction(3)->trigger(); // 32 captures
    const QFont legendFont = waterfall.font();
    const auto surveyCapture = [&](const capture::SampleArray &samples) {
        traces.addCapture(samples);
        plot.setOverlays(traces.overlays(legendFont));
        window.repaint(plot.plot(samples));
        history.add(samples, nextCaptureMs());
        waterfall.historyChanged();
        QCoreApplication::processEvents(); // the waterfall's repaint
    };
    // Held traces start afresh for each kind of trace: the worst trace's
    // extremes would otherwise stay held in the typical runs.
    traces.resetAction()->trigger();
    const double surveyTypicalUs = perPlot(300, [&] {
        surveyCapture(typical);
        surveyCapture(flat);
    });
    traces.resetAction()->trigger();
    const double surveyWorstUs = perPlot(200, [&] {
        surveyCapture(extremes);
        surveyCapture(flat);
    });
    // The same traces over the plot, the waterfall's window closed.
    waterfall.hide();
    traces.resetAction()->trigger();
    const double overlaysTypicalUs = perPlot(300, [&] {
        surveyCapture(typical);
        surveyCapture(flat);
    });
    plot.setOverlays({});

    const double waterfallBytes = double(history.bytesHeld() + waterfall.image().bytesHeld());
    constexpr double WaterfallLimitBytes = 10e6;

    std::printf("scan_block_us %.3f\n", scanWaitingUs);
    std::printf("scan_block_synced_us %.3f\n", scanSyncingUs);
    figure("plot_repaint_typical_us", plotTypicalUs, bareTypicalUs);
    figure("plot_repaint_worst_us", plotWorstUs, bareWorstUs);
    std::printf("plot_repaint_worst_to_1ms %.3f\n", plotWorstUs / 1000);
    figure("waterfall_row_repaint_us", waterfallUs, bareTypicalUs);
    figure("waterfall_one_showing_us", waterfallShowUs, bareTypicalUs);
    // What a capture costs with the waterfall's window open beside the plot.
    figure("plot_and_waterfall_us", plotTypicalUs + waterfallUs, bareTypicalUs);
    figure("plot_overlays_repaint_typical_us", overlaysTypicalUs, bareTypicalUs);
    figure("survey_capture_typical_us", surveyTypicalUs, bareTypicalUs);
    figure("survey_capture_worst_us", surveyWorstUs, bareWorstUs);
    std::printf("waterfall_1000x%d_memory_mb %.2f limit %.1f ratio %.3f\n", waterfall.image().size().width(),
                waterfallBytes / 1e6, WaterfallLimitBytes / 1e6, waterfallBytes / WaterfallLimitBytes);
    return sink == -1 ? 1 : 0;
}
