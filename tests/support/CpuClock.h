#pragma once

#include <QElapsedTimer>

#include <ctime>

// How much processor time this process used over a stretch of wall time: a
// program that waits for its line uses next to none.
class CpuClock {
public:
    CpuClock() { restart(); }

    void restart()
    {
        cpuStart_ = processSeconds();
        wall_.start();
    }
    double cpuSeconds() const { return processSeconds() - cpuStart_; }
    double wallSeconds() const { return wall_.nsecsElapsed() / 1e9; }
    // Processor time per second of wall time.
    double load() const { return cpuSeconds() / wallSeconds(); }

    static double processSeconds()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }

private:
    double cpuStart_ = 0;
    QElapsedTimer wall_;
};
