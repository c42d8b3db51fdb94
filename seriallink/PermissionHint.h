#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace seriallink {

// What a user who may not open serial ports needs to hear: the device and
// the fix (membership of the group dialout, then a new login).

// The window's message box text for the refused devices.
QString permissionRefusedMessage(const QStringList &devices);

// Prints the hint on stderr, once per device in a run.
void printPermissionHintOnce(const QByteArray &device);

} // namespace seriallink
