#pragma once

#include "spectrum/FrameCapture.h"
#include "spectrum/PurgeTiming.h"
#include "spectrum/SpectrumPlot.h"

#include <QElapsedTimer>
#include <QList>
#include <QWidget>

#include <functional>

#include <span>

class QLabel;

namespace seriallink {
class PortListView;
class SerialPort;
}

namespace spectrum {

class AutoScrollBars;

// One axis label of a window's plot: hidden until the first plot.
struct AxisLabelPlace {
    const char *objectName;
    const char *caption;
    int x;
    int y;
    int fixedWidth;   // 0: the label takes the size of its text
};

// The main window of either program: a window of absolutely placed controls
// in the design font, with a spectrum plot under them and the capture that
// feeds it. Each program adds its controls, its port and its indicators.
class SpectrumWindow : public QWidget {
public:
    // The capture state of the program, shared by every capture.
    FrameCapture &capture() { return capture_; }
    const SpectrumPlot &plot() const { return plot_; }
    // The window's scroll bars; null where the window has none.
    const AutoScrollBars *scrollBars() const { return scrollBars_; }

    // "MS Sans Serif" 8 pt at 96 dpi (11 pixels), drawn with Liberation Sans
    // where the original face is missing.
    static QFont designFont();

    // Shows the framework-style error box; tests replace it to see the text.
    std::function<void(const QString &)> showError;
    // Shows a modal message with an OK button (the serial link's messages).
    std::function<void(const QString &)> showMessage;
    // Shows a modal warning: a port refused for lack of permission.
    std::function<void(const QString &)> showWarning;

protected:
    SpectrumWindow(PlotGeometry geometry, QColor background);

    void createAxisLabels(std::span<const AxisLabelPlace> places);
    // Scroll bars that appear while the window is smaller than its controls;
    // called once the last control is made.
    void enableAutoScroll();

    // One capture on the program's port, then its plot.
    void Receive();
    // Captures back to back, letting events run after each, until a stop
    // or the window's closing clears CaptureRunning.
    void captureUntilStopped();
    // The user's port selection; false when the number in the port name was
    // no number (the error box is shown and the caller stops).
    bool selectPort(seriallink::SerialPort &port, seriallink::PortListView &view);
    // Names the refused devices and how to get access to them.
    void reportPermissionRefused(const QStringList &devices);

    virtual seriallink::SerialPort &capturePort() = 0;
    // Shows the status bytes of a capture's first frame.
    virtual void showStatusBytes(std::uint8_t jumperByte, std::uint8_t buttonByte) = 0;

    void paintEvent(QPaintEvent *event) override;

private:
    void showPlot();
    // Keeps the plot layer at the device pixel ratio the window paints at.
    void followDevicePixelRatio();
    // Lets events run until the timed purge of the next capture is due, or
    // until CaptureRunning is cleared.
    void waitForPurgeTime();

    FrameCapture capture_;
    PurgeTiming purgeTiming_;
    QElapsedTimer clock_;
    SpectrumPlot plot_;
    QList<QLabel *> axisLabels_;
    AutoScrollBars *scrollBars_ = nullptr;
};

} // namespace spectrum
