#include "sim/PtyLine.h"

#include "seriallink/PortNames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

PtyLine::PtyLine()
{
    masterFd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (masterFd_ < 0 || ::grantpt(masterFd_) != 0 || ::unlockpt(masterFd_) != 0) {
        error_ = QStringLiteral("cannot open a pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        if (masterFd_ >= 0)
            ::close(masterFd_);
        masterFd_ = -1;
        return;
    }
    slavePath_ = QString::fromLocal8Bit(::ptsname(masterFd_));
    // Line settings made on the master apply to the slave: raw bytes, no echo,
    // no line editing, until a program sets its own.
    termios tio{};
    if (::tcgetattr(masterFd_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B115200);
        ::cfsetospeed(&tio, B115200);
        ::tcsetattr(masterFd_, TCSANOW, &tio);
    }
    // Until a slave has been opened and closed once, the master does not
    // report the hang-up by which the simulator tells that nobody has the line
    // open; open and close it here so that it does.
    const int slaveFd = ::open(::ptsname(masterFd_), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slaveFd >= 0)
        ::close(slaveFd);
}

PtyLine::~PtyLine()
{
    hangUp();
}

void PtyLine::send(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size() && masterFd_ >= 0) {
        const ssize_t n = ::write(masterFd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd request{masterFd_, POLLOUT, 0};
            if (::poll(&request, 1, 100) > 0 && (request.revents & POLLNVAL))
                return;
            if (request.revents & POLLHUP)
                ::usleep(5000); // a full line nobody has open: wait for a reader
        } else if (n < 0 && errno != EINTR) {
            return;
        }
    }
}

QByteArray PtyLine::receive(int timeoutMs, int expected)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (masterFd_ >= 0) {
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0 || (expected > 0 && got.size() >= expected))
            break;
        pollfd request{masterFd_, POLLIN, 0};
        if (::poll(&request, 1, left) <= 0)
            continue;
        if (!(request.revents & POLLIN)) {
            // Nobody has the slave open (POLLHUP): wait a little.
            ::usleep(5000);
            continue;
        }
        char buffer[512];
        const ssize_t n = ::read(masterFd_, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, n);
        else
            ::usleep(5000);
    }
    return got;
}

bool PtyLine::linkAs(const QString &directory, const QString &portName)
{
    const std::optional<QString> fileName = seriallink::portFileName(portName);
    if (!fileName) {
        error_ = QStringLiteral("'%1' cannot be a port name").arg(portName);
        return false;
    }
    if (!QDir().mkpath(directory)) {
        error_ = QStringLiteral("cannot create the port directory %1").arg(directory);
        return false;
    }
    const QString path = QDir(directory).absoluteFilePath(*fileName);
    const QFileInfo existing(path);
    if (existing.isSymLink() && !existing.exists()) {
        QFile::remove(path);
    } else if (existing.exists() || existing.isSymLink()) {
        error_ = QStringLiteral("%1 already exists (another simulated receiver on that port?)").arg(path);
        return false;
    }
    if (::symlink(slavePath_.toLocal8Bit().constData(), path.toLocal8Bit().constData()) != 0) {
        error_ = QStringLiteral("cannot link %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    linkPath_ = path;
    return true;
}

void PtyLine::unlink()
{
    if (linkPath_.isEmpty())
        return;
    // Only a link that still leads to this line's slave is ours to remove.
    char target[4096];
    const QByteArray link = linkPath_.toLocal8Bit();
    const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
    if (length > 0 && QString::fromLocal8Bit(target, length) == slavePath_)
        ::unlink(link.constData());
    linkPath_.clear();
}

void PtyLine::discardUnread()
{
    if (masterFd_ < 0)
        return;
    // The slave keeps its input across closes; only its own side can flush
    // it. Opened and closed again, the master goes on reporting the hang-up.
    const int slaveFd = ::open(::ptsname(masterFd_), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slaveFd < 0)
        return;
    ::tcflush(slaveFd, TCIFLUSH);
    ::close(slaveFd);
}

void PtyLine::hangUp()
{
    unlink();
    if (masterFd_ >= 0) {
        ::close(masterFd_);
        masterFd_ = -1;
    }
}

} // namespace sim
