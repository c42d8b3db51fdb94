// Windows has no DISPLAY to look for: a program started in the user's
// session has the session's desktop. Only a session without one (a service,
// a task run whether or not the user is signed in) has none: its window
// station is not visible.
#include "appstart/DisplayCheck.h"

#include <windows.h>

namespace appstart {

QString missingDisplayReason(const EnvironmentLookup &environment)
{
    Q_UNUSED(environment);
    USEROBJECTFLAGS flags{};
    const HWINSTA station = ::GetProcessWindowStation();
    if (station && ::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)
        && !(flags.dwFlags & WSF_VISIBLE))
        return QStringLiteral("no desktop: the program runs in a session without one (a service)");
    return {};
}

} // namespace appstart
