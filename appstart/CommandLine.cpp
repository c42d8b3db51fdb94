/*
 * Sorts the arguments once, in the constructor, into a single request and a list of words to
 * ignore, and builds the texts that answer them. The text functions are static and depend only on
 * their parameters. Nothing here prints or exits: the caller picks the stream and the exit code.
 */
#include "appstart/CommandLine.h"

namespace appstart {

CommandLine::CommandLine(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        // Whole words are compared, case included: "--help=x" or "-H" ends up among the ignored
        // arguments.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // The first request wins: "--help --version" prints the help.
            if (request_ == Request::Run)
                request_ = Request::Help;
        } else if (argument == QLatin1String("--version")) {
            // A --version after --help is dropped here and does not count as ignored, so no note
            // mentions it.
            if (request_ == Request::Run)
                request_ = Request::Version;
        } else {
            // Order and duplicates are kept, so the note repeats the words as they were typed.
            ignored_ << argument;
        }
    }
}

QString CommandLine::helpText(const ProgramIdentity &identity)
{
    const QString command = QString::fromUtf8(identity.command);
    // Both values go in with one arg() call: %1 is filled at each of its places, and a "%1" inside
    // the summary would stay as it is.
    return QStringLiteral("Usage: %1 [--help | --version]\n"
                          "%2\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help     print this help and exit\n"
                          "      --version  print the version and exit\n"
                          "\n"
                          "The program opens its window on the graphical session (DISPLAY or\n"
                          "WAYLAND_DISPLAY) and reads no other option.\n"
                          "\n"
                          "Environment:\n"
                          "  KM40_PORTS_DIR  resolve port names in this directory only\n"
                          "                  (COM3 is $KM40_PORTS_DIR/com3), e.g. for km40sim(1)\n"
                          "\n"
                          "See %1(1).\n")
        .arg(command, QString::fromUtf8(identity.summary));
}

QString CommandLine::versionText(const ProgramIdentity &identity)
{
    return QStringLiteral("%1 %2\n").arg(QString::fromUtf8(identity.command), QString::fromUtf8(identity.version));
}

QString CommandLine::ignoredText(const ProgramIdentity &identity, const QStringList &ignored)
{
    QStringList quoted;
    // The quotes show where each argument ends: a and "b c" become 'a' 'b c'.
    for (const QString &argument : ignored)
        quoted << QLatin1Char('\'') + argument + QLatin1Char('\'');
    return QStringLiteral("%1: ignoring %2 (the program reads no options; see %1 --help)\n")
        .arg(QString::fromUtf8(identity.command), quoted.join(QLatin1Char(' ')));
}

} // namespace appstart
