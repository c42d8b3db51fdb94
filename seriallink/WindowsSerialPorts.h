#pragma once

#include <QStringList>

namespace seriallink {

// The serial ports Windows knows now: the port names (values) of the
// registry's HARDWARE\DEVICEMAP\SERIALCOMM, as the drivers of present ports
// enter them ("COM3", and names such as "CNCA0" of other drivers).
QStringList listedSerialPorts();

// Every port name a user could open now: those of listedSerialPorts() and
// the COMn names the system's device namespace holds (QueryDosDevice), COMn
// first in the order of their numbers, then the others by name.
QStringList presentPortNames();

} // namespace seriallink
