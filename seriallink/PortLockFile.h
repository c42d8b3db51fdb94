#pragma once

#include <QByteArray>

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
// the old 10-column form). A lock whose owner is gone is stale and removed.
class PortLockFile {
public:
    // Qt's serial port class takes any lock file older than 30 s for stale
    // and deletes it: a held lock file is touched this often, as long as the
    // program's event loop runs.
    static constexpr int RefreshIntervalMs = 5000;

    enum class Outcome {
        Held, // the lock file is ours until release()
        Busy, // another live holder has it
        NotCreated, // no live holder, but the directory refused our file
    };

    // Overrides the lock directory (tests); by default /run/lock, else /var/lock.
    static constexpr const char *DirectoryVariable = "KM40_LOCK_DIR";

    explicit PortLockFile(const QByteArray &devicePath);
    ~PortLockFile();
    PortLockFile(const PortLockFile &) = delete;
    PortLockFile &operator=(const PortLockFile &) = delete;

    // Whether another live holder has the lock now; changes nothing.
    bool heldByAnother() const;
    // Takes the lock; a stale lock is removed first.
    Outcome acquire();
    // Removes the file if it is ours; harmless otherwise.
    void release();

    QByteArray path() const { return path_; }

    static QByteArray directory();
    // "LCK..pts_5" for /dev/pts/5; a device outside /dev goes by its file name.
    static QByteArray fileName(const QByteArray &devicePath);
    // The owner named by a lock file's text, if it names one.
    static std::optional<pid_t> ownerPid(const QByteArray &text);

private:
    bool isLive(const QByteArray &text) const;
    void keepFresh();

    QByteArray path_;
    bool held_ = false;
    std::unique_ptr<QTimer> refresher_;
};

} // namespace seriallink
