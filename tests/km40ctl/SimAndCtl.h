#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A km40sim on COM1 of a port directory of its own, or on a port of a
// directory several share (a bench of receivers), ended when this goes.
class RunningSimulator {
public:
    explicit RunningSimulator(const QStringList &arguments);
    RunningSimulator(const QString &portsDir, const QString &port, const QStringList &arguments);
    ~RunningSimulator();
    RunningSimulator(const RunningSimulator &) = delete;
    RunningSimulator &operator=(const RunningSimulator &) = delete;

    bool isReady() const { return ready_; }
    bool isRunning() const { return process_.state() == QProcess::Running; }
    QString portsDir() const { return portsDir_; }
    // Where the port's link leads: "/dev/pts/5".
    QString slave() const;
    // Types `line` on the simulator's input ("open": the jumpers J0 and J1
    // opened) and waits for it to confirm the change.
    bool tell(const QByteArray &line);

private:
    void start(const QString &port, const QStringList &arguments);

    QTemporaryDir dir_;
    QString portsDir_;
    QString link_;
    QProcess process_;
    bool ready_ = false;
};

// What one km40ctl run gave.
struct CtlResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The lock folder km40ctl uses for the ports of `portsDir` (KM40_LOCK_DIR):
// inside it, so that a test sees the locks its runs leave.
QString lockDirOf(const QString &portsDir);

// Starts km40ctl with `arguments` against the ports (and locks) of `portsDir`;
// through `runner` when given, a command that runs the program after it
// (setpriv ... as another user).
void startCtl(QProcess &ctl, const QString &portsDir, const QStringList &arguments, const QStringList &runner = {});
// Runs km40ctl with `arguments` against the ports of `portsDir`.
CtlResult runCtl(const QString &portsDir, const QStringList &arguments);
// What a started km40ctl gave once it ended (within 30 s).
CtlResult finishCtl(QProcess &ctl);
