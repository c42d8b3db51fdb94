/*
 * Attaches to the parent's console and reopens on it only the standard streams that had no handle.
 */
#include "appstart/ParentConsole.h"

#include <cstdio>

#include <windows.h>

namespace appstart {

namespace {

bool hasHandle(DWORD which)
{
    const HANDLE handle = ::GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE;
}

} // namespace

void reachParentConsole()
{
    // Both are read before AttachConsole, which can itself change the standard handles.
    const bool output = hasHandle(STD_OUTPUT_HANDLE);
    const bool error = hasHandle(STD_ERROR_HANDLE);
    // Without a parent console the attach fails and the streams stay as they are.
    if ((output && error) || !::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    ::SetConsoleOutputCP(CP_UTF8);
    if (!output)
        (void)!std::freopen("CONOUT$", "w", stdout);
    if (!error)
        (void)!std::freopen("CONOUT$", "w", stderr);
}

} // namespace appstart
