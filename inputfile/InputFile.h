#pragma once

#include <QString>

#include <sys/stat.h>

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
class InputFile {
public:
    // What a path names.
    enum class Kind { RegularFile, Directory, Fifo, CharacterDevice, BlockDevice, Socket, Other };

    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // Opens `path` for reading. False when it cannot be looked at or opened
    // (error() holds the errno: missing, forbidden), or when it is no
    // regular file (kind() says what it is; error() is 0).
    bool open(const QString &path);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    QString path() const { return path_; }
    // What the path named when it was opened or refused.
    Kind kind() const { return kind_; }
    // The errno of the last failure, 0 when there was none.
    int error() const { return error_; }
    // The system's text for error().
    QString errorString() const;
    // The file's size when it was opened.
    qint64 size() const { return qint64(status_.st_size); }
    const struct stat &status() const { return status_; }

    // Reads up to `count` bytes at `offset` into `into`: the number read, 0
    // at the file's end, -1 on a failure (error() says which).
    qint64 readAt(qint64 offset, char *into, qint64 count);
    // The first offset at or after `offset` where the file holds data, past
    // a hole without reading it: the file's end when only a hole follows,
    // `offset` itself where the file system cannot tell.
    qint64 dataFrom(qint64 offset) const;

private:
    bool refuse(int error);

    QString path_;
    int fd_ = -1;
    int error_ = 0;
    Kind kind_ = Kind::Other;
    struct stat status_ {};
};

} // namespace inputfile
