#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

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
// after any failure, the target stays as it was. A new file gets the mode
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
// refused before a byte is written (WindowsFileNames.h).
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
    // any step or an earlier write failed; the target then stays as it was.
    bool commit();
    // For a long recording that a failed write (a full disk) ended: keeps
    // the bytes written before the failure as the target, then commits.
    // Only whole write() calls are kept: a record cut by the failure goes.
    // On success the write's error stays in errorString() (the output was
    // cut short); on failure it holds why the rest could not be kept.
    bool commitWritten();
    // Drops the temporary file; a target written in place keeps what it got.
    void discard();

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
    // The system's part (OutputFile_unix.cpp, OutputFile_win.cpp): opens
    // what the path names, as open() says; cuts the temporary file to the
    // bytes written whole; makes the output final, as commit() says.
    bool openTarget();
    bool truncateToWritten();
    bool finish();
#ifdef Q_OS_WIN
    bool openStandardOutput();
    bool openInPlace(const QString &path);
    bool openReplacement(const QString &target);
#else
    bool openDescriptor(int descriptor);
    bool openInPlace(const QByteArray &path, const struct stat &expected, bool viaLink);
    bool openReplacement(const QByteArray &target, const struct stat *existing);
#endif

    QString path_;
    QString error_;
#ifdef Q_OS_WIN
    QString targetPath_; // what the temporary file replaces
    QString temporaryPath_;
#else
    QByteArray targetPath_; // what the temporary file replaces
    QByteArray temporaryPath_;
#endif
    int fd_ = -1; // on Windows the file's handle, as its 32 significant bits
    bool inPlace_ = false;
    bool borrowed_ = false; // a descriptor of the program's, never closed here
    qint64 written_ = 0;
};

// Writes `contents` whole to `path` through an OutputFile; false with the
// error text in `error`.
bool writeWholeFile(const QString &path, QByteArrayView contents, QString *error);

} // namespace outputfile
