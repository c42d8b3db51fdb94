/*
 * Turns a typed port name into a device path, either inside the directory the environment names or
 * through a fixed table of device prefixes. The join of directory and file name exists twice, on
 * QString in resolvePortName() and on bytes in resolvePortPath(), so a change to one belongs in
 * the other too. Both vet the name before building a path from it. No device is opened here; the
 * last two functions only ask the file system about a path.
 */
#include "seriallink/PortNames.h"

#include <QFile>
#include <QRegularExpression>

#include <climits>
#include <cstdlib>

#include <sys/stat.h>

namespace seriallink {

namespace {

// Both ends belong to the range, and device numbers count from 0 at firstPort: COM18 falls in 17
// to 32 and gives 18 - 17 = 1, so /dev/ttyUSB1.
struct DeviceRange {
    int firstPort;
    int lastPort;
    const char *devicePrefix;
};

// COMn on Linux: the receiver's USB virtual COM port first, then USB-serial
// adapters, then the on-board ports.
constexpr DeviceRange DeviceTable[] = {
    {1, 16, "/dev/ttyACM"},
    {17, 32, "/dev/ttyUSB"},
    {33, 64, "/dev/ttyS"},
};

// A NUL must be refused because the path is later handed on as a C string, which would end there
// and name another file.
bool isSafeName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) && name != QLatin1String(".")
        && name != QLatin1String("..");
}

std::optional<QString> deviceFromTable(const QString &name)
{
    // Anchored at the very end: "$" alone would also match before a final
    // line feed and let "COM3\n" open COM3.
    static const QRegularExpression comPattern(QRegularExpression::anchoredPattern(QStringLiteral("COM([1-9][0-9]?)")),
                                               QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = comPattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern admits 1 to 99 without a leading zero, so toInt() cannot fail; 65 to 99 lie in
    // no range and end at the last return.
    const int number = match.captured(1).toInt();
    for (const DeviceRange &range : DeviceTable) {
        if (number >= range.firstPort && number <= range.lastPort)
            return QString::fromLatin1(range.devicePrefix) + QString::number(number - range.firstPort);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> resolvePortName(const QString &portName)
{
    return resolvePortName(portName, qEnvironmentVariable(PortsDirVariable));
}

std::optional<QString> portFileName(const QString &portName)
{
    if (!isSafeName(portName))
        return std::nullopt;
    return portName.toLower();
}

std::optional<QByteArray> resolvePortPath(const QString &portName)
{
    const QByteArray portsDir = qgetenv(PortsDirVariable);
    if (portsDir.isEmpty()) {
        // The explicit empty directory selects the table without reading the environment a second
        // time.
        const std::optional<QString> device = resolvePortName(portName, QString());
        return device ? std::optional<QByteArray>(QFile::encodeName(*device)) : std::nullopt;
    }
    const std::optional<QString> fileName = portFileName(portName);
    if (!fileName)
        return std::nullopt;
    QByteArray path = portsDir;
    if (!path.endsWith('/'))
        path += '/';
    return path + QFile::encodeName(*fileName);
}

std::optional<QByteArray> resolvePortOrDevicePath(const QString &nameOrPath)
{
    // A text with both a '/' and a NUL goes on to resolvePortPath(), where isSafeName() refuses
    // it.
    if (nameOrPath.contains(QLatin1Char('/')) && !nameOrPath.contains(QChar(0)))
        return QFile::encodeName(nameOrPath);
    return resolvePortPath(nameOrPath);
}

std::optional<QString> resolvePortName(const QString &portName, const QString &portsDir)
{
    if (portsDir.isEmpty())
        return isSafeName(portName) ? deviceFromTable(portName) : std::nullopt;
    const std::optional<QString> fileName = portFileName(portName);
    if (!fileName)
        return std::nullopt;
    // Joined by hand: QDir::filePath() takes a name that starts with ':'
    // for a resource path and returns it as it is, outside the directory.
    QString directory = portsDir;
    // "/tmp/p" and "/tmp/p/" both lead to "/tmp/p/com3" for COM3.
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    return directory + *fileName;
}

bool deviceExists(const QByteArray &devicePath)
{
    struct stat info {};
    // stat() follows links, so a link whose device is gone counts as absent, as does a path that
    // cannot be reached.
    return ::stat(devicePath.constData(), &info) == 0;
}

QByteArray deviceBehind(const QByteArray &devicePath)
{
    char resolved[PATH_MAX];
    return ::realpath(devicePath.constData(), resolved) ? QByteArray(resolved) : devicePath;
}

} // namespace seriallink
