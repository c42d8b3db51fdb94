#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace km40ctl {

// The lines of standard input, read on a thread of their own, so that a run
// can wait for the next one with a time-out and keep its line checked
// meanwhile, or be told of each as it comes. The thread starts at the first
// use and only touches standard input and this queue; a read still waiting
// when the program ends is ended with it.
class InputLines {
public:
    static InputLines &standardInput();

    // Called on the reading thread after each line and at the end of the
    // input, and never again once another (or none) is set; it must not
    // wait for anything.
    void setNotifier(std::function<void()> notify);

    // The next line, without its line end, once one came within `timeoutMs`
    // (0: only one already there); nothing on a time-out or at the end.
    std::optional<QByteArray> next(int timeoutMs);
    // True once the input has ended and every line was taken.
    bool atEnd();

private:
    InputLines() = default;
    void startReading();
    void readLoop();

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<QByteArray> lines_;
    bool started_ = false;
    bool ended_ = false;
    std::function<void()> notify_;
};

} // namespace km40ctl
