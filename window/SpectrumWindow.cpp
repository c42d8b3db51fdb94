#include "window/SpectrumWindow.h"

#include "plot/WaterfallHistory.h"
#include "window/AutoScrollBars.h"
#include "window/SeparatePlot.h"

#include "capture/RecordingPlayer.h"
#include "capture/StreamRecorder.h"

#include "seriallink/PortSelection.h"
#include "seriallink/SerialPort.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

namespace spectrum {

QFont SpectrumWindow::designFont()
{
    static const bool substituted = [] {
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
        return true;
    }();
    Q_UNUSED(substituted);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

SpectrumWindow::SpectrumWindow(PlotGeometry geometry, QPalette::ColorRole background)
    : plot_(geometry)
{
    setFont(designFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QApplication::palette().color(background));
    setPalette(palette);
    setAutoFillBackground(true);

    lineCheck_.setInterval(LineCheckIntervalMs);
    connect(&lineCheck_, &QTimer::timeout, this, &SpectrumWindow::checkLine);
    separatePlot_ = new SeparatePlot(plot_, this);
    createPlotExport();
    createPlotTraces();
    createWaterfall();
}

SpectrumWindow::~SpectrumWindow() = default;

void SpectrumWindow::showMessageBox(MessageKind kind, const QString &text)
{
    switch (kind) {
    case MessageKind::Error:
        QMessageBox::critical(this, QApplication::applicationName(), text);
        return;
    case MessageKind::Message:
        QMessageBox::information(this, QString(), text);
        return;
    case MessageKind::Warning:
        QMessageBox::warning(this, QApplication::applicationName(), text);
        return;
    }
}

void SpectrumWindow::showEvent(QShowEvent *event)
{
    // From the first show on: the start-up discovery, which may wait in a
    // message box, is not disturbed.
    if (!lineCheck_.isActive())
        lineCheck_.start();
    QWidget::showEvent(event);
}

SpectrumWindow::PortInUse::PortInUse(SpectrumWindow &window)
    : window_(window)
{
    ++window_.portUsers_;
}

SpectrumWindow::PortInUse::~PortInUse()
{
    if (--window_.portUsers_ == 0 && window_.capturePort().lineLost())
        window_.handleLostLine();
}

void SpectrumWindow::checkLine()
{
    if (capturePort().checkLine())
        handleLostLine();
}

void SpectrumWindow::handleLostLine()
{
    capture().stop();
    if (portUsers_ == 0) {
        lostPort_ = capturePort().portName();
        lostPortLooks_ = 0;
        seriallink::closeLostLine(capturePort(), *this);
        forgetReceiver();
    }
}

void SpectrumWindow::pumpEvents()
{
    QCoreApplication::processEvents();
}

void SpectrumWindow::captureEnded()
{
    if (capture().synced())
        dataFlow_.frameArrived();
    showPlot();
    addWaterfallRow();
}

void SpectrumWindow::showPlot()
{
    axisLabels_.show();
    followDevicePixelRatio();
    updatePlotTraces(true);
    const QRegion changed = plot_.plot(capture().samples());
    // The plot is on screen before Receive returns, as a window refresh
    // would put it; nothing outside the plot's area has changed.
    repaint(scrollBars_ ? changed.translated(-scrollBars_->offset()) : changed);
    if (readoutSample_ != 0)
        updateReadoutArea();
    separatePlot_->plotChanged();
}

void SpectrumWindow::followDevicePixelRatio()
{
    if (plot_.devicePixelRatio() != devicePixelRatioF())
        plot_.setDevicePixelRatio(devicePixelRatioF());
}

bool SpectrumWindow::event(QEvent *event)
{
    // Closing cannot be refused: once asked, the window is done with.
    if (event->type() == QEvent::Close)
        closed_ = true;
    return QWidget::event(event);
}

void SpectrumWindow::paintEvent(QPaintEvent *event)
{
    // The window may have moved to a screen of another scale since the
    // last plot: the layer follows before it is shown.
    followDevicePixelRatio();
    QPainter painter(this);
    // The trace lies over the axis labels.
    axisLabels_.paint(painter, event->region());
    // The plot scrolls with the controls.
    QRegion exposed = event->region();
    if (scrollBars_) {
        painter.translate(-scrollBars_->offset());
        exposed.translate(scrollBars_->offset());
    }
    plot_.paint(painter, exposed);
    paintReadout(painter);
}

} // namespace spectrum
