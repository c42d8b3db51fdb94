#pragma once

#include "capture/ContinuousCapture.h"
#include "capture/RecordingPlayer.h"
#include "capture/StreamRecorder.h"
#include "capture/TraceCsv.h"
#include "plot/SpectrumPlot.h"
#include "plot/WaterfallHistory.h"
#include "seriallink/DeviceHolderSnapshot.h"
#include "seriallink/PortArrivals.h"
#include "seriallink/PortFolderWatcher.h"
#include "seriallink/PortSelection.h"
#include "seriallink/SerialPort.h"
#include "window/AxisLabels.h"
#include "window/DataFlowNote.h"
#include "window/DialogAnswer.h"
#include "window/StreamNote.h"

#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QContextMenuEvent;
class QLabel;
class QLineEdit;
class QMenu;

namespace window {

class AutoScrollBars;
class ContextMenu;
class PlotTraces;
class PortListBox;
class SeparatePlot;
class WaterfallWindow;

// The main window of either program: a window of absolutely placed controls
// in the design font, with a spectrum plot under them and the capture that
// feeds it. Each program adds its controls, its port and its indicators (the
// first marker's status bytes, CaptureObserver::firstMarker). The captures
// run in ContinuousCapture; the window is their host: it lets events run and
// plots each capture. Port discovery and selection see the window's port list
// and status line through PortListView.
class SpectrumWindow : public QWidget, protected capture::ContinuousCapture::Host, private seriallink::PortListView {
    Q_OBJECT

public:
    ~SpectrumWindow() override;

    // A "Старт" that arrives while this many captures run nested in one
    // another is ignored: the nesting stays, its depth has a floor.
    static constexpr int MaxNestedCaptures = capture::ContinuousCapture::MaxNested;
    // How often an open port is checked for a line that went away.
    static constexpr int LineCheckIntervalMs = 500;

    // The capture state of the program, shared by every capture.
    capture::FrameCapture &capture() { return captures_.frame(); }
    const plot::SpectrumPlot &plot() const { return plot_; }
    // Captures running now, nested ones included.
    int capturesRunning() const { return captures_.running(); }
    // True while "Автозапуск" runs, between its captures too.
    bool capturingUntilStopped() const { return captures_.runningUntilStopped(); }
    // The window's scroll bars; null where the window has none.
    const AutoScrollBars *scrollBars() const { return scrollBars_; }
    // The held, averaged and reference traces over the plot, with their menu entries.
    PlotTraces &traces() { return *traces_; }
    // The lines the mouse's readout shows now; empty while it shows none.
    QStringList readoutLines() const;
    // The waterfall: the completed captures since the program started (the
    // last WaterfallHistory::DefaultCapacity), and its window once opened.
    const plot::WaterfallHistory &waterfallHistory() const { return *waterfallHistory_; }
    WaterfallWindow *waterfallWindow() const { return waterfallWindow_; }
    // "Водопад…": shows the waterfall's window.
    void showWaterfall();
    // "Спектр в отдельном окне…": the plot in a window of its own.
    SeparatePlot &separatePlot() const { return *separatePlot_; }

    // "MS Sans Serif" 8 pt at 96 dpi (11 pixels), drawn with Liberation Sans
    // where the original face is missing.
    static QFont designFont();

    enum class MessageKind {
        Error, // the framework-style error box: an input or a file that failed
        Message, // a modal message with an OK button: the serial link's messages
        Warning, // a port refused for lack of permission
    };

    // The start-up port discovery; runs before the window is shown.
    void discoverPorts();
    // The user picked or typed a port name in the port list.
    void ComboBox2Change();

    // Writes a status text, such as a port selection's outcome, to the status
    // line. The monitor's keeps its colour; the console paints its by the tone.
    virtual void showStatus(const QString &text, seriallink::StatusTone tone);

