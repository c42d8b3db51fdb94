#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace outputfile {

// The one way the programs write a file: a CSV or PNG export, a recording of
// the line, anything a user names as output.
//
// A regular file (or one that does not exist yet) is written into a hidden
// temporary file beside it (".NAME.XXXXXX") and replaces the target only when
// every write, the flush to disk and the close succeeded: until then, and
// after any failure, the target stays as it was. The folder is held open
// from open() on, so that the temporary file is renamed or removed where it
// is even when the folder was moved meanwhile: none is ever left behind. A new file gets the mode
// 0666 less the umask, a replaced one keeps its mode (and, for root, its
// owner). A symbolic link is followed to its target, and the temporary file
// lives beside that target; each link on the way is checked first (see
// OutputTarget). A character device or FIFO
// that the user named on purpose ("/dev/stdout", a pipe, "-" for standard
// output) is written in place. Everything else is refused before a byte is
// written: a directory, a socket, a block device, and a symbolic link that
// another user planted in a world-writable sticky folder (such as /tmp).
//
// Every failure is kept as the system's text, with the path: "frames.csv: No
// space left on device". Nothing here prints or shows anything.
//
// On Windows (OutputFile_win.cpp) the same promise is kept with the wide-
// character file calls: the temporary file beside the target is flushed to
// disk (FlushFileBuffers) and moved over it (MoveFileExW, replacing, written
// through); a link is followed to its final target; "-" is standard output,
// NUL and CON are written in place, and every other device name (COM1, LPT1,
// AUX, PRN, a "\\.\" path), a folder or anything else that is no file is
// refused before a byte is written (WindowsFileNames.h). Windows keeps a
// folder from being moved while a file in it is open; one moved or removed
// after the temporary file was sealed is found by its path.
class OutputFile {
public:
    // "-" means standard output; "/dev/stdout", "/dev/stderr", "/dev/fd/N"
    // and "/proc/self/fd/N" the program's own descriptor, written as it is.
    explicit OutputFile(const QString &path);
    // Discards whatever was not committed; the target stays as it was.
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Checks the target and its folder and opens where the bytes will go.
    // A program opens its output before it starts the work that fills it,
    // so that a bad path fails at once.
    bool open();
    // Writes all of `bytes` now, straight to the file (no buffering here).
    // After the first failure every later call fails too.
    bool write(QByteArrayView bytes);
    // Makes the target whole and final: flushes to disk, closes and, for a
    // replacement, renames the temporary file over the target. False when
    // any step or an earlier write failed, or when the folder was moved or
    // removed meanwhile; the target then stays as it was, and the temporary
    // file goes wherever its folder went.
    bool commit();
    // For a long recording that a failed write (a full disk) ended: keeps
    // the bytes written before the failure as the target, then commits.
    // Only whole write() calls are kept: a record cut by the failure goes.
    // On success the write's error stays in errorString() (the output was
    // cut short); on failure it holds why the rest could not be kept.
    bool commitWritten();
    // Drops the temporary file; a target written in place keeps what it got.
    // False when the temporary file could not be removed (a folder made
    // read-only meanwhile): location() then names it.
    bool discard();

    // The steps of commit(), for a long recording that must outlive a target
    // that cannot take it (a folder moved away, a directory put at the path):
    // seal() flushes the temporary file to disk and closes it, after a failed
    // write first cut to the whole writes as commitWritten() does; then
    // place() renames it over the target, in the folder it was written in,
    // wherever that folder is now, or keepAs() and keepBeside() put it under
    // a name of its own in that folder, replacing nothing. Each is false with
    // the reason in errorString() and leaves the sealed file for another step
    // or discard(). A target written in place is placed once sealed.
    bool seal();
    bool place();
    bool keepAs(const QString &name);
    // Keeps the sealed file as "NAME (2).EXT", or the first of (3) to (99)
    // that is free, together with what `companionOf` makes of that name
    // (the index beside a recording); false when none could be had.
    bool keepBeside(const std::function<QString(const QString &)> &companionOf = {});
    // Where the file's bytes are now: the target (as named), its name in the
    // folder it was moved to, the name it was kept under, or the temporary
    // file that could be neither placed nor removed; empty when they are gone.
    QString location() const;
    // True when the folder written in is no longer at the target's path.
    bool folderMoved() const;

    bool isOpen() const { return fd_ >= 0; }
    bool failed() const { return !error_.isEmpty(); }
    // "path: the system's text", or empty.
    QString errorString() const { return error_; }
    QString path() const { return path_; }
    // Bytes written whole since open().
    qint64 bytesWritten() const { return written_; }
    // True when the target is written in place (a device, a FIFO, stdout).
    bool writesInPlace() const { return inPlace_; }

private:
    // The system's text for its error code (errno; on Windows GetLastError()).
    bool fail(int error);
    bool failNotOpen();
    bool failWith(const QString &reason);
    static QString folderMovedReason();
    static QString folderRemovedReason();
    // "NAME (n).EXT" for "NAME.EXT"; a leading dot belongs to the name.
    static QString numberedName(const QString &name, int number);
    bool placeAtTarget();
#ifdef Q_OS_WIN
    bool openStandardOutput();
    bool openInPlace(const QString &path);
    bool openReplacement(const QString &target);
    int renameTo(const QString &name, bool replace);
    QString folderPathOf(const QString &name) const;
#else
    bool openDescriptor(int descriptor);
    bool openInPlace(const QByteArray &path, const struct stat &expected, bool viaLink);
    bool openReplacement(const QByteArray &target, const struct stat *existing);
    int renameTo(const QByteArray &name, bool replace);
    bool syncFolder();
    QByteArray folderNow() const;
#endif
    bool folderRemoved() const;
    void closeFolder();

    enum class Stage { Closed, Open, Sealed, Placed };

    QString path_;
    QString error_;
#ifdef Q_OS_WIN
    QString targetPath_; // what the temporary file replaces
    QString folder_; // the target's folder, empty for the current one
    QString targetName_;
    QString temporaryName_; // in the folder, until placed or removed
    QString placedName_;
    int fd_ = -1; // the file's handle, as its 32 significant bits
#else
    QByteArray targetPath_; // what the temporary file replaces
    QByteArray targetName_;
    QByteArray temporaryName_; // in the folder, until placed or removed
    QByteArray placedName_;
    int fd_ = -1;
    int folderFd_ = -1; // the folder of a replacement, held from open() on
#endif
    Stage stage_ = Stage::Closed;
    bool inPlace_ = false;
    bool borrowed_ = false; // a descriptor of the program's, never closed here
    qint64 written_ = 0;
};

// Writes `contents` whole to `path` through an OutputFile; false with the
// error text in `error`.
bool writeWholeFile(const QString &path, QByteArrayView contents, QString *error);

} // namespace outputfile
