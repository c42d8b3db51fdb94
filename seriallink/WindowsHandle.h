#pragma once

#include <windows.h>

namespace seriallink {

// The port keeps a Windows handle where Linux keeps a descriptor, as an int:
// a kernel handle's value fits in 32 bits (Windows keeps them so for 32-bit
// processes), and INVALID_HANDLE_VALUE comes back as -1.
inline HANDLE windowsHandle(int handle)
{
    return LongToHandle(handle);
}

inline int handleNumber(HANDLE handle)
{
    return handle == INVALID_HANDLE_VALUE || !handle ? -1 : HandleToLong(handle);
}

} // namespace seriallink
