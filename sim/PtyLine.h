#pragma once

#include <QString>

namespace sim {

// The receiver's end of a pseudo-terminal: the master side, held open for the
// simulator's whole life, with its slave linked into a port directory under a
// port name (COM1 -> <dir>/com1) so that the programs open it like a serial
// port. The slave itself is never held open here: the programs open it
// exclusively.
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

    // Links the slave as the port `portName` in `directory` (under the file
    // name the programs resolve it by, seriallink::portFileName), creating the
    // directory if needed. A stale link (to a terminal that is gone) is
    // replaced; anything else already there is left alone and is an error.
    bool linkAs(const QString &directory, const QString &portName);
    QString linkPath() const { return linkPath_; }
    // Removes the link, if it still leads to this line's slave.
    void unlink();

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
