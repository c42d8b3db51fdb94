#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace km40ctl {

// The commands of km40ctl, parsed once from the command line.
enum class Command {
    Ports,
    Identify,
    Read,
    Write,
    Analyzer,
    Capture,
    Adc,
    JumperTest,
    SelfTest,
    Test,
};

// Every command in the order of the help text.
QList<Command> allCommands();
// The command as typed: "ports", "jumper-test", ...
QString commandName(Command command);
// The command typed as `name`, exactly; nothing for any other word.
std::optional<Command> commandNamed(const QString &name);

} // namespace km40ctl
