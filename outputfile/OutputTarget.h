#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

namespace outputfile {

// What a path names as output, found before anything is opened or written.
// The chain of symbolic links is walked by hand so that each link is checked
// before it is followed: in a world-writable sticky folder (/tmp) only links
// of the caller or of the folder's owner are followed, the rule the kernel's
// fs.protected_symlinks would apply, kept here because a system may run
// without it.
struct OutputTarget {
    enum class Kind {
        NewFile, // nothing there yet: made at `resolved`
        RegularFile, // replaced at `resolved`
        InPlace, // a character device or FIFO, opened by the path as given
        Refused, // `error` (an errno) or `reason` says why
    };

    static OutputTarget of(const QByteArray &path);
    // The program's own descriptor a path names ("-" and "/dev/stdout": 1,
    // "/dev/fd/N", "/proc/self/fd/N"), or -1.
    static int descriptorNamed(const QByteArray &path);
    static QString changedReason() { return QStringLiteral("the file changed while it was opened"); }

    Kind kind = Kind::Refused;
    // The path after the links that were followed.
    QByteArray resolved;
    // The existing target, as the kernel found it at the path.
    struct stat status {};
    bool viaLink = false;
    int error = 0;
    QString reason;
};

// The folder a path's last name is in: "." for a bare name.
QByteArray folderOf(const QByteArray &path);
bool sameFile(const struct stat &a, const struct stat &b);

} // namespace outputfile
