/*
 * Records the modem line requests made on one device by putting an ioctl() of its own before the
 * next one in lookup order. Constructing a ModemLineRequests starts the single global recording
 * and destroying it ends it, so two objects must not overlap. In between, each ioctl() passes
 * through note(), which adds matching requests, and is then forwarded unchanged. One mutex guards
 * the recording against calls from other threads.
 */
#include "tests/seriallink/ModemLineRequests.h"

#include <cstdarg>
#include <mutex>

#include <dlfcn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

namespace {

struct Recording {
    dev_t device = 0;
    QStringList requests;
};

std::mutex recordingLock;
Recording *recording = nullptr;

QString linesNamed(int lines)
{
    QStringList names;
    if (lines & TIOCM_DTR)
        names << QStringLiteral("DTR");
    if (lines & TIOCM_RTS)
        names << QStringLiteral("RTS");
    return names.join(QLatin1Char(' '));
}

void note(int fd, unsigned long request, const void *argument)
{
    // Other requests, or a null argument, leave before the lock and fstat() are reached.
    const char *verb = request == TIOCMBIC ? "clear"
        : request == TIOCMBIS              ? "raise"
        : request == TIOCMSET              ? "set"
                                           : nullptr;
    if (!verb || !argument)
        return;
    const std::lock_guard<std::mutex> locked(recordingLock);
    struct stat node {};
    // Compares the device number, not a path, so a descriptor opened through a link counts too.
    if (!recording || ::fstat(fd, &node) != 0 || !S_ISCHR(node.st_mode) || node.st_rdev != recording->device)
        return;
    recording->requests << QLatin1String(verb) + QLatin1Char(' ') + linesNamed(*static_cast<const int *>(argument));
}

} // namespace

// In front of the C library's: the serial library's calls come here first.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    using Ioctl = int (*)(int, unsigned long, ...);
    // Calling ioctl() by name here would recurse without end.
    static const auto next = reinterpret_cast<Ioctl>(::dlsym(RTLD_NEXT, "ioctl"));
    note(fd, request, argument);
    return next(fd, request, argument);
}

ModemLineRequests::ModemLineRequests(dev_t device)
{
    const std::lock_guard<std::mutex> locked(recordingLock);
    recording = new Recording{device, {}};
}

ModemLineRequests::~ModemLineRequests()
{
    const std::lock_guard<std::mutex> locked(recordingLock);
    delete recording;
    recording = nullptr;
}

QStringList ModemLineRequests::requests() const
{
    const std::lock_guard<std::mutex> locked(recordingLock);
    return recording->requests;
}

int ModemLineRequests::bothCleared() const
{
    return int(requests().count(QStringLiteral("clear DTR RTS")));
}
