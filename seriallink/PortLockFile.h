#pragma once

#include "seriallink/PortHolder.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

#include <sys/types.h>

class QTimer;

namespace seriallink {

// The UUCP lock file of a serial device, LCK..NAME in the lock directory: the
// convention that terminal programs and Qt's serial port class keep. NAME is
// the device path below /dev with '/' turned into '_' (LCK..ttyACM0,
// LCK..pts_5).
//
// Ours is written in Qt's form "PID\nprogram\nhost\n" and created whole, by
// linking a finished file into place, so a reader never sees it half written.
// Readers take the first number of the first line (leading blanks allowed:
// the old 10-column form), or, from a file of exactly 4 bytes that holds no
// such number, the PID as a native int (the old binary form). A lock whose
// owner is gone is stale and removed. A lock path that is no regular file (a
// symlink, a folder, a FIFO...) is never removed: it keeps the port busy.
class PortLockFile {
public:
    // Qt's serial port class takes any lock file older than 30 s for stale
    // and deletes it: a held lock file is touched this often, by the port's
    // reads, writes and checks (refreshIfDue()) and, where an event loop
    // runs, by a timer.
    static constexpr int RefreshIntervalMs = 5000;

    enum class Outcome {
        Held, // the lock file is ours until release()
        Busy, // another live holder has it, or the path is no lock we may judge: see busyReason()
        NotCreated, // no live holder, but the directory refused our file
        Failed, // out of descriptors or memory: nothing taken, see lastFinding().reason
    };

    // What the lock path holds now.
    struct Finding {
        enum class Kind {
            Absent, // no lock file
            Stale, // a lock whose owner is gone (or an ownerless left-over)
            Live, // a live owner's lock, or one still being written
            Odd, // no regular file: never judged stale
            Unreadable, // cannot be read, so cannot be judged
        };
        Kind kind = Kind::Absent;
        std::optional<PortHolder> holder; // the live owner, when the lock names one
        QString reason; // for Live, Odd and Unreadable: why the port is busy, one line

        bool keepsPortBusy() const { return kind == Kind::Live || kind == Kind::Odd || kind == Kind::Unreadable; }
    };

    // A lock file is judged by its first bytes, up to this many.
    static constexpr int ReadLimit = 4096;

    // Overrides the lock directory (tests); by default /run/lock, else /var/lock.
    static constexpr const char *DirectoryVariable = "KM40_LOCK_DIR";

    explicit PortLockFile(const QByteArray &devicePath);
    ~PortLockFile();
    PortLockFile(const PortLockFile &) = delete;
    PortLockFile &operator=(const PortLockFile &) = delete;

    // Looks at the lock path; changes nothing.
    Finding inspect() const;
    // Whether another live holder has the lock now (or an odd lock path); changes nothing.
    bool heldByAnother() const { return inspect().keepsPortBusy(); }
    // Takes the lock; a stale lock is removed first.
    Outcome acquire();
    // Why the last acquire() found the port busy.
    const Finding &lastFinding() const { return lastFinding_; }
    // Touches the held lock file when it is RefreshIntervalMs old or older;
    // cheap enough to call on every read.
    void refreshIfDue();
    // Removes the file if it is ours; harmless otherwise.
    void release();

    QByteArray path() const { return path_; }

    static QByteArray directory();
    // "LCK..pts_5" for /dev/pts/5; a device outside /dev goes by its file name.
    static QByteArray fileName(const QByteArray &devicePath);
    // The owner named by a lock file's content, if it names one (lockOwnerPid()).
    static std::optional<pid_t> ownerPid(const QByteArray &content);
    // The program a lock file in Qt's form names on its second line, else empty.
    static QString ownerProgram(const QByteArray &content);

private:
    Finding judge(const QByteArray &content, time_t modified) const;
    void keepFresh();

    QByteArray path_;
    bool held_ = false;
    Finding lastFinding_;
    std::unique_ptr<QTimer> refresher_;
};

} // namespace seriallink
