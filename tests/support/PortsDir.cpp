/*
 * Points two environment variables at a temporary directory and, on destruction, puts back what
 * each held before; one that was unset is unset again.
 */
#include "tests/support/PortsDir.h"

#include <QDir>
#include <QFile>

PortsDir::PortsDir()
{
    QDir().mkpath(lockDir());
    publish("KM40_PORTS_DIR", dir_.path());
    publish("KM40_LOCK_DIR", lockDir());
}

PortsDir::~PortsDir()
{
    for (const SavedVariable &variable : std::as_const(saved_)) {
        if (variable.wasSet)
            qputenv(variable.name, variable.value);
        else
            qunsetenv(variable.name);
    }
}

void PortsDir::publish(const char *name, const QString &value)
{
    // Read before the qputenv below overwrites it; wasSet tells an empty value from none.
    saved_.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    qputenv(name, QFile::encodeName(value));
}

bool PortsDir::link(const QString &name, const QString &target)
{
    return QFile::link(target, dir_.filePath(name.toLower()));
}

void PortsDir::unlink(const QString &name)
{
    QFile::remove(dir_.filePath(name.toLower()));
}
