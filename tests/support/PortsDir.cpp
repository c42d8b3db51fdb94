#include "support/PortsDir.h"

#include <QFile>

namespace {
constexpr const char *Variable = "KM40_PORTS_DIR";
}

PortsDir::PortsDir()
{
    hadPrevious_ = qEnvironmentVariableIsSet(Variable);
    previous_ = qgetenv(Variable);
    qputenv(Variable, dir_.path().toLocal8Bit());
}

PortsDir::~PortsDir()
{
    if (hadPrevious_)
        qputenv(Variable, previous_);
    else
        qunsetenv(Variable);
}

bool PortsDir::link(const QString &name, const QString &target)
{
    return QFile::link(target, dir_.filePath(name.toLower()));
}

void PortsDir::unlink(const QString &name)
{
    QFile::remove(dir_.filePath(name.toLower()));
}
