#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace seriallink {

// What a USB device says of itself, read from sysfs on Linux and from the
// device's properties (SetupAPI) on Windows: the ids as four hex digits
// ("0483"), the texts as the device gives them (empty when it gives none).
struct UsbIdentity {
    QString vendorId;
    QString productId;
    QString manufacturer;
    QString product;
    QString serialNumber;

    bool operator==(const UsbIdentity &) const = default;
};

// The USB device behind the device path a port name opens ("/dev/ttyACM0",
// a link to it; "\\.\COM3"), or nothing for a port that is no USB device.
std::optional<UsbIdentity> usbIdentityOfPort(const QByteArray &devicePath);

// Linux: overrides the sysfs root (tests); by default /sys.
inline constexpr const char *SysfsRootVariable = "KM40_SYSFS_ROOT";

QByteArray sysfsRoot();

// The USB device behind a terminal device ("/dev/ttyACM0"; links resolved by
// the caller): found from <sysfs>/class/tty/<name>/device up to the first
// folder that holds idVendor. Nothing for a terminal that is no USB device
// (on-board ports, pseudo-terminals).
std::optional<UsbIdentity> usbIdentityOf(const QByteArray &canonicalDevice);

} // namespace seriallink
