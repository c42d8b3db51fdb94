/*
 * Holds the order of steps that turns written bytes into the target file: seal, check the folder,
 * place. A step that fails on this path discards the temporary file and leaves its reason in
 * error_.
 */
#include "outputfile/OutputFile.h"

namespace outputfile {

OutputFile::OutputFile(const QString &path)
    : path_(path)
{}

OutputFile::~OutputFile()
{
    // The folder is closed last, since the temporary file is removed through it.
    discard();
    closeFolder();
}

bool OutputFile::failWith(const QString &reason)
{
    error_ = QStringLiteral("%1: %2").arg(path_, reason);
    return false;
}

QString OutputFile::folderMovedReason()
{
    return QStringLiteral("the folder was moved while the file was written");
}

QString OutputFile::folderRemovedReason()
{
    return QStringLiteral("the folder was removed while the file was written");
}

QString OutputFile::numberedName(const QString &name, int number)
{
    // "run.csv" with 2 becomes "run (2).csv"; ".profile" has its only dot at 0 and becomes
    // ".profile (2)".
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype stemEnd = dot > 0 ? dot : name.size();
    return name.left(stemEnd) + QStringLiteral(" (%1)").arg(number) + name.mid(stemEnd);
}

bool OutputFile::commit()
{
    if (failed()) {
        discard();
        return false;
    }
    if (!isOpen())
        return failNotOpen();
    if (!seal()) {
        discard();
        return false;
    }
    return placeAtTarget();
}

bool OutputFile::commitWritten()
{
    // Only a failed write on a file still open needs the salvage below.
    if (!failed() || !isOpen())
        return commit();
    const QString writeError = error_;
    if (!seal()) {
        discard();
        return false;
    }
    if (!placeAtTarget())
        return false;
    // Puts the write's error back, so a true return with failed() set means the output was cut
    // short.
    error_ = writeError;
    return true;
}

// commit()'s last step: the target at its path, never a folder that moved
// away (where nobody would look for the file).
bool OutputFile::placeAtTarget()
{
    // Checked before place(), which would rename inside the moved folder.
    if (folderMoved()) {
        failWith(folderRemoved() ? folderRemovedReason() : folderMovedReason());
        discard();
        return false;
    }
    if (!place()) {
        discard();
        return false;
    }
    return true;
}

bool writeWholeFile(const QString &path, QByteArrayView contents, QString *error)
{
    OutputFile file(path);
    if (file.open() && file.write(contents) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace outputfile
