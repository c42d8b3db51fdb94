#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace seriallink {

// What a UUCP lock file's content says of its owner.

// The PID of a text lock: the first number of the first line, leading blanks
// allowed (the 10-column form), ended by a blank, a line end or the content's end.
std::optional<pid_t> lockTextPid(const QByteArray &content);

// The owner of any lock: the text form, or, from content of exactly 4 bytes
// that holds no such number, the PID as a native int (the old binary form).
std::optional<pid_t> lockOwnerPid(const QByteArray &content);

// The program that a lock in Qt's form "PID\nprogram\nhost\n" names; empty
// for any other form.
QString lockOwnerProgram(const QByteArray &content);

} // namespace seriallink
