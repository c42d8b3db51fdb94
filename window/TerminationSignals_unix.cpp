#include "window/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace window {

namespace {

int signalPipe[2] = {-1, -1};

void noteSignal(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

void TerminationSignals::closeWindowOn(QWidget &window)
{
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    new TerminationSignals(window, signalPipe[0]);

    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::TerminationSignals(QWidget &window, int readEnd)
    : QObject(&window)
    , window_(window)
    , notifier_(new QSocketNotifier(readEnd, QSocketNotifier::Read, this))
{
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::closeWindow);
}

void TerminationSignals::closeWindow()
{
    char drained[16];
    while (::read(int(notifier_->socket()), drained, sizeof drained) > 0) {}
    window_.close();
    // Ends the event loops running now (a capture's, a message box's) and,
    // for a signal taken before the program's event loop began, that one as
    // soon as it begins.
    QCoreApplication::exit(0);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

} // namespace window
