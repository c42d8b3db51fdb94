// The writer's system calls on Windows: wide-character paths throughout, the
// temporary file flushed to disk and moved over the target in one step.
#include "outputfile/OutputFile.h"

#include "outputfile/WindowsFileNames.h"
#include "usertext/WindowsErrorText.h"

#include <QRandomGenerator>

#include <cstdio>
#include <vector>

#include <windows.h>

namespace outputfile {

namespace {

constexpr qsizetype MaxNameCharacters = 255;

HANDLE handleOf(int fd)
{
    return LongToHandle(fd);
}

int numberOf(HANDLE handle)
{
    return handle == INVALID_HANDLE_VALUE || !handle ? -1 : HandleToLong(handle);
}

const wchar_t *wide(const QString &path)
{
    return reinterpret_cast<const wchar_t *>(path.utf16());
}

QString randomSuffix()
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))]);
    return suffix;
}

// Where a link (a symbolic link, a junction on the way) finally leads; the
// path itself when it is no link.
std::optional<QString> finalPathOf(const QString &path, DWORD *error)
{
    const HANDLE file = ::CreateFileW(wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = ::GetLastError();
        return std::nullopt;
    }
    std::vector<wchar_t> resolved(32768);
    const DWORD length = ::GetFinalPathNameByHandleW(file, resolved.data(), DWORD(resolved.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    *error = ::GetLastError();
    ::CloseHandle(file);
    if (length == 0 || length >= resolved.size())
        return std::nullopt;
    return QString::fromWCharArray(resolved.data(), int(length));
}

} // namespace

bool OutputFile::fail(int error)
{
    return failWith(usertext::windowsErrorText(DWORD(error)));
}

bool OutputFile::failNotOpen()
{
    return fail(ERROR_INVALID_HANDLE);
}

bool OutputFile::openTarget()
{
    if (path_ == QLatin1String("-"))
        return openStandardOutput();
    switch (windowsNameOf(path_)) {
    case WindowsName::Null:
    case WindowsName::Console:
        return openInPlace(path_);
    case WindowsName::Device:
        return failWith(QStringLiteral("a device, not a file"));
    case WindowsName::File:
        break;
    }
    const DWORD attributes = ::GetFileAttributesW(wide(path_));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // Nothing there yet: the new file is made in its folder, whose
        // absence the temporary file's creation reports.
        if (error == ERROR_FILE_NOT_FOUND)
            return openReplacement(path_);
        return fail(int(error));
    }
    QString target = path_;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        DWORD error = 0;
        const std::optional<QString> resolved = finalPathOf(path_, &error);
        if (!resolved)
            return fail(int(error));
        target = *resolved;
        const DWORD targetAttributes = ::GetFileAttributesW(wide(target));
        if (targetAttributes != INVALID_FILE_ATTRIBUTES && (targetAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return failWith(QStringLiteral("a folder, not a file"));
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return failWith(QStringLiteral("a folder, not a file"));
    }
    return openReplacement(target);
}

// The program's standard output is written as it is, and never closed here.
bool OutputFile::openStandardOutput()
{
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == INVALID_HANDLE_VALUE || !output)
        return fail(ERROR_INVALID_HANDLE);
    // What the program printed before goes first.
    std::fflush(stdout);
    fd_ = numberOf(output);
    inPlace_ = true;
    borrowed_ = true;
    return true;
}

bool OutputFile::openInPlace(const QString &path)
{
    const HANDLE file = ::CreateFileW(wide(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail(int(::GetLastError()));
    fd_ = numberOf(file);
    inPlace_ = true;
    borrowed_ = false;
    targetPath_ = path;
    return true;
}

bool OutputFile::openReplacement(const QString &target)
{
    const QString folder = windowsFolderOf(target);
    const QString name = windowsFileNameOf(target);
    QString prefix = folder;
    if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('\\')) && !prefix.endsWith(QLatin1Char('/'))
        && !prefix.endsWith(QLatin1Char(':')))
        prefix += QLatin1Char('\\');
    // ".NAME.XXXXXX", hidden while it is written, a valid name however long NAME is.
    prefix += QLatin1Char('.') + name.left(MaxNameCharacters - 8) + QLatin1Char('.');
    HANDLE file = INVALID_HANDLE_VALUE;
    QString temporary;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = prefix + randomSuffix();
        file = ::CreateFileW(wide(temporary), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_EXISTS || attempt == 100)
                return fail(int(error));
        }
    }
    fd_ = numberOf(file);
    inPlace_ = false;
    borrowed_ = false;
    targetPath_ = target;
    temporaryPath_ = temporary;
    return true;
}

bool OutputFile::write(QByteArrayView bytes)
{
    if (failed())
        return false;
    if (!isOpen())
        return failNotOpen();
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const DWORD chunk = DWORD(std::min<qsizetype>(left, 1 << 20));
        DWORD written = 0;
        if (!::WriteFile(handleOf(fd_), data, chunk, &written, nullptr))
            return fail(int(::GetLastError()));
        if (written == 0)
            return fail(ERROR_WRITE_FAULT);
        data += written;
        left -= written;
    }
    written_ += bytes.size();
    return true;
}

bool OutputFile::truncateToWritten()
{
    LARGE_INTEGER end{};
    end.QuadPart = written_;
    return (::SetFilePointerEx(handleOf(fd_), end, nullptr, FILE_BEGIN) && ::SetEndOfFile(handleOf(fd_)))
        || fail(int(::GetLastError()));
}

bool OutputFile::finish()
{
    const HANDLE file = handleOf(fd_);
    // A console, a pipe or NUL cannot be flushed to a disk; that is no
    // failure of the output.
    if (!::FlushFileBuffers(file) && !inPlace_) {
        fail(int(::GetLastError()));
        discard();
        return false;
    }
    fd_ = -1;
    if (borrowed_)
        return true;
    if (!::CloseHandle(file)) {
        fail(int(::GetLastError()));
        discard();
        return false;
    }
    if (inPlace_)
        return true;
    if (!::SetFileAttributesW(wide(temporaryPath_), FILE_ATTRIBUTE_NORMAL)
        || !::MoveFileExW(wide(temporaryPath_), wide(targetPath_),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail(int(::GetLastError()));
        discard();
        return false;
    }
    temporaryPath_.clear();
    return true;
}

void OutputFile::discard()
{
    if (fd_ >= 0 && !borrowed_)
        ::CloseHandle(handleOf(fd_));
    fd_ = -1;
    if (!temporaryPath_.isEmpty())
        ::DeleteFileW(wide(temporaryPath_));
    temporaryPath_.clear();
}

} // namespace outputfile
