#include "bench/PseudoTerminalPorts.h"

#include <QFile>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace bench {

PseudoTerminalPorts::PseudoTerminalPorts(int count)
{
    for (int n = 1; n <= count; ++n) {
        const int master = ::open("/dev/ptmx", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0)
            return;
        const char *slave = (::grantpt(master) == 0 && ::unlockpt(master) == 0) ? ::ptsname(master) : nullptr;
        const QString link = dir_.filePath(QStringLiteral("com%1").arg(n));
        if (!slave || !QFile::link(QString::fromLocal8Bit(slave), link)) {
            ::close(master);
            return;
        }
        masters_.push_back(master);
    }
}

PseudoTerminalPorts::~PseudoTerminalPorts()
{
    for (const int master : masters_)
        ::close(master);
}

} // namespace bench
