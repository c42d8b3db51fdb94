#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace bench {

// km40sim as a child process, its line linked as COM1 in a port directory of
// its own, or as another port of a shared one. The simulator stops with the
// end of its input; the destructor closes that input and waits for it.
class SimulatorProcess {
public:
    // The simulator given on the command line, else the one built beside
    // this program (BUILD/sim/km40sim next to BUILD/bench/...).
    static QString locate(const QString &given);

    SimulatorProcess(const QString &program, const QStringList &options);
    // On `port` of a port directory several simulators share (a bench).
    SimulatorProcess(const QString &program, const QStringList &options, const QString &portsDir, const QString &port);
    ~SimulatorProcess();

    // False when the simulator did not link its line within a few seconds.
    bool started() const { return started_; }
    QString portsDir() const { return portsDir_; }
    qint64 pid() const { return process_.processId(); }

private:
    void start(const QString &program, const QStringList &options, const QString &port);

    QTemporaryDir dir_;
    QString portsDir_;
    QProcess process_;
    bool started_ = false;
};

} // namespace bench
