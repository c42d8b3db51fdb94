#include "outputfile/OutputFile.h"

namespace outputfile {

OutputFile::OutputFile(const QString &path)
    : path_(path)
{}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::failWith(const QString &reason)
{
    error_ = QStringLiteral("%1: %2").arg(path_, reason);
    return false;
}

bool OutputFile::open()
{
    if (isOpen())
        return true;
    discard();
    error_.clear();
    written_ = 0;
    return openTarget();
}

bool OutputFile::commit()
{
    if (failed()) {
        discard();
        return false;
    }
    if (!isOpen())
        return failNotOpen();
    return finish();
}

bool OutputFile::commitWritten()
{
    if (!failed() || !isOpen())
        return commit();
    const QString writeError = error_;
    error_.clear();
    if (!inPlace_ && !truncateToWritten()) {
        discard();
        return false;
    }
    if (!finish())
        return false;
    error_ = writeError;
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
