#pragma once

#include <QByteArray>
#include <QString>

namespace sim {

// The receiver's end of a pseudo-terminal: the master side, raw at 115200 and
// non-blocking, held open for the line's whole life. Its slave is what the
// programs open like a serial port, by its path or through a link in a port
// directory under a port name (COM1 -> <dir>/com1). The slave itself is never
// held open here: the programs open it exclusively. km40sim, the tests and the
// benchmarks all play the receiver on this one kind of line.
class PtyLine {
public:
    PtyLine();
    ~PtyLine();
    PtyLine(const PtyLine &) = delete;
    PtyLine &operator=(const PtyLine &) = delete;

    bool isOpen() const { return masterFd_ >= 0; }
    QString errorString() const { return error_; }
    int masterFd() const { return masterFd_; }
    QString slavePath() const { return slavePath_; }

    // Writes all of `bytes` to the line, waiting while it is full until the
    // program reads; gives up once this end is closed.
    void send(const QByteArray &bytes);
    // Collects what the program wrote, for up to `timeoutMs` or until
    // `expected` bytes are in (0: until the time-out).
    QByteArray receive(int timeoutMs, int expected = 0);

    // Links the slave as the port `portName` in `directory` (under the file
    // name the programs resolve it by, seriallink::portFileName), creating the
    // directory if needed. A stale link (to a terminal that is gone) is
    // replaced; anything else already there is left alone and is an error.
    bool linkAs(const QString &directory, const QString &portName);
    QString linkPath() const { return linkPath_; }
    // Removes the link, if it still leads to this line's slave.
    void unlink();

    // Drops what was sent and no program has read: what the line still held
    // when the last program closed it. Only while nobody has the line open.
    void discardUnread();

    // Closes the master side, as a pulled cable would: the program on the
    // slave sees the line hang up. The link goes too.
    void hangUp();

private:
    int masterFd_ = -1;
    QString slavePath_;
    QString linkPath_;
    QString error_;
};

} // namespace sim
