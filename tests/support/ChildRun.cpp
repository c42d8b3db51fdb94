/*
 * Forks children for tests: one kind sends the bytes of a callback back through a pipe, the other
 * exits at once to leave an unused process number. The parent reads the pipe to its end before
 * reaping, since a child with more output than the pipe holds would otherwise block forever.
 */
#include "tests/support/ChildRun.h"

#include <cerrno>

#include <sys/wait.h>
#include <unistd.h>

namespace {

void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so the loop continues from where it stopped.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

} // namespace

QByteArray runInChild(const std::function<bool()> &prepare, const std::function<QByteArray()> &work,
                      const QByteArray &refusal)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return QByteArrayLiteral("child failed");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        writeAll(channel[1], prepare() ? work() : refusal);
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray result;
    char buffer[4096];
    // Zero means that every write end is closed, which is why the parent closes its own first.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            result.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QByteArrayLiteral("child failed");
    return result;
}

pid_t deadPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}
