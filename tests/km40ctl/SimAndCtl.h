#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A km40sim on COM1 of a port directory of its own, ended when this goes.
class RunningSimulator {
public:
    explicit RunningSimulator(const QStringList &arguments);
    ~RunningSimulator();
    RunningSimulator(const RunningSimulator &) = delete;
    RunningSimulator &operator=(const RunningSimulator &) = delete;

    bool isReady() const { return ready_; }
    QString portsDir() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QProcess process_;
    bool ready_ = false;
};

// What one km40ctl run gave.
struct CtlResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs km40ctl with `arguments` against the ports of `portsDir`.
CtlResult runCtl(const QString &portsDir, const QStringList &arguments);
