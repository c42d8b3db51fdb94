#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace seriallink {

// What a user who may not open serial ports needs to hear: the device and
// the fix (membership of the group dialout, then a new login). When it is a
// folder on the device's path that refuses the user (a ports folder without
// search permission), that folder is named instead: the group would not help.

// The first folder on the way to `path` that this user may not search, if any.
std::optional<QByteArray> refusingFolder(const QByteArray &path);

// The window's message box text for the refused devices.
QString permissionRefusedMessage(const QStringList &devices);

// Prints the hint on stderr, once per device in a run.
void printPermissionHintOnce(const QByteArray &device);

} // namespace seriallink
