/*
 * Maps the commands to the words typed for them and back. commandName() holds the spelling, and
 * commandNamed() searches allCommands() through it, so a new command needs an entry in both the
 * list and the switch.
 */
#include "km40ctl/CtlCommand.h"

namespace km40ctl {

QList<Command> allCommands()
{
    return {Command::Ports,   Command::Identify, Command::Read,       Command::Write,    Command::Analyzer,
            Command::Capture, Command::Adc,      Command::JumperTest, Command::SelfTest, Command::Test};
}

QString commandName(Command command)
{
    switch (command) {
    case Command::Ports:
        return QStringLiteral("ports");
    case Command::Identify:
        return QStringLiteral("identify");
    case Command::Read:
        return QStringLiteral("read");
    case Command::Write:
        return QStringLiteral("write");
    case Command::Analyzer:
        return QStringLiteral("analyzer");
    case Command::Capture:
        return QStringLiteral("capture");
    case Command::Adc:
        return QStringLiteral("adc");
    case Command::JumperTest:
        return QStringLiteral("jumper-test");
    case Command::SelfTest:
        return QStringLiteral("self-test");
    case Command::Test:
        return QStringLiteral("test");
    }
    // Empty for a value outside the enumeration.
    return QString();
}

std::optional<Command> commandNamed(const QString &name)
{
    // The comparison is exact: "test" is found, "Test" and "tes" are not.
    for (const Command command : allCommands()) {
        if (commandName(command) == name)
            return command;
    }
    return std::nullopt;
}

} // namespace km40ctl
