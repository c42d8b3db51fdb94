/*
 * A detached thread reads standard input in blocks, cuts them into lines and queues them; next()
 * and atEnd() look at that queue from the caller's thread. One mutex guards the queue, the flags
 * and the notifier. The first next() or atEnd() starts the thread; setNotifier() does not.
 */
#include "km40ctl/InputLines.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <unistd.h>

namespace km40ctl {

InputLines &InputLines::standardInput()
{
    // Never destroyed: the reading thread may outlive main().
    static InputLines *lines = new InputLines;
    return *lines;
}

void InputLines::setNotifier(std::function<void()> notify)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    notify_ = std::move(notify);
}

void InputLines::startReading()
{
    // Both callers hold mutex_, so two threads cannot each find the flag unset and start a reader.
    if (started_)
        return;
    started_ = true;
    std::thread([this] { readLoop(); }).detach();
}

void InputLines::readLoop()
{
    QByteArray pending;
    char buffer[512];
    for (;;) {
        const auto n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        {
            // The notifier is called under the lock: once setNotifier() has
            // put another in its place, the old one is never called again.
            const std::lock_guard<std::mutex> lock(mutex_);
            if (n > 0) {
                pending.append(buffer, qsizetype(n));
                // A block may hold several lines or part of one: "ab\r\ncd" queues "ab" and leaves
                // "cd" pending for the next read.
                for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                    QByteArray line = pending.left(end);
                    if (line.endsWith('\r'))
                        line.chop(1);
                    lines_.push_back(line);
                    pending.remove(0, end + 1);
                }
            } else {
                if (!pending.isEmpty())
                    lines_.push_back(pending); // a last line without its end
                ended_ = true;
            }
            // The mutex is held here, so a notifier that called next() or atEnd() itself would
            // deadlock.
            if (notify_)
                notify_();
        }
        arrived_.notify_all();
        if (n <= 0)
            return;
    }
}

std::optional<QByteArray> InputLines::next(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    startReading();
    // The wait releases the mutex, which the reading thread needs to queue a line.
    arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !lines_.empty() || ended_; });
    if (lines_.empty())
        return std::nullopt;
    QByteArray line = lines_.front();
    lines_.pop_front();
    return line;
}

bool InputLines::atEnd()
{
    std::unique_lock<std::mutex> lock(mutex_);
    startReading();
    return ended_ && lines_.empty();
}

} // namespace km40ctl
