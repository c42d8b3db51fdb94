#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary port directory, published as KM40_PORTS_DIR for as long as the
// object lives, into which tests link devices under port names.
class PortsDir {
public:
    PortsDir();
    ~PortsDir();
    PortsDir(const PortsDir &) = delete;
    PortsDir &operator=(const PortsDir &) = delete;

    QString path() const { return dir_.path(); }
    // Links `target` as the port `name` ("COM3" becomes the file com3).
    bool link(const QString &name, const QString &target);
    void unlink(const QString &name);

private:
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPrevious_ = false;
};
