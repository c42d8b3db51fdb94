#pragma once

#include <QByteArray>

#include <atomic>
#include <thread>

// Watches a FIFO for a reader while it lives: every few milliseconds it opens
// the FIFO for writing without blocking, which succeeds only while someone
// has it open for reading, counts that, and closes it again, so that the
// reader, blocked in its open or read, gets the end of the file and goes on.
// A test thus sees a FIFO read that would have hung it, and does not hang.
class FifoWatch {
public:
    explicit FifoWatch(const QByteArray &path);
    ~FifoWatch();
    FifoWatch(const FifoWatch &) = delete;
    FifoWatch &operator=(const FifoWatch &) = delete;

    // How often a reader was found.
    int readersSeen() const { return readers_; }

private:
    QByteArray path_;
    std::atomic<bool> stop_{false};
    std::atomic<int> readers_{0};
    std::thread thread_;
};
