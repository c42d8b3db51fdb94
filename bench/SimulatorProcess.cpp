/*
 * Runs the simulator for the lifetime of one object, with its line linked in a temporary
 * directory. The constructor blocks until the link shows up or its patience ends, and the
 * destructor blocks until the child is gone or its waits run out.
 */
#include "bench/SimulatorProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace bench {

QString SimulatorProcess::locate(const QString &given)
{
    if (!given.isEmpty())
        return given;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../sim/km40sim"));
}

SimulatorProcess::SimulatorProcess(const QString &program, const QStringList &options)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(program,
                   options
                       + QStringList{QStringLiteral("--ports-dir"), dir_.path(), QStringLiteral("--port"),
                                     QStringLiteral("COM1")});
    if (!process_.waitForStarted(5000))
        return;
    const QString link = dir_.filePath(QStringLiteral("com1"));
    // The link is the sign of readiness: 100 looks, 50 ms apart, allow about five seconds after
    // the process has started.
    for (int attempt = 0; attempt < 100 && !started_; ++attempt) {
        started_ = QFileInfo(link).isSymLink();
        if (!started_)
            QThread::msleep(50);
    }
}

SimulatorProcess::~SimulatorProcess()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // Escalates from end of input to terminate and then kill, waiting at most 3 + 3 + 1 seconds.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(3000)) {
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
        process_.waitForFinished(1000);
    }
}

} // namespace bench
