#pragma once

#include <QString>

namespace inputfile {

// A file the programs read because a user named it: a recording of the
// stream, its index beside it. Only a regular file is opened, and nothing at
// the path can make the program wait or touch a device: the path is looked
// at first, so that a device is never opened (opening a serial line raises
// its modem lines); it is opened without waiting (a FIFO put there
// meanwhile is not waited on for a writer) and never as a controlling
// terminal; and what was opened is looked at again. Reads go by offset, so
// the file's own position never matters, and a sparse file's holes can be
// passed over without reading them (FilePass).
//
// On Windows (InputFile_win.cpp) a path in the device namespace ("\\.\",
// where a reserved name such as COM1 or NUL leads) is refused before it is
// opened, and what is opened must be a file on a disk; holes are read.
class InputFile {
public:
    // What a path names.
    enum class Kind { RegularFile, Directory, Fifo, CharacterDevice, BlockDevice, Socket, Other };

    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // Opens `path` for reading. False when it cannot be looked at or opened
    // (error() holds the system's code: missing, forbidden), or when it is
    // no regular file (kind() says what it is; error() is 0).
    bool open(const QString &path);
    void close();
    bool isOpen() const { return handle_ != NoHandle; }

    QString path() const { return path_; }
    // What the path named when it was opened or refused.
    Kind kind() const { return kind_; }
    // True when nothing stands at the path.
    bool missing() const { return missing_; }
    // The system's code of the last failure (errno; GetLastError() on
    // Windows), 0 when there was none.
    int error() const { return error_; }
    // The system's text for error().
    QString errorString() const;
    // The file's size when it was opened.
    qint64 size() const { return size_; }

    // Reads up to `count` bytes at `offset` into `into`: the number read, 0
    // at the file's end, -1 on a failure (error() says which).
    qint64 readAt(qint64 offset, char *into, qint64 count);
    // The first offset at or after `offset` where the file holds data, past
    // a hole without reading it: the file's end when only a hole follows,
    // `offset` itself where the file system cannot tell.
    qint64 dataFrom(qint64 offset) const;

private:
    static constexpr qintptr NoHandle = -1;
    bool refuse(int error);

    QString path_;
    qintptr handle_ = NoHandle; // a descriptor, or a HANDLE on Windows
    int error_ = 0;
    bool missing_ = false;
    Kind kind_ = Kind::Other;
    qint64 size_ = 0;
};

} // namespace inputfile
