#pragma once

#include "capture/DataFlowMeter.h"

#include <QObject>
#include <QTimer>

class QLabel;

namespace window {

// The window's sign of life: a label beside the plot that shows, while
// captures run, the frame rate or that the receiver sends nothing
// (DataFlowMeter), and is hidden while no capture runs.
class DataFlowNote : public QObject {
    Q_OBJECT

public:
    // How often the note is brought up to date while captures run.
    static constexpr int RefreshMs = 500;

    explicit DataFlowNote(QObject *parent = nullptr, capture::DataFlowMeter::Clock clock = {});

    // The label the note is shown in; hidden until a capture runs. It keeps
    // its place and is made as wide as the widest of the note's texts.
    void attach(QLabel *label);

    // Marks a capture, or captures back to back, running for its lifetime;
    // runs nested in one another count as one.
    class Run {
    public:
        explicit Run(DataFlowNote &note);
        ~Run();
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;

    private:
        DataFlowNote &note_;
    };

    // A capture has found its frame.
    void frameArrived();

    const capture::DataFlowMeter &meter() const { return meter_; }

private:
    // Frames a second with the most digits the note has room for: a
    // recording played as fast as possible.
    static constexpr double WidestRate = 999.9;
    static constexpr int TextSlack = 2; // pixels, for a face that draws past its advance

    void runStarted();
    void runEnded();
    void refresh();

    capture::DataFlowMeter meter_;
    QTimer refreshTimer_;
    QLabel *label_ = nullptr;
    int runs_ = 0;
};

} // namespace window
