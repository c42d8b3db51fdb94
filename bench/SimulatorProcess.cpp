/*
 * Runs the simulator as a child on a chosen port and polls for the symbolic link that shows its
 * line is ready. Both constructors settle portsDir_ before start() uses it. A failed launch or a
 * missing link leaves started_ false, so check started() before opening the port.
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
    : portsDir_(dir_.path())
{
    start(program, options, QStringLiteral("COM1"));
}

SimulatorProcess::SimulatorProcess(const QString &program, const QStringList &options, const QString &portsDir,
                                   const QString &port)
    : portsDir_(portsDir)
{
    start(program, options, port);
}

void SimulatorProcess::start(const QString &program, const QStringList &options, const QString &port)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Discarded, so that the simulator's output can't mix with the figures printed on standard
    // output.
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(program,
                   options + QStringList{QStringLiteral("--ports-dir"), portsDir_, QStringLiteral("--port"), port});
    if (!process_.waitForStarted(5000))
        return;
    // The link's name is in lower case: COM1 is looked for as com1.
    const QString link = QDir(portsDir_).filePath(port.toLower());
    // At most 100 waits of 50 ms, about 5 s.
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
    process_.closeWriteChannel();
    // Escalates from end of input to terminate, then kill, blocking for about 7 s at most.
    if (!process_.waitForFinished(3000)) {
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
        process_.waitForFinished(1000);
    }
}

} // namespace bench