    // Recordings of the stream (the plot's menu, SpectrumWindowRecording.cpp).
    // "Записать поток…" records every byte the port delivers until
    // stopRecording(), or until the window closes, which keeps the recording
    // as stopRecording() does; "Открыть запись…" plays a recording into the
    // captures instead of the port, which it closes. A large recording is
    // scanned with the window's events let run, its progress shown and
    // "Отмена" offered; false when it cannot play or the user cancelled. An
    // index left aside gives one warning, and the recording plays without it.
    bool startRecording(const QString &path);
    // Puts the recording in place with its index; where that fails, an error
    // box says where what was recorded is now, or why it is lost.
    void stopRecording();
    bool recordingStream() const;
    bool openRecording(const QString &path);
    void closeRecording();
    // The recording that plays instead of the port; null while the port feeds the captures.
    capture::RecordingPlayer *recordingPlayer() const { return player_.get(); }
    // "Перейти к времени…": asks for a time into the recording (askPlaybackTime)
    // and plays on from the first capture that began then; a capture under
    // way ends first, and the next one starts there.
    void goToRecordingTime();

protected:
    // `background`: the colour of the desktop's palette the window is filled with.
    SpectrumWindow(plot::PlotGeometry geometry, QPalette::ColorRole background);

    // Where the window stands on the desktop: its top left corner, its client
    // size and, where designed, its outer size (frame and title bar included).
    void placeWindow(QPoint topLeft, QSize clientSize, QSize outerSize = QSize());
    // Completes the controls the window's form made: labels take the size of
    // their captions (but those marked "keepSize"), the labels marked
    // "plotAxis" stay hidden until the first plot, and the label marked
    // "dataFlowNote" shows the sign of life while captures run, the one
    // marked "streamNote" a recording under way or open for playback.
    void finishForm();
    // The port list (the design's ComboBox2) with its entries, "COM1" in its
    // edit field, and the status line the port's discovery and selection
    // report to; the user's choice of a port goes to ComboBox2Change.
    void attachPortList(PortListBox *list, const QStringList &entries, QLineEdit *statusLine,
                        seriallink::DiscoveryPlan plan);
    // The port names "COM1" to "COM<count>".
    static QStringList portNames(int count);
    // The user's port selection; false when the number in the port name was
    // no number (the error box is shown and the caller stops).
    bool selectPort();
    // A recording began to play instead of the port (`playing`), or ended:
    // what needs the receiver waits until the port is back.
    virtual void playbackChanged(bool playing) { Q_UNUSED(playing); }
    // Scroll bars that appear while the window is smaller than its controls;
    // called once the last control is made.
    void enableAutoScroll();

    // One capture on the program's port (or the recording that plays), then its plot.
    void Receive();
    bool mayStartAnotherCapture() const { return captures_.mayStartAnother(); }
    // Captures back to back, letting events run after each, until a stop
    // or the window's closing stops the capture state.
    void captureUntilStopped();

    // A handler that may use the port, for connect(): a line that goes away
    // while handlers run is closed once the outermost of them has ended, so
    // that a command keeps its own outcome and a capture ends as after Stop.
    template <typename Window>
    auto usingPort(Window *window, void (Window::*handler)())
    {
        return [this, window, handler] {
            // Clicks still queued when the window closed start nothing more.
            if (closed_)
                return;
            const PortInUse inUse(*this);
            (window->*handler)();
        };
    }

    virtual seriallink::SerialPort &capturePort() = 0;
    // The receiver's model as the window shows it, for the plot's picture;
    // empty where the program does not know it.
    virtual QString receiverModel() const { return QString(); }
    // What closing the window does, before it closes for good.
    virtual void closeDown() = 0;
    // The port of a line that went away has been closed: what the window
    // showed of the receiver no longer holds.
    virtual void forgetReceiver() {}

