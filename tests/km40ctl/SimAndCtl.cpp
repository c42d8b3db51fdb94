/*
 * Runs km40sim and km40ctl as child processes for the tests. A RunningSimulator is ready once its
 * port link appears in the port directory; startCtl hands that same directory to km40ctl through
 * the environment, and finishCtl collects the exit code and both outputs. Nothing here fails a
 * test by itself: isReady(), tell() and an exit code of -1 report trouble, and the caller has to
 * check them.
 */
#include "tests/km40ctl/SimAndCtl.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>

RunningSimulator::RunningSimulator(const QStringList &arguments)
    : portsDir_(dir_.path())
{
    start(QStringLiteral("COM1"), arguments);
}

RunningSimulator::RunningSimulator(const QString &portsDir, const QString &port, const QStringList &arguments)
    : portsDir_(portsDir)
{
    start(port, arguments);
}

void RunningSimulator::start(const QString &port, const QStringList &arguments)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(KM40SIM_PATH),
                   QStringList{QStringLiteral("--ports-dir"), portsDir_, QStringLiteral("--port"), port} + arguments);
    QElapsedTimer clock;
    clock.start();
    // The link carries the port's name in lower case: COM1 is awaited as com1.
    link_ = QDir(portsDir_).filePath(port.toLower());
    // Compared with NotRunning so that a process still starting is waited for; one that has ended
    // stops the wait with ready_ false.
    while (clock.elapsed() < 5000 && process_.state() != QProcess::NotRunning) {
        if (QFileInfo::exists(link_)) {
            ready_ = true;
            return;
        }
        process_.waitForReadyRead(20);
    }
}

QString RunningSimulator::slave() const
{
    return QFileInfo(link_).symLinkTarget();
}

RunningSimulator::~RunningSimulator()
{
    // The end of its input ends km40sim, which removes its link.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool RunningSimulator::tell(const QByteArray &line)
{
    // Drops earlier output, so that an old confirmation is not taken for this one.
    process_.readAllStandardOutput();
    process_.write(line + '\n');
    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    while (!said.contains("km40sim: jumper test byte") && clock.elapsed() < 5000 && isRunning()) {
        process_.waitForReadyRead(50);
        said += process_.readAllStandardOutput();
    }
    return said.contains("km40sim: jumper test byte");
}

QString lockDirOf(const QString &portsDir)
{
    const QString dir = portsDir + QStringLiteral("/locks");
    QDir().mkpath(dir);
    return dir;
}

void startCtl(QProcess &ctl, const QString &portsDir, const QStringList &arguments, const QStringList &runner)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KM40_PORTS_DIR"), portsDir);
    environment.insert(QStringLiteral("KM40_LOCK_DIR"), lockDirOf(portsDir));
    // Logging rules inherited from the caller could change the stderr that the tests compare.
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    ctl.setProcessEnvironment(environment);
    if (runner.isEmpty())
        ctl.start(QStringLiteral(KM40CTL_PATH), arguments);
    else
        ctl.start(runner.first(), runner.mid(1) + QStringList{QStringLiteral(KM40CTL_PATH)} + arguments);
}

CtlResult finishCtl(QProcess &ctl)
{
    CtlResult result;
    // A run past 30 s is killed and gives the default result: -1 and empty outputs.
    if (!ctl.waitForFinished(30000)) {
        ctl.kill();
        ctl.waitForFinished(3000);
        return result;
    }
    // exitCode() means nothing after a crash, hence -1.
    result.exitCode = ctl.exitStatus() == QProcess::NormalExit ? ctl.exitCode() : -1;
    result.out = ctl.readAllStandardOutput();
    result.err = ctl.readAllStandardError();
    return result;
}

CtlResult runCtl(const QString &portsDir, const QStringList &arguments)
{
    QProcess ctl;
    startCtl(ctl, portsDir, arguments);
    return finishCtl(ctl);
}
