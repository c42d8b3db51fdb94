/*
 * Opens a recording, scans it once for the range worth looping, then reads that range over and
 * over in small blocks. open() does all the checking and hands the descriptor to the object, which
 * closes it at the end. Afterwards next() pulls pieces out of the splitter and reads another block
 * only when the splitter has none ready, going back to the start of the range after each pass.
 */
#include "sim/ReplayFile.h"

#include "sim/RecordingScan.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a path that is not a regular file is, for the refusal.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// Reads at an explicit offset, so the seeking during the scan has no effect on where the data
// comes from. A signal that interrupts the read just repeats it.
ssize_t readRetrying(int fd, char *buffer, size_t size, off_t offset)
{
    ssize_t n;
    do
        n = ::pread(fd, buffer, size, offset);
    while (n < 0 && errno == EINTR);
    return n;
}

} // namespace

std::unique_ptr<ReplayFile> ReplayFile::open(const QString &path, QString &error)
{
    const auto refuse = [&](const QString &why) {
        error = QStringLiteral("--replay: %1: %2").arg(path, why);
        return nullptr;
    };
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return refuse(systemError(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        // Saved first, since close() may overwrite errno.
        const int saved = errno;
        ::close(fd);
        return refuse(systemError(saved));
    }
    // The check is made on the open descriptor, not on the path, so it concerns the very file that
    // is read below.
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return refuse(QStringLiteral("%1, not a regular file").arg(kindOf(status.st_mode)));
    }

    RecordingScan scan;
    QByteArray block(ScanBlockSize, Qt::Uninitialized);
    for (;;) {
        // Holes in a sparse file read as zeros: passed over, not read.
        const off_t data = ::lseek(fd, off_t(scan.size()), SEEK_DATA);
        // A data offset beyond the current one means a hole in between. When the seek fails for a
        // reason other than ENXIO, for example where it is not supported, the holes are simply
        // read as zeros.
        if (data > off_t(scan.size()))
            scan.feedZeros(qint64(data) - scan.size());
        else if (data < 0 && errno == ENXIO)
            scan.feedZeros(qint64(status.st_size) - scan.size()); // a hole up to the end
        // After a hole up to the end this reads at the end of the file, gets 0 and ends the loop.
        const ssize_t n = readRetrying(fd, block.data(), size_t(block.size()), off_t(scan.size()));
        if (n < 0) {
            const int saved = errno;
            ::close(fd);
            return refuse(systemError(saved));
        }
        if (n == 0)
            break;
        scan.feed(QByteArrayView(block.constData(), n));
    }
    if (scan.size() == 0) {
        ::close(fd);
        return refuse(QStringLiteral("the file is empty"));
    }
    if (!scan.hasMarker()) {
        ::close(fd);
        return refuse(QStringLiteral("no sync marker in it: not a recording of the analyzer stream"));
    }
    // From here on the ReplayFile owns the descriptor.
    return std::unique_ptr<ReplayFile>(new ReplayFile(fd, scan.playBegin(), scan.playEnd()));
}

ReplayFile::ReplayFile(int fd, qint64 begin, qint64 end)
    : fd_(fd)
    , begin_(begin)
    , end_(end)
    , position_(begin)
{}

ReplayFile::~ReplayFile()
{
    ::close(fd_);
}

StreamPiece ReplayFile::next()
{
    // Ends after the rest of this pass and, at most, one more.
    for (bool passCameEmpty = false; !passCameEmpty;) {
        if (pieces_.hasPiece()) {
            passGaveBytes_ = true;
            return pieces_.takePiece();
        }
        if (!readBlock()) {
            // Ending the pass may release a last piece held back in the splitter. It is handed out
            // before the rewind, which then happens on a later call.
            pieces_.endPass();
            if (pieces_.hasPiece())
                continue;
            // The flag lives across calls: a pass counts as empty only if no piece came out since
            // the last rewind, so a file that can no longer be read ends the loop instead of
            // spinning.
            passCameEmpty = !passGaveBytes_;
            passGaveBytes_ = false;
            position_ = begin_;
        }
    }
    return {};
}

bool ReplayFile::readBlock()
{
    if (position_ >= end_)
        return false;
    // The last block is cut at the end of the range: 40000 bytes are read as 16384, 16384 and
    // 7232.
    QByteArray block(qsizetype(std::min<qint64>(BlockSize, end_ - position_)), Qt::Uninitialized);
    const ssize_t n = readRetrying(fd_, block.data(), size_t(block.size()), off_t(position_));
    if (n <= 0)
        return false; // cut short or unreadable since the scan: the pass ends here
    // Advances by what was really read, so a short read continues where it stopped.
    position_ += n;
    pieces_.feed(QByteArrayView(block.constData(), n));
    return true;
}

} // namespace sim
