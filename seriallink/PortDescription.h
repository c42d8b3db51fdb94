#pragma once

#include <QString>

namespace seriallink {

// What the port list shows of a port name, so that two receivers can be
// told apart: the device it opens and, for a USB device, its vendor and
// product (ids and texts) and its serial number, one per line. Empty for a
// name that opens no device.
QString portDescription(const QString &portName);

} // namespace seriallink
