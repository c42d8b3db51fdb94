#pragma once

namespace appstart {

// Makes what the program prints (--help, --version, its notes on stderr)
// reach the console it was started from. On Linux it does already. A
// Windows window program gets no console of its own: started from cmd.exe or
// PowerShell without redirection, it writes into its parent's console; a
// redirected output stays where it was sent.
void reachParentConsole();

} // namespace appstart
