/*
 * Holds a regular file open behind a descriptor and reads it by offset. open() clears what the
 * last path left, checks the kind by path and again by descriptor, and takes the size from the
 * second look; a failure goes through refuse(), so no descriptor stays open after it.
 */
#include "inputfile/InputFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace inputfile {

namespace {

InputFile::Kind kindOf(mode_t mode)
{
    using Kind = InputFile::Kind;
    if (S_ISREG(mode))
        return Kind::RegularFile;
    if (S_ISDIR(mode))
        return Kind::Directory;
    if (S_ISFIFO(mode))
        return Kind::Fifo;
    if (S_ISCHR(mode))
        return Kind::CharacterDevice;
    if (S_ISBLK(mode))
        return Kind::BlockDevice;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    return Kind::Other;
}

} // namespace

InputFile::~InputFile()
{
    close();
}

void InputFile::close()
{
    if (handle_ != NoHandle)
        ::close(int(handle_));
    handle_ = NoHandle;
}

bool InputFile::refuse(int error)
{
    error_ = error;
    // Only ENOENT counts as missing: a path that leads through a regular file as if it were a
    // folder fails with ENOTDIR and does not.
    missing_ = error == ENOENT;
    close();
    return false;
}

bool InputFile::open(const QString &path)
{
    close();
    path_ = path;
    error_ = 0;
    missing_ = false;
    kind_ = Kind::Other;
    size_ = 0;
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: a device or a FIFO is never opened.
    struct stat status {};
    if (::stat(name.constData(), &status) != 0)
        return refuse(errno);
    kind_ = kindOf(status.st_mode);
    if (kind_ != Kind::RegularFile)
        return refuse(0);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refuse(errno);
    // Stored before the second look, so that refuse() closes the descriptor if that look fails.
    handle_ = fd;
    // What was opened may have been put there after the look.
    if (::fstat(fd, &status) != 0)
        return refuse(errno);
    kind_ = kindOf(status.st_mode);
    if (kind_ != Kind::RegularFile)
        return refuse(0);
    size_ = qint64(status.st_size);
    return true;
}

QString InputFile::errorString() const
{
    return error_ == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error_));
}

qint64 InputFile::readAt(qint64 offset, char *into, qint64 count)
{
    if (handle_ == NoHandle || offset < 0 || count < 0) {
        error_ = EBADF;
        return -1;
    }
    // Declared outside the loop because its condition tests n; a read interrupted by a signal is
    // repeated.
    ssize_t n;
    do
        n = ::pread(int(handle_), into, size_t(count), off_t(offset));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        error_ = errno;
    return qint64(n);
}

qint64 InputFile::dataFrom(qint64 offset) const
{
    if (handle_ == NoHandle)
        return offset;
    const int fd = int(handle_);
    const off_t data = ::lseek(fd, off_t(offset), SEEK_DATA);
    // An offset inside stored data comes back unchanged; one inside a hole moves to the hole's
    // end.
    if (data >= off_t(offset))
        return qint64(data);
    // Nothing but a hole from here to the end.
    if (data < 0 && errno == ENXIO) {
        struct stat now {};
        // The size is asked for anew, as the file may have grown since open(). The maximum keeps
        // the result at or after the offset, so a caller's subtraction cannot go negative.
        if (::fstat(fd, &now) == 0)
            return std::max(offset, qint64(now.st_size));
    }
    return offset;
}

} // namespace inputfile
