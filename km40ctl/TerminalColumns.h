#pragma once

#include <cstdio>

namespace km40ctl {

// How many columns the terminal behind `stream` shows, or 0 when the stream
// is no terminal (a file, a pipe, a log). Linux: TerminalColumns_unix.cpp,
// Windows: TerminalColumns_win.cpp.
int terminalColumns(std::FILE *stream);

} // namespace km40ctl
