#include "km40ctl/TerminalColumns.h"

#include <io.h>
#include <windows.h>

namespace km40ctl {

int terminalColumns(std::FILE *stream)
{
    const int fd = ::_fileno(stream);
    if (fd < 0 || ::_isatty(fd) == 0)
        return 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE console = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (!::GetConsoleScreenBufferInfo(console, &info))
        return 0; // a character device that is no console (NUL)
    return info.srWindow.Right - info.srWindow.Left + 1;
}

} // namespace km40ctl
