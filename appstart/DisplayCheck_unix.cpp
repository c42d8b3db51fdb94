#include "appstart/DisplayCheck.h"

#include <QStringList>

namespace appstart {

namespace {

bool isSet(const EnvironmentLookup &environment, const char *name)
{
    return !environment(name).isEmpty();
}

// Whether one entry of QT_QPA_PLATFORM ("xcb", "wayland:option=...",
// "offscreen") finds what it needs.
bool platformHasDisplay(QString platform, const EnvironmentLookup &environment)
{
    platform = platform.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
    if (platform == QLatin1String("xcb"))
        return isSet(environment, "DISPLAY");
    if (platform.startsWith(QLatin1String("wayland")))
        return isSet(environment, "WAYLAND_DISPLAY");
    return true;
}

} // namespace

QString missingDisplayReason(const EnvironmentLookup &environment)
{
    const QString requested = environment("QT_QPA_PLATFORM");
    if (requested.trimmed().isEmpty()) {
        if (isSet(environment, "DISPLAY") || isSet(environment, "WAYLAND_DISPLAY"))
            return {};
        return QStringLiteral("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
    // A list ("wayland;xcb") is tried in order: one that can start is enough.
    const QStringList platforms = requested.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &platform : platforms) {
        if (platformHasDisplay(platform, environment))
            return {};
    }
    return QStringLiteral("no display for QT_QPA_PLATFORM=%1: DISPLAY or WAYLAND_DISPLAY is not set").arg(requested);
}

} // namespace appstart
