/*
 * Opens a path for reading only when it names a regular file, then serves reads by offset from the
 * descriptor it keeps. open() checks the kind twice, by path and by descriptor, and its failures
 * leave through refuse(), which records the code and closes.
 */
#include "inputfile/InputFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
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
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// The code arrives by value, so close() cannot change it through errno. 0 stands for a path that
// was found but is no regular file.
bool InputFile::refuse(int error)
{
    error_ = error;
    close();
    return false;
}

bool InputFile::open(const QString &path)
{
    close();
    path_ = path;
    error_ = 0;
    kind_ = Kind::Other;
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: a device or a FIFO is never opened.
    if (::stat(name.constData(), &status_) != 0)
        return refuse(errno);
    kind_ = kindOf(status_.st_mode);
    if (kind_ != Kind::RegularFile)
        return refuse(0);
    fd_ = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0)
        return refuse(errno);
    // What was opened may have been put there after the look.
    if (::fstat(fd_, &status_) != 0)
        return refuse(errno);
    kind_ = kindOf(status_.st_mode);
    if (kind_ != Kind::RegularFile)
        return refuse(0);
    return true;
}

QString InputFile::errorString() const
{
    return error_ == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error_));
}

qint64 InputFile::readAt(qint64 offset, char *into, qint64 count)
{
    if (fd_ < 0 || offset < 0 || count < 0) {
        error_ = EBADF;
        return -1;
    }
    // A signal can interrupt pread() before it has read anything; that is tried again, not
    // reported.
    ssize_t n;
    do
        n = ::pread(fd_, into, size_t(count), off_t(offset));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        error_ = errno;
    return qint64(n);
}

qint64 InputFile::dataFrom(qint64 offset) const
{
    if (fd_ < 0)
        return offset;
    // This moves the descriptor's own position, which does not disturb readAt(), since pread()
    // takes its offset as an argument.
    const off_t data = ::lseek(fd_, off_t(offset), SEEK_DATA);
    if (data >= off_t(offset))
        return qint64(data);
    // Nothing but a hole from here to the end.
    if (data < 0 && errno == ENXIO) {
        struct stat now {};
        // An offset past the end also gives ENXIO; the maximum keeps the result from going
        // backwards, so offset 100 in a file of 80 bytes stays 100.
        if (::fstat(fd_, &now) == 0)
            return std::max(offset, qint64(now.st_size));
    }
    return offset;
}

} // namespace inputfile
