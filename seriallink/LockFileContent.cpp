/*
 * Reads the owner's PID and program name out of a lock file's bytes, without touching the file.
 * The text parser runs first, and both the binary reading and the program name depend on its
 * verdict. The PortLockFile members forward to the free functions.
 */
#include "seriallink/LockFileContent.h"

#include "seriallink/PortLockFile.h"

#include <QList>

#include <cstring>

namespace seriallink {

std::optional<pid_t> lockTextPid(const QByteArray &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    long long pid = 0;
    const qsizetype firstDigit = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        pid = pid * 10 + (text[i] - '0');
        // Tested after each digit, so a long run of digits cannot overflow: 2147483647 passes,
        // 2147483648 is refused.
        if (pid > 0x7fffffff)
            return std::nullopt;
    }
    if (i == firstDigit || pid <= 0)
        return std::nullopt;
    if (i < text.size() && text[i] != '\n' && text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
        return std::nullopt;
    return pid_t(pid);
}

std::optional<pid_t> lockOwnerPid(const QByteArray &content)
{
    // Text goes first because "812\n" is 4 bytes long too and would otherwise be read as a binary
    // int.
    if (const std::optional<pid_t> pid = lockTextPid(content))
        return pid;
    if (content.size() != qsizetype(sizeof(int)))
        return std::nullopt;
    int binary = 0;
    std::memcpy(&binary, content.constData(), sizeof binary);
    return binary > 0 ? std::optional<pid_t>(binary) : std::nullopt;
}

QString lockOwnerProgram(const QByteArray &content)
{
    if (!lockTextPid(content))
        return QString();
    const QList<QByteArray> lines = content.split('\n');
    // "812\nminicom\n" splits into three pieces, the last one empty; "812\nminicom" gives two and
    // names no program.
    if (lines.size() < 3) // Qt's form ends its program line with a line end
        return QString();
    const QByteArray program = lines.at(1).trimmed();
    return program.contains('\0') ? QString() : QString::fromUtf8(program);
}

std::optional<pid_t> PortLockFile::ownerPid(const QByteArray &content)
{
    return lockOwnerPid(content);
}

QString PortLockFile::ownerProgram(const QByteArray &content)
{
    return lockOwnerProgram(content);
}

} // namespace seriallink
