#pragma once

// The built programs, run as separate processes the way a user starts them.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace programs {

// One of the two window programs.
struct Program {
    const char *command;
    QString path;
};

inline const Program Console{"km40-rxpanel", QStringLiteral(RXPANEL_PATH)};
inline const Program Monitor{"km40-monitor", QStringLiteral(MONITOR_PATH)};

inline QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

// What a finished run of a program left.
struct Run {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString out;
    QString err;
};

inline Run run(const QString &path, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(path, arguments);
    Run result;
    result.finished = process.waitForFinished(20000);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(2000);
    }
    result.status = process.exitStatus();
    result.code = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace programs
