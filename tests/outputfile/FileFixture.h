/*
 * Creates files with exact bytes and permissions, and reads back the state a test compares before
 * and after a write.
 */
#pragma once

// Small file helpers for the writer's tests: contents, modes, what a folder
// holds (hidden temporary files included).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

// The explicit chmod makes the mode exact, whatever the umask is.
inline bool putFile(const QString &path, const QByteArray &contents, mode_t mode = 0644)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size()
        && file.flush() && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// The marker text keeps an unreadable file apart from an empty one.
inline QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Looks at a link itself, not at its target. When nothing is there the struct stays zeroed, so
// type and mode read as 0.
inline struct stat statOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

inline mode_t permissionsOf(const QString &path)
{
    return statOf(path).st_mode & 07777;
}

inline QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

inline bool isRoot()
{
    return ::geteuid() == 0;
}
