#pragma once

#include <QProcess>

// Ends a child process that the test started: asks it to terminate, then
// kills it if it does not.
inline void endChildProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(1000);
    }
}
