#include "km40ctl/CtlCommands.h"
#include "km40ctl/CtlOptions.h"
#include "km40ctl/TextView.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("km40ctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KM40_VERSION));

    km40ctl::CtlOptionsParser parser;
    switch (parser.parse(QCoreApplication::arguments())) {
    case km40ctl::CtlOptionsParser::Outcome::ShowHelp:
        std::fputs(parser.helpText().toUtf8().constData(), stdout);
        return km40ctl::Ok;
    case km40ctl::CtlOptionsParser::Outcome::ShowVersion:
        std::printf("km40ctl %s\n", KM40_VERSION);
        return km40ctl::Ok;
    case km40ctl::CtlOptionsParser::Outcome::Error:
        km40ctl::printError(parser.errorText());
        return km40ctl::Usage;
    case km40ctl::CtlOptionsParser::Outcome::Run:
        break;
    }
    return km40ctl::CtlCommands(parser.request()).run();
}
