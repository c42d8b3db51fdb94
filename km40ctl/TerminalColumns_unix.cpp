#include "km40ctl/TerminalColumns.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace km40ctl {

int terminalColumns(std::FILE *stream)
{
    const int fd = ::fileno(stream);
    if (fd < 0 || ::isatty(fd) != 1)
        return 0;
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return 80; // a terminal that does not say: the smallest usual one
    return size.ws_col;
}

} // namespace km40ctl
