/*
 * Splits a Windows path into folder and last name by its text alone, without asking the file
 * system, and sorts that name into null, console, other device or ordinary file, on which
 * OutputFile::open() bases its choice.
 */
#include "outputfile/WindowsFileNames.h"

#include <QRegularExpression>

namespace outputfile {

namespace {

qsizetype lastSeparator(const QString &path)
{
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}

} // namespace

QString windowsFolderOf(const QString &path)
{
    const qsizetype separator = lastSeparator(path);
    // A root keeps its separator: "C:\a.txt" gives "C:\", since "C:" alone would mean the drive's
    // current folder, while "C:\dir\a.txt" gives "C:\dir".
    if (separator >= 0)
        return path.left(separator == 0 || path.at(separator - 1) == QLatin1Char(':') ? separator + 1 : separator);
    // "C:name" lies in drive C's current folder.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':'))
        return path.left(2);
    return QString();
}

QString windowsFileNameOf(const QString &path)
{
    const qsizetype separator = lastSeparator(path);
    if (separator >= 0)
        return path.mid(separator + 1);
    return path.size() >= 2 && path.at(1) == QLatin1Char(':') ? path.mid(2) : path;
}

WindowsName windowsNameOf(const QString &path)
{
    const bool inDeviceNamespace = path.startsWith(QLatin1String("\\\\.\\")) || path.startsWith(QLatin1String("//./"))
        || path.startsWith(QLatin1String("\\\\?\\GLOBALROOT"), Qt::CaseInsensitive);
    // The name before its first dot, without the blanks Windows drops.
    QString base = windowsFileNameOf(path);
    // Without a dot indexOf() gives -1, and left(-1) keeps the whole name. "C:\x\nul .txt" comes
    // down to "nul".
    base = base.left(base.indexOf(QLatin1Char('.')));
    while (base.endsWith(QLatin1Char(' ')))
        base.chop(1);
    static const QRegularExpression reserved(
        QRegularExpression::anchoredPattern(QStringLiteral("CON|PRN|AUX|NUL|CONIN\\$|CONOUT\\$|(COM|LPT)[0-9¹²³]")),
        QRegularExpression::CaseInsensitiveOption);
    // Reserved names are tested before the prefix counts, so "\\.\NUL" is Null, while "\\.\COM10",
    // which the pattern does not match, is still a Device.
    if (reserved.match(base).hasMatch()) {
        if (base.compare(QLatin1String("NUL"), Qt::CaseInsensitive) == 0)
            return WindowsName::Null;
        if (base.compare(QLatin1String("CON"), Qt::CaseInsensitive) == 0)
            return WindowsName::Console;
        return WindowsName::Device;
    }
    return inDeviceNamespace ? WindowsName::Device : WindowsName::File;
}

} // namespace outputfile
