#pragma once

#include "inputfile/InputFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace inputfile {

// What a path that is no regular file names, for a refusal: "a directory",
// "a FIFO", "a character device", ...
QString kindText(InputFile::Kind kind);

// A small file a user named (a plan, a reference trace, a report), read
// whole through an InputFile: nothing when it cannot be opened, is no
// regular file, holds more than `maxBytes` or cannot be read, with `error`
// saying why ("No such file or directory", "a directory, not a regular
// file", "larger than 4 MiB").
std::optional<QByteArray> readWholeFile(const QString &path, qint64 maxBytes, QString &error);

} // namespace inputfile
