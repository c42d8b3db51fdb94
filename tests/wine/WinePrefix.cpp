/*
 * Gives tests a wine prefix in a temporary folder and runs Windows programs in it through two
 * shell scripts. The constructor prepares the prefix and the destructor ends it. A failed
 * preparation is only recorded in failure_, so it has to be looked at before a program is started.
 * Both scripts get the prefix from the WINEPREFIX that environment() sets.
 */
#include "tests/wine/WinePrefix.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {
const QString PrefixTool = QStringLiteral(SOURCE_DIR "/tools/windows/wine-prefix.sh");
const QString Runner = QStringLiteral(SOURCE_DIR "/tools/windows/wine-run.sh");
} // namespace

WinePrefix::WinePrefix()
{
    if (!dir_.isValid())
        failure_ = QStringLiteral("no folder for the wine prefix");
    else if (!prefixTool({QStringLiteral("prepare")}, 120000))
        failure_ = QStringLiteral("wine could not make a prefix in ") + dir_.path();
}

WinePrefix::~WinePrefix()
{
    // Runs after a failed preparation too. The folder still exists here, because dir_ is destroyed
    // after this body.
    prefixTool({QStringLiteral("end")}, 30000);
}

bool WinePrefix::prefixTool(const QStringList &arguments, int timeoutMs) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(PrefixTool, arguments);
    // Also false when the script could not be started, so that case ends here as well.
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished(3000);
        return false;
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool WinePrefix::linkPorts(const QList<QPair<QString, QString>> &ports)
{
    // Each pair becomes one argument: com1 and /dev/pts/3 give "com1=/dev/pts/3".
    QStringList arguments{QStringLiteral("ports")};
    for (const auto &[name, device] : ports)
        arguments << name + u'=' + device;
    return prefixTool(arguments, 60000);
}

QString WinePrefix::runner() const
{
    return Runner;
}

QStringList WinePrefix::arguments(const QString &program, const QStringList &arguments) const
{
    return QStringList{programPath(program)} + arguments;
}

QProcessEnvironment WinePrefix::environment(QProcessEnvironment base) const
{
    // base is a copy, so the caller's environment stays unchanged; an inherited WINEPREFIX is
    // replaced.
    base.insert(QStringLiteral("WINEPREFIX"), dir_.path());
    base.remove(QStringLiteral("KM40_QT_PREFIX"));
    base.remove(QStringLiteral("WINEPATH"));
    return base;
}

void WinePrefix::start(QProcess &process, const QString &program, const QStringList &arguments) const
{
    // A process without an environment of its own gets the system's, or it would start with little
    // more than WINEPREFIX.
    process.setProcessEnvironment(environment(process.processEnvironment().isEmpty()
                                                  ? QProcessEnvironment::systemEnvironment()
                                                  : process.processEnvironment()));
    process.start(runner(), this->arguments(program, arguments));
}

QString WinePrefix::windowsPath(const QString &linuxPath)
{
    // On Linux toNativeSeparators() changes nothing, hence the replace(): /tmp/a becomes Z:\tmp\a.
    return QStringLiteral("Z:")
        + QDir::toNativeSeparators(QFileInfo(linuxPath).absoluteFilePath()).replace(u'/', u'\\');
}

QString WinePrefix::programPath(const QString &program)
{
    return QStringLiteral(WINDOWS_PROGRAMS_DIR "/") + program + QStringLiteral(".exe");
}

QStringList WinePrefix::filesOnDriveC() const
{
    const QString driveC = dir_.filePath(QStringLiteral("drive_c"));
    QStringList files;
    QDirIterator entries(driveC, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        files << QDir(driveC).relativeFilePath(entries.next());
    // The iterator promises no order; sorting lets two listings be compared.
    files.sort();
    return files;
}

QString lineOf(const QString &portsDir)
{
    // Empty when com1 is not a symbolic link.
    return QFileInfo(portsDir + QStringLiteral("/com1")).symLinkTarget();
}
