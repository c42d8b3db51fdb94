/*
 * Opens a disk file through the Windows API and reads it by offset. open() resolves the full path
 * first, turns away device names and folders by that path, and checks the opened handle's type
 * before taking its size. Failures in open() pass through refuse(), which also closes a handle
 * already stored.
 */
#include "inputfile/InputFile.h"

#include <QDir>

#include <windows.h>

namespace inputfile {

namespace {

HANDLE handleOf(qintptr handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// The full path Windows resolves `path` to: "\\.\COM1" for a reserved
// device name, even with a folder or an extension in front of it.
std::wstring fullPathOf(const QString &path)
{
    const std::wstring given = QDir::toNativeSeparators(path).toStdWString();
    // Asked with no buffer, the call returns the length needed with the terminating zero; the
    // second call returns it without. For a path of four characters these are 5 and 4.
    const DWORD length = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return given;
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(given.c_str(), length, full.data(), nullptr);
    // A result that is not below the length means the path no longer fitted; the string is emptied
    // and the given path used instead.
    full.resize(written < length ? written : 0);
    return full.empty() ? given : full;
}

bool inDeviceNamespace(const std::wstring &path)
{
    // rfind() from position 0 can match only at the start, so this is a prefix test.
    return path.rfind(L"\\\\.\\", 0) == 0 || path.rfind(L"\\\\?\\GLOBALROOT", 0) == 0;
}

} // namespace

InputFile::~InputFile()
{
    close();
}

void InputFile::close()
{
    if (handle_ != NoHandle)
        ::CloseHandle(handleOf(handle_));
    handle_ = NoHandle;
}

bool InputFile::refuse(int error)
{
    error_ = error;
    missing_ = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    close();
    return false;
}

bool InputFile::open(const QString &path)
{
    close();
    path_ = path;
    error_ = 0;
    missing_ = false;
    kind_ = Kind::Other;
    size_ = 0;
    // Looked at before it is opened: a device (COM1, NUL, a pipe) never is.
    const std::wstring full = fullPathOf(path);
    if (inDeviceNamespace(full)) {
        kind_ = Kind::CharacterDevice;
        return refuse(0);
    }
    const DWORD attributes = ::GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return refuse(int(::GetLastError()));
    // Caught here, a folder is reported by its kind with error 0; CreateFileW() without backup
    // semantics would just deny access.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        kind_ = Kind::Directory;
        return refuse(0);
    }
    // The sharing flags let other programs go on writing, renaming or deleting the file while it
    // is open here.
    const HANDLE file =
        ::CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return refuse(int(::GetLastError()));
    // Stored before the checks below, so that refuse() closes it.
    handle_ = reinterpret_cast<qintptr>(file);
    // What was opened may have been put there after the look.
    switch (::GetFileType(file)) {
    case FILE_TYPE_DISK:
        kind_ = Kind::RegularFile;
        break;
    case FILE_TYPE_PIPE:
        kind_ = Kind::Fifo;
        return refuse(0);
    case FILE_TYPE_CHAR:
        kind_ = Kind::CharacterDevice;
        return refuse(0);
    default:
        return refuse(0);
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size))
        return refuse(int(::GetLastError()));
    size_ = qint64(size.QuadPart);
    return true;
}

QString InputFile::errorString() const
{
    if (error_ == 0)
        return QString();
    // FormatMessageW() allocates the text itself and writes its address here, hence the cast and
    // the LocalFree() below.
    wchar_t *text = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, DWORD(error_), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString message =
        length > 0 ? QString::fromWCharArray(text, int(length)).trimmed() : QStringLiteral("error %1").arg(error_);
    if (text)
        ::LocalFree(text);
    return message;
}

qint64 InputFile::readAt(qint64 offset, char *into, qint64 count)
{
    if (handle_ == NoHandle || offset < 0 || count < 0) {
        error_ = ERROR_INVALID_HANDLE;
        return -1;
    }
    // The OVERLAPPED record carries the offset in two halves: 0x100000002 becomes Offset 2 and
    // OffsetHigh 1.
    OVERLAPPED at{};
    at.Offset = DWORD(quint64(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(quint64(offset) >> 32);
    DWORD read = 0;
    // ReadFile() counts in 32 bits, so a larger request is cut and gives a short read.
    const DWORD wanted = DWORD(count < qint64(MAXDWORD) ? count : qint64(MAXDWORD));
    if (!::ReadFile(handleOf(handle_), into, wanted, &read, &at)) {
        const DWORD error = ::GetLastError();
        // With an explicit offset, reading at the end is reported as an error; callers expect 0
        // there.
        if (error == ERROR_HANDLE_EOF)
            return 0;
        error_ = int(error);
        return -1;
    }
    return qint64(read);
}

// FilePass therefore counts no hole bytes and receives the zeros as ordinary bytes.
qint64 InputFile::dataFrom(qint64 offset) const
{
    // Holes are read as the zeros they hold.
    return offset;
}

} // namespace inputfile
