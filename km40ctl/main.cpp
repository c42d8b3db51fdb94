#include "km40ctl/CtlCommands.h"
#include "km40ctl/CtlConsole.h"
#include "km40ctl/CtlOptions.h"
#include "km40ctl/CtlOutput.h"
#include "km40ctl/CtlSignals.h"

#include "seriallink/DescriptorHeadroom.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstring>

namespace {
// What a run needs at most at once: Qt's own, the port and its claim, the
// output and its folder, with room to spare.
constexpr int DescriptorsForARun = 24;

// --json on a command line that may not be read to its end.
bool asksForJson(int argc, char *argv[])
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--json") == 0)
            return true;
    }
    return false;
}
} // namespace

int main(int argc, char *argv[])
{
    km40ctl::prepareConsole();
    using km40ctl::Output;
    Output::configure(asksForJson(argc, argv), false);
    // Before Qt starts: with too few descriptors it may not, and no port may
    // be opened or locked under such a limit.
    if (const int spare = seriallink::spareDescriptors(DescriptorsForARun); spare < DescriptorsForARun) {
        Output::fail({QStringLiteral("too-few-descriptors"),
                      QStringLiteral("too few file descriptors: %1 more can be opened, the program needs %2; "
                                     "raise the limit (ulimit -n)")
                          .arg(spare)
                          .arg(DescriptorsForARun),
                      {}});
        return Output::finish(km40ctl::IoError);
    }
    km40ctl::installSignalHandlers();

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("km40ctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KM40_VERSION));

    km40ctl::CtlOptionsParser parser;
    switch (parser.parse(QCoreApplication::arguments())) {
    case km40ctl::CtlOptionsParser::Outcome::ShowHelp:
        return Output::printData(parser.helpText().toUtf8()) ? km40ctl::Ok : km40ctl::IoError;
    case km40ctl::CtlOptionsParser::Outcome::ShowVersion:
        return Output::printData(QByteArrayLiteral("km40ctl " KM40_VERSION "\n")) ? km40ctl::Ok : km40ctl::IoError;
    case km40ctl::CtlOptionsParser::Outcome::Error:
        Output::fail(parser.failure());
        return Output::finish(km40ctl::Usage);
    case km40ctl::CtlOptionsParser::Outcome::Run:
        break;
    }
    const km40ctl::CtlRequest &request = parser.request();
    Output::configure(request.json, request.quiet, request.dataOnStdout());
    if (request.verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("km40.wire.debug=true"));
    return km40ctl::CtlCommands(request).run();
}
