#include "window/SpectrumWindow.h"

#include "plot/WaterfallHistory.h"
#include "window/AutoScrollBars.h"
#include "window/SeparatePlot.h"
#include "window/WindowDialogs.h"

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

#include <cstdio>

namespace window {

namespace {

// A message of a window that is going, for whoever reads the program's
// terminal (or the session's log).
void tellTerminal(const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", QCoreApplication::applicationName().toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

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

SpectrumWindow::SpectrumWindow(plot::PlotGeometry geometry, QPalette::ColorRole background)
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

SpectrumWindow::~SpectrumWindow()
{
    // A window destroyed without being closed keeps its recording all the
    // same; the program's port has gone before the window's base.
    if (recorder_) {
        if (const QString outcome = keepRecording(); !outcome.isEmpty())
            tellTerminal(outcome);
    }
}

void SpectrumWindow::showMessageBox(MessageKind kind, const QString &text)
{
    QMessageBox::Icon icon = QMessageBox::Critical;
    QString caption = QApplication::applicationName();
    switch (kind) {
    case MessageKind::Error:
        break;
    case MessageKind::Message:
        icon = QMessageBox::Information;
        caption.clear();
        break;
    case MessageKind::Warning:
        icon = QMessageBox::Warning;
        break;
    }
    if (closed_) {
        // Said on the terminal whoever closed the window; a signal's close
        // (a shutdown) never waits for a box nobody may be there to read.
        tellTerminal(text);
        if (!closedByUser_)
            return;
    }
    if (closed_ || !isVisible()) {
        // No capture runs before the window shows, none once it closes: the
        // box waits for its OK, and the window stays until it is read.
        QMessageBox box(icon, caption, text, QMessageBox::Ok, this);
        box.exec();
        return;
    }
    windowdialogs::showMessage(this, icon, caption, text);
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
        awaitedPort_ = capturePort().portName();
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
    // A capture that the recording's end cut short brings nothing new: the
    // plot keeps the last whole frame.
    if (player_ && player_->endReached() && !capture().holdsWholeTrace())
        return;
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

} // namespace window
