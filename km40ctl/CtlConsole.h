#pragma once

namespace km40ctl {

// Makes the program's console take what it prints as it is meant, before
// anything is printed. On Linux a terminal reads the program's UTF-8 as its
// locale says: nothing to do. On Windows the console is switched to UTF-8
// (cmd.exe and PowerShell then show the Russian texts), and Qt's messages,
// the wire log among them, go to stderr also where no console window is
// attached (a redirected run under a scheduler).
void prepareConsole();

} // namespace km40ctl
