#pragma once

#include "seriallink/UsbIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// A sysfs tree in a temporary folder, published as the sysfs root for as
// long as the object lives; needs the serial library.
class FakeSysfs {
public:
    // A USB device of the tree, and the KM40's description of itself.
    static inline const QString UsbDevice = QStringLiteral("devices/pci0000:00/usb1/1-2");

    FakeSysfs() { qputenv(seriallink::SysfsRootVariable, QFile::encodeName(dir.path())); }
    ~FakeSysfs() { qunsetenv(seriallink::SysfsRootVariable); }

    // <root>/class/tty/<tty>/device -> <root>/<deviceFolder>
    void linkTty(const QString &tty, const QString &deviceFolder)
    {
        QVERIFY(QDir().mkpath(dir.filePath(deviceFolder)));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("class/tty/") + tty)));
        QVERIFY(QFile::link(dir.filePath(deviceFolder), dir.filePath(QStringLiteral("class/tty/%1/device").arg(tty))));
    }
    void attribute(const QString &folder, const char *name, const QByteArray &value)
    {
        const QString path = dir.filePath(folder + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(value);
    }
    void describeKm40()
    {
        attribute(UsbDevice, "idVendor", "0483\n");
        attribute(UsbDevice, "idProduct", "5740\n");
        attribute(UsbDevice, "manufacturer", "Кварц-М\n");
        attribute(UsbDevice, "product", "KM40 receiver\n");
        attribute(UsbDevice, "serial", "A1B2C3\n");
    }
    // The terminal `tty` (its name in /dev) is the KM40's USB interface.
    void makeKm40Interface(const QString &tty)
    {
        describeKm40();
        linkTty(tty, UsbDevice + QStringLiteral("/1-2:1.0"));
    }

    QTemporaryDir dir;
};
