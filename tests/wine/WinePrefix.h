#pragma once

#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

// A wine prefix of a test's own (never the user's ~/.wine), made when this
// is made and ended, with every program wine runs in it, when it goes. The
// Windows programs under test are those of the portable package
// (WINDOWS_PROGRAMS_DIR), run as they are installed: their DLLs beside them.
class WinePrefix {
public:
    WinePrefix();
    ~WinePrefix();
    WinePrefix(const WinePrefix &) = delete;
    WinePrefix &operator=(const WinePrefix &) = delete;

    // Empty once the prefix is made, else what failed.
    QString failure() const { return failure_; }
    QString path() const { return dir_.path(); }

    // The prefix's serial ports are exactly these: ("COM1", "/dev/pts/3")...
    // Wine links dosdevices/comN to each when it starts, so this ends the
    // prefix's programs first.
    bool linkPorts(const QList<QPair<QString, QString>> &ports);

    // What runs a Windows program of the package in this prefix.
    QString runner() const;
    QStringList arguments(const QString &program, const QStringList &arguments) const;
    // `base` with what wine needs to run in this prefix.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    void start(QProcess &process, const QString &program, const QStringList &arguments) const;

    // A Linux path as a Windows program names it (wine's drive Z: is /).
    static QString windowsPath(const QString &linuxPath);
    // The package's program ("km40ctl" -> .../km40ctl.exe).
    static QString programPath(const QString &program);
    // What the prefix's C: drive holds, as paths below drive_c.
    QStringList filesOnDriveC() const;

private:
    bool prefixTool(const QStringList &arguments, int timeoutMs) const;

    QTemporaryDir dir_;
    QString failure_;
};

// The pseudo-terminal a km40sim of the Linux suite's RunningSimulator links
// as com1 in its ports folder.
QString lineOf(const QString &portsDir);
