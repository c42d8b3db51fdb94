// The writer's system calls on Windows: wide-character paths throughout, the
// temporary file flushed to disk and moved over the target in one step.
#include "outputfile/OutputFile.h"

#include "outputfile/WindowsFileNames.h"
#include "usertext/WindowsErrorText.h"

#include <QRandomGenerator>

#include <cstdio>
#include <utility>
#include <vector>

#include <windows.h>

namespace outputfile {

namespace {

constexpr qsizetype MaxNameCharacters = 255;
// How far keepBeside() counts: "NAME (2).EXT" to "NAME (99).EXT".
constexpr int MaxKeptNumber = 99;

bool exists(const QString &path)
{
    return ::GetFileAttributesW(reinterpret_cast<const wchar_t *>(path.utf16())) != INVALID_FILE_ATTRIBUTES;
}

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':'));
}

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

bool OutputFile::open()
{
    if (isOpen())
        return true;
    discard();
    closeFolder();
    error_.clear();
    written_ = 0;
    placedName_.clear();
    stage_ = Stage::Closed;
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
    stage_ = Stage::Open;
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
    stage_ = Stage::Open;
    return true;
}

QString OutputFile::folderPathOf(const QString &name) const
{
    if (folder_.isEmpty())
        return name;
    const bool separated =
        folder_.endsWith(QLatin1Char('\\')) || folder_.endsWith(QLatin1Char('/')) || folder_.endsWith(QLatin1Char(':'));
    return separated ? folder_ + name : folder_ + QLatin1Char('\\') + name;
}

bool OutputFile::openReplacement(const QString &target)
{
    folder_ = windowsFolderOf(target);
    const QString name = windowsFileNameOf(target);
    // ".NAME.XXXXXX", hidden while it is written, a valid name however long NAME is.
    const QString prefix = QLatin1Char('.') + name.left(MaxNameCharacters - 8) + QLatin1Char('.');
    HANDLE file = INVALID_HANDLE_VALUE;
    QString temporary;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = prefix + randomSuffix();
        file = ::CreateFileW(wide(folderPathOf(temporary)), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_HIDDEN, nullptr);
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
    targetName_ = name;
    temporaryName_ = temporary;
    stage_ = Stage::Open;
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

bool OutputFile::seal()
{
    if (stage_ == Stage::Sealed || stage_ == Stage::Placed)
        return true;
    if (stage_ != Stage::Open)
        return failNotOpen();
    // After a failed write only the whole writes stay.
    const bool cut = failed();
    error_.clear();
    const HANDLE file = handleOf(fd_);
    if (cut && !inPlace_) {
        LARGE_INTEGER end{};
        end.QuadPart = written_;
        if (!::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file))
            return fail(int(::GetLastError()));
    }
    // A console, a pipe or NUL cannot be flushed to a disk; that is no
    // failure of the output.
    if (!::FlushFileBuffers(file) && !inPlace_)
        return fail(int(::GetLastError()));
    fd_ = -1;
    stage_ = Stage::Closed;
    if (!borrowed_ && !::CloseHandle(file))
        return fail(int(::GetLastError()));
    stage_ = inPlace_ ? Stage::Placed : Stage::Sealed;
    return true;
}

bool OutputFile::place()
{
    if (stage_ == Stage::Placed)
        return true;
    if (stage_ != Stage::Sealed)
        return failNotOpen();
    return renameTo(targetName_, true) == 0;
}

bool OutputFile::keepAs(const QString &name)
{
    if (stage_ != Stage::Sealed)
        return failNotOpen();
    if (!isPlainName(name))
        return fail(ERROR_INVALID_NAME);
    return renameTo(name, false) == 0;
}

bool OutputFile::keepBeside(const std::function<QString(const QString &)> &companionOf)
{
    if (stage_ != Stage::Sealed)
        return failNotOpen();
    for (int number = 2; number <= MaxKeptNumber; ++number) {
        const QString candidate = numberedName(targetName_, number);
        if (companionOf && exists(folderPathOf(companionOf(candidate))))
            continue;
        const int error = renameTo(candidate, false);
        if (error == 0)
            return true;
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
            return false;
    }
    return failWith(QStringLiteral("no free name beside it to keep the file under"));
}

// Moves the sealed temporary file to `name` in its folder: over a file there
// when `replace`, else only to a name that nothing holds. Windows' error
// code of a failure, 0 on success.
int OutputFile::renameTo(const QString &name, bool replace)
{
    const QString temporary = folderPathOf(temporaryName_);
    const QString destination = folderPathOf(name);
    if (replace) {
        // Only a file is replaced: never a folder or a link put at the path
        // since it was opened.
        const DWORD there = ::GetFileAttributesW(wide(destination));
        if (there != INVALID_FILE_ATTRIBUTES && (there & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
            if (there & FILE_ATTRIBUTE_DIRECTORY)
                failWith(QStringLiteral("a folder, not a file"));
            else
                failWith(QStringLiteral("something other than a file is now at the path"));
            return ERROR_ACCESS_DENIED;
        }
    }
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!::SetFileAttributesW(wide(temporary), FILE_ATTRIBUTE_NORMAL)
        || !::MoveFileExW(wide(temporary), wide(destination), flags)) {
        const DWORD error = ::GetLastError();
        if (folderRemoved())
            failWith(folderRemovedReason());
        else
            fail(int(error));
        return int(error);
    }
    temporaryName_.clear();
    placedName_ = name;
    stage_ = Stage::Placed;
    error_.clear();
    return 0;
}

// Windows names no folder a program holds: the folder is the one at the
// target's path, and it went away when nothing is there any more.
bool OutputFile::folderRemoved() const
{
    if (inPlace_ || (temporaryName_.isEmpty() && placedName_.isEmpty()))
        return false;
    return !exists(folder_.isEmpty() ? QStringLiteral(".") : folder_);
}

bool OutputFile::folderMoved() const
{
    if (inPlace_)
        return false;
    const QString file = stage_ == Stage::Placed ? placedName_ : temporaryName_;
    return !file.isEmpty() && (folderRemoved() || !exists(folderPathOf(file)));
}

QString OutputFile::location() const
{
    if (inPlace_)
        return path_;
    const QString name = stage_ == Stage::Placed ? placedName_ : temporaryName_;
    if (name.isEmpty() || folderMoved())
        return {};
    if (stage_ == Stage::Placed && name == targetName_)
        return path_;
    return folderPathOf(name);
}

bool OutputFile::discard()
{
    if (fd_ >= 0 && !borrowed_)
        ::CloseHandle(handleOf(fd_));
    fd_ = -1;
    if (stage_ != Stage::Placed)
        stage_ = Stage::Closed;
    if (temporaryName_.isEmpty())
        return true;
    if (!::DeleteFileW(wide(folderPathOf(temporaryName_)))) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            return false;
    }
    temporaryName_.clear();
    return true;
}

// A folder is held by the files open in it: Windows refuses to move or
// remove it meanwhile, so there is no handle of its own to let go of.
void OutputFile::closeFolder() {}

} // namespace outputfile
