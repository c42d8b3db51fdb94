#include "km40ctl/CtlCommands.h"
#include "km40ctl/CtlConsole.h"
#include "km40ctl/CtlOptions.h"
#include "km40ctl/CtlOutput.h"
#include "km40ctl/CtlSignals.h"

#include "seriallink/DescriptorHeadroom.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

namespace {
// What a run needs at most at once: Qt's own, the port and its claim, the
// output and its folder, with room to spare.
constexpr int DescriptorsForARun = 24;
} // namespace

int main(int argc, char *argv[])
{
    km40ctl::prepareConsole();
    // Before Qt starts: with too few descriptors it may not, and no port may
    // be opened or locked under such a limit.
    if (const int spare = seriallink::spareDescriptors(DescriptorsForARun); spare < DescriptorsForARun) {
        std::fprintf(stderr,
                     "km40ctl: too few file descriptors: %d more can be opened, the program needs %d; "
                     "raise the limit (ulimit -n)\n",
                     spare, DescriptorsForARun);
        return km40ctl::IoError;
    }
    km40ctl::installSignalHandlers();

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("km40ctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KM40_VERSION));

    km40ctl::CtlOptionsParser parser;
    switch (parser.parse(QCoreApplication::arguments())) {
    case km40ctl::CtlOptionsParser::Outcome::ShowHelp:
        return km40ctl::Output::printData(parser.helpText().toUtf8()) ? km40ctl::Ok : km40ctl::IoError;
    case km40ctl::CtlOptionsParser::Outcome::ShowVersion:
        return km40ctl::Output::printData(QByteArrayLiteral("km40ctl " KM40_VERSION "\n")) ? km40ctl::Ok
                                                                                           : km40ctl::IoError;
    case km40ctl::CtlOptionsParser::Outcome::Error:
        km40ctl::printError(parser.errorText());
        return km40ctl::Usage;
    case km40ctl::CtlOptionsParser::Outcome::Run:
        break;
    }
    const km40ctl::CtlRequest &request = parser.request();
    km40ctl::Output::configure(request.json, request.quiet);
    if (request.verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("km40.wire.debug=true"));
    return km40ctl::CtlCommands(request).run();
}
