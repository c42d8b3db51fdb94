#pragma once

#include "sim/PtyLine.h"
#include "sim/Simulator.h"

#include <QString>

#include <thread>

// The simulator at work on a thread of the test, on a real pseudo-terminal;
// stopped when the object goes.
class SimulatorThread {
public:
    explicit SimulatorThread(const sim::SimulatorSettings &settings)
        : simulator_(line_, settings)
        , thread_([this] { simulator_.run(); })
    {}
    ~SimulatorThread()
    {
        simulator_.requestStop();
        thread_.join();
    }

    QString slavePath() const { return line_.slavePath(); }
    sim::PtyLine &line() { return line_; }
    int framesSent() const { return simulator_.framesSent(); }

private:
    sim::PtyLine line_;
    sim::Simulator simulator_;
    std::thread thread_;
};