    // The window's dialogs. Tests override them to see the texts and to
    // answer. Once the window is shown none of them holds its caller
    // (windowdialogs): the captures go on while a dialog is open, and the
    // answer comes later, through the callback.
    //
    // A message box of `kind`. Before the window is shown (the start-up's
    // discovery) it waits for its OK; while the window closes, the text goes
    // to the terminal too, and only a user's close waits for the box.
    virtual void showMessageBox(MessageKind kind, const QString &text);
    // Asks where the plot's export goes (caption, suggested name, filter);
    // the answer is empty when the user cancelled.
    virtual void chooseSaveFile(const QString &caption, const QString &suggested, const QString &filter,
                                DialogAnswer chosen);
    // Asks which file to open, starting in `folder` (empty: where the
    // dialog starts by itself); empty when the user cancelled.
    virtual void chooseOpenFile(const QString &caption, const QString &folder, const QString &filter,
                                DialogAnswer chosen);
    // Asks for a time into the recording, offering `current`; a null string
    // when the user cancelled.
    virtual void askPlaybackTime(const QString &caption, const QString &label, const QString &current,
                                 DialogAnswer typed);

    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    class PortInUse {
    public:
        explicit PortInUse(SpectrumWindow &window);
        ~PortInUse();
        PortInUse(const PortInUse &) = delete;
        PortInUse &operator=(const PortInUse &) = delete;

    private:
        SpectrumWindow &window_;
    };

    // What the window does while one of its captures runs.
    void pumpEvents() override;
    void captureEnded() override;
    void purged() override;

    // The selection without its error box; the port chosen is waited for
    // where it does not open.
    seriallink::SelectionResult pickPort();

    // The port list and status line as discovery and selection see them.
    QString portText() const override;
    void setPortText(const QString &text) override;
    void deletePortItem(int index) override;
    void writeStatus(const QString &text) override;
    void reportSelection(const QString &text, seriallink::StatusTone tone) override { showStatus(text, tone); }
    // Names the refused devices and how to get access to them.
    void reportPermissionRefused(const QStringList &devices) override;
    void showPlot();
    // Keeps the plot layer at the device pixel ratio the window paints at.
    void followDevicePixelRatio();
    // The plot's own menu (right click on the plot area, Ctrl+S, Ctrl+C):
    // the last plot as PNG or to the clipboard, its samples as CSV.
    void createPlotExport();
    void savePlotImage();
    void copyPlotImage();
    void savePlotSamples();
    bool writeExport(const QString &fileName, const QByteArray &contents);
    // The plot as a person reads it: caption, axis texts, grid and trace.
    QImage plotPicture();
    // The caption line of the plot's and the waterfall's pictures: the
    // program, the port (or the recording that plays), the model, the time.
    QString pictureCaption();
    // Where an export of `suffix` is suggested: the folder last used, a
    // name with the time; the folder of the chosen file is remembered, and
    // `chosen` runs only when a file was chosen.
    void chooseExportFile(QAction *action, const QString &suffix, const QString &filter, DialogAnswer chosen);
    // Survey traces and the mouse's readout (SpectrumWindowTraces.cpp).
    void createPlotTraces();
    void addPlotTraceEntries(QMenu &menu);
    // Lays the traces over the plot; `capture`: a new capture is plotted next.
    void updatePlotTraces(bool capture);
    void rememberReference();
    void saveReference();
    void loadReference();
    void loadReferenceFrom(const QString &fileName);
    // The plot export's columns for the traces on show.
    std::vector<capture::TraceColumn> plotTraceColumns() const;
    void paintReadout(QPainter &painter) const;
    // The readout follows the mouse at client point `point`; none off the grid.
    void moveReadout(QPoint point);
    void updateReadoutArea();

    // The waterfall (SpectrumWindowWaterfall.cpp): its entry in the plot's
    // menu and the row of each completed capture.
    void createWaterfall();
    void addWaterfallEntry(QMenu &menu);
    void addWaterfallRow();
    // The timer's tick: looks at the open port without reading from it.
    void checkLine();
    // Ends running captures as Stop would and, once no handler uses the
    // port, closes the port of a line that went away and says so.
    void handleLostLine();

