#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair for tests: the test holds the master side and plays
// the receiver; the program under test opens the slave like a serial port.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return masterFd_ >= 0; }
    QString slavePath() const { return slavePath_; }
    int masterFd() const { return masterFd_; }

    // Writes all of `bytes` to the line (blocking until the kernel took them).
    void send(const QByteArray &bytes);
    // Collects what the program wrote, for up to `timeoutMs` or until
    // `expected` bytes are in (0: until the time-out).
    QByteArray receive(int timeoutMs, int expected = 0);
    // Closes the master side: the slave sees a hang-up, like a pulled cable.
    void hangUp();

private:
    int masterFd_ = -1;
    QString slavePath_;
};
