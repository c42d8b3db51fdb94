#pragma once

#include <QByteArray>
#include <QString>

// A test's end of the simulator's line, opened the way the programs open a
// port: the slave of the pseudo-terminal (or a link to it), non-blocking,
// locked, raw.
class SlaveLine {
public:
    explicit SlaveLine(const QString &path);
    ~SlaveLine();
    SlaveLine(const SlaveLine &) = delete;
    SlaveLine &operator=(const SlaveLine &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    void close();

    // Discards what has arrived and not been read.
    void purge();
    // Writes one byte per write, as the console does.
    void send(const QByteArray &bytes);
    // What arrives within `timeoutMs`, or until `expected` bytes are in (0: the whole time).
    QByteArray receive(int timeoutMs, int expected = 0);
    // The console's exchange: purge, send, then collect for up to `timeoutMs`.
    QByteArray exchange(const QByteArray &frame, int timeoutMs = 300);
    // True once the line has hung up (the simulator closed its end).
    bool waitForHangUp(int timeoutMs);

private:
    int fd_ = -1;
};
