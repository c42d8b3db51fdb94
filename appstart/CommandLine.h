#pragma once

#include "appstart/ProgramIdentity.h"

#include <QString>
#include <QStringList>

namespace appstart {

// The command line of a window program. It answers --help and --version
// before any window exists (so they work without a display); every other
// argument is ignored, with a note on stderr, and changes nothing.
class CommandLine {
public:
    enum class Request { Run, Help, Version };

    // arguments without the program's own name (argv[1] on).
    explicit CommandLine(const QStringList &arguments);

    Request request() const { return request_; }
    const QStringList &ignoredArguments() const { return ignored_; }

    static QString helpText(const ProgramIdentity &identity);
    static QString versionText(const ProgramIdentity &identity);
    // The note on stderr for arguments the program does not read.
    static QString ignoredText(const ProgramIdentity &identity, const QStringList &ignored);

private:
    Request request_ = Request::Run;
    QStringList ignored_;
};

} // namespace appstart
