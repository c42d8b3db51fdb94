#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace seriallink {

// Where the port names of the user interface ("COM1", or any typed text)
// find a device.
//
// On Windows (PortNames_win.cpp) COMn opens the device \\.\COMn; any other
// name only when Windows lists it as a serial port (the registry's
// HARDWARE\DEVICEMAP\SERIALCOMM) and it holds no '\', '/' or ':', so that
// typed text never reaches a file, a drive or another device (NUL, LPT1).
// WindowsPortNames.h holds that rule.
//
// On Linux (PortNames_unix.cpp):
// With KM40_PORTS_DIR set, a name resolves only inside that directory, to the
// file named by the name in lower case (COM3 -> $KM40_PORTS_DIR/com3); tests,
// the demo and the simulated receiver use this. Otherwise COMn resolves by a
// fixed table:
//   COM1  - COM16  -> /dev/ttyACM0 - /dev/ttyACM15  (USB virtual COM ports)
//   COM17 - COM32  -> /dev/ttyUSB0 - /dev/ttyUSB15  (USB-serial adapters)
//   COM33 - COM64  -> /dev/ttyS0   - /dev/ttyS31    (on-board ports)
// and any other name opens nothing. A name holding '/', a NUL, or equal to
// "." or ".." never resolves, so typed text cannot leave the port namespace.
inline constexpr const char *PortsDirVariable = "KM40_PORTS_DIR";

std::optional<QString> resolvePortName(const QString &portName);

// The file a port name takes in a ports directory ("COM3" -> "com3"), or
// nothing for a name that cannot be one file in that directory. The programs
// resolve by it and the simulated receiver links its line by it.
std::optional<QString> portFileName(const QString &portName);

// The same, with the ports directory given instead of read from the
// environment (an empty directory means the fixed table).
std::optional<QString> resolvePortName(const QString &portName, const QString &portsDir);

// The device path a port name opens, as the bytes the system takes: the
// ports directory is used as the environment holds it, so a directory whose
// name is not UTF-8 still works.
std::optional<QByteArray> resolvePortPath(const QString &portName);

// What the command line's -p takes: a port name as above, or, when the text
// holds a '/', any device path ("/dev/ttyACM0", "/dev/serial/by-id/usb-...",
// "./com1"), taken as it is (encoded for the file system). Nothing for an
// empty text or a name that resolves to nothing. The windows take port names
// only.
// On Windows a device path is "\\.\" and a name as above.
std::optional<QByteArray> resolvePortOrDevicePath(const QString &nameOrPath);

// Whether the device a path names is there now.
bool deviceExists(const QByteArray &devicePath);

// What the device path leads to: on Linux the path with its links resolved,
// on Windows the system's device behind the name ("\Device\Serial0"); the
// path itself when that cannot be found.
QByteArray deviceBehind(const QByteArray &devicePath);

} // namespace seriallink
