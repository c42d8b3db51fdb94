#pragma once

#include <QElapsedTimer>

namespace km40ctl {

// "frame 12/1000" on stderr, rewritten in place, once a capture has taken
// more than a second; only when stderr is a terminal, and not with -q.
class CaptureProgress {
public:
    explicit CaptureProgress(int total);
    ~CaptureProgress();
    CaptureProgress(const CaptureProgress &) = delete;
    CaptureProgress &operator=(const CaptureProgress &) = delete;

    void frameDone(int done);

private:
    QElapsedTimer clock_;
    int total_;
    bool enabled_;
    bool shown_ = false;
};

} // namespace km40ctl
