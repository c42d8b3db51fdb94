#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>

// A temporary port directory, published as KM40_PORTS_DIR for as long as the
// object lives, into which tests link devices under port names. Its "locks"
// folder is published as KM40_LOCK_DIR: the ports' lock files go there, not
// to the machine's lock directory.
class PortsDir {
public:
    PortsDir();
    ~PortsDir();
    PortsDir(const PortsDir &) = delete;
    PortsDir &operator=(const PortsDir &) = delete;

    QString path() const { return dir_.path(); }
    QString lockDir() const { return dir_.filePath(QStringLiteral("locks")); }
    // Links `target` as the port `name` ("COM3" becomes the file com3).
    bool link(const QString &name, const QString &target);
    void unlink(const QString &name);

private:
    QTemporaryDir dir_;
    struct SavedVariable {
        const char *name;
        bool wasSet;
        QByteArray value;
    };
    void publish(const char *name, const QString &value);

    QList<SavedVariable> saved_;
};
