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
