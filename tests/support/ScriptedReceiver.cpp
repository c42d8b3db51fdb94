/*
 * A worker thread polls the master descriptor, cuts what arrives into frames and writes back the
 * script's answers. The test's thread reads or clears the record under the mutex that guards it.
 * The descriptor is borrowed and must stay open until the destructor has joined the thread.
 */
#include "tests/support/ScriptedReceiver.h"

#include <poll.h>
#include <unistd.h>

ScriptedReceiver::ScriptedReceiver(int masterFd, Script script)
    : masterFd_(masterFd)
    , script_(std::move(script))
    , thread_([this] { run(); })
{}

ScriptedReceiver::~ScriptedReceiver()
{
    stopping_ = true;
    thread_.join();
}

QByteArray ScriptedReceiver::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

QList<QByteArray> ScriptedReceiver::frames() const
{
    std::lock_guard lock(mutex_);
    return frames_;
}

void ScriptedReceiver::clear()
{
    std::lock_guard lock(mutex_);
    received_.clear();
    frames_.clear();
}

QByteArray ScriptedReceiver::reply(const QByteArray &frame, const QByteArray &data)
{
    // Takes the code from the two characters after the first: "MAB1" with data "7" gives "MAB7"
    // and CR LF.
    return QByteArray("M") + frame.mid(1, 2) + data + "\r\n";
}

void ScriptedReceiver::run()
{
    // Holds an unfinished frame between reads, as a read may end even between CR and LF. clear()
    // does not touch it.
    QByteArray pending;
    while (!stopping_) {
        pollfd request{masterFd_, POLLIN, 0};
        if (::poll(&request, 1, 20) <= 0)
            continue;
        if (!(request.revents & POLLIN)) {
            ::usleep(10000); // nobody has the line open
            continue;
        }
        char buffer[256];
        const ssize_t got = ::read(masterFd_, buffer, sizeof buffer);
        if (got <= 0) {
            ::usleep(10000);
            continue;
        }
        // Frames are collected under the lock but answered after its release, so a script may
        // itself call received() or frames() without a deadlock.
        QList<QByteArray> complete;
        {
            std::lock_guard lock(mutex_);
            received_.append(buffer, got);
            pending.append(buffer, got);
            qsizetype end;
            while ((end = pending.indexOf("\r\n")) >= 0) {
                complete << pending.left(end + 2);
                frames_ << complete.last();
                pending.remove(0, end + 2);
            }
        }
        for (const QByteArray &frame : complete) {
            const QByteArray answer = script_(frame);
            // A reply that cannot be written shows in the test as a silent receiver.
            if (!answer.isEmpty() && ::write(masterFd_, answer.constData(), size_t(answer.size())) < 0)
                continue;
        }
    }
}