    capture::ContinuousCapture captures_{*this};
    plot::SpectrumPlot plot_;
    PortListBox *portList_ = nullptr;
    QLineEdit *statusLine_ = nullptr;
    seriallink::DiscoveryPlan discoveryPlan_{};
    AxisLabels axisLabels_;
    QTimer lineCheck_;
    int portUsers_ = 0;
    bool closed_ = false;
    bool closedByUser_ = false; // through the window system, not by a signal or the program
    AutoScrollBars *scrollBars_ = nullptr;

    // Ports that follow the cable (SpectrumWindowHotPlug.cpp): the list
    // gains and loses ports as devices come and go. While no port is open
    // and no recording plays, the port the user chose (the one a hang-up
    // took, or one picked while it was away) is opened once its device is
    // back; where the user chose none, a port plugged in meanwhile is
    // opened as at start-up.
    void startFollowingPorts(const QStringList &entries);
    void followPorts();
    void openAwaitedPort(const seriallink::DeviceHolderSnapshot &holders);
    QStringList portItems() const override;
    void insertPortItem(int index, const QString &name) override;
    seriallink::PortFolderWatcher *portWatcher_ = nullptr;
    QStringList followedPorts_; // the names the list may hold, in its order
    // The port chosen while it does not open: a hang-up's, or a pick that
    // failed; waited for while the list names it and no port is open.
    QString awaitedPort_;
    seriallink::PortArrivals arrivals_;

    QAction *savePlotAction_ = nullptr;
    QAction *copyPlotAction_ = nullptr;
    QAction *savePlotSamplesAction_ = nullptr;
    // The plot menu's "О программе…" (in the menu only, no shortcut).
    QAction *aboutAction_ = nullptr;
    // The plot's menu, filled afresh at each opening.
    ContextMenu *plotMenu_ = nullptr;

    // The sign of life beside the plot.
    DataFlowNote dataFlow_;

    // Survey traces and the mouse's readout.
    PlotTraces *traces_ = nullptr;
    int readoutSample_ = 0; // 0: no readout
    QPoint readoutPoint_;
    // The waterfall.
    std::unique_ptr<plot::WaterfallHistory> waterfallHistory_;
    WaterfallWindow *waterfallWindow_ = nullptr;
    QAction *waterfallAction_ = nullptr;
    // The plot in a window of its own.
    SeparatePlot *separatePlot_ = nullptr;

    // Recordings of the stream (SpectrumWindowRecording.cpp).
    void addRecordingEntries(QMenu &menu);
    void recordingEnded();
    void recordingWriteFailed();
    // Ends the recording and keeps it; what became of it where it is not
    // whole at its path, else empty.
    QString finishRecording();
    // The same without the port: the window's base outlives the program's port.
    QString keepRecording();
    void goToTypedTime(const QString &typed);
    // Ends the playback of a recording; a capture that reads it ends as
    // after Stop, and the player stays until it has.
    void endPlayback();
    StreamActivity streamActivity() const;
    std::unique_ptr<capture::StreamRecorder> recorder_;
    std::shared_ptr<capture::RecordingPlayer> player_;
    // Where "Закрыть запись" goes back to: the port open before the
    // recording, else the one the list named; `returnPortChosen_` when the
    // user had chosen it (open, or waited for).
    QString returnPort_;
    bool returnPortChosen_ = false;
    // The recording's and the playback's note beside the sign of life.
    StreamNote streamNote_{[this] { return streamActivity(); }};
    // True while openRecording() scans a recording, letting events run.
    bool openingRecording_ = false;
    // A time the user went to while a capture was under way, in ms: taken up
    // by the next capture's purge.
    std::optional<qint64> pendingSeekMs_;
};

} // namespace window
