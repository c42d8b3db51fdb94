/*
 * Runs the command of one request from start to exit status. Ports and Test do their work without
 * the port held here; the others go through runOnPort(), which opens the output of a capture, then
 * the port, and passes them to the class for the command. Each path ends in finalStatus(), where a
 * signal outranks the command's own status.
 */
#include "km40ctl/CtlCommands.h"

#include "km40ctl/CaptureCommand.h"
#include "km40ctl/CheckCommands.h"
#include "km40ctl/CommandFailures.h"
#include "km40ctl/CtlOutput.h"
#include "km40ctl/CtlSignals.h"
#include "km40ctl/PortsCommand.h"
#include "km40ctl/SettingsCommands.h"
#include "km40ctl/TestCommand.h"

#include "outputfile/OutputFile.h"
#include "seriallink/PortNames.h"

namespace km40ctl {

using protocol::ConsoleSession;

ExitCode exitFor(ConsoleSession::Outcome outcome)
{
    switch (outcome) {
    case ConsoleSession::Outcome::Done:
        return Ok;
    // Exit status 2 also stands for options that the connected model does not take.
    case ConsoleSession::Outcome::Refused:
        return Usage;
    case ConsoleSession::Outcome::NotConfirmed:
    case ConsoleSession::Outcome::UnknownModel:
    case ConsoleSession::Outcome::Faulty:
        return NotConfirmed;
    }
    return NotConfirmed;
}

int finalStatus(ExitCode status)
{
    // Checked first because commands return Ok when a signal stops them.
    if (pendingSignal() != 0)
        return Output::finish(signalExit(pendingSignal()));
    if (Output::stdoutFailed())
        return IoError;
    return Output::finish(status);
}

int CtlCommands::run()
{
    if (request_.command == Command::Ports)
        return finalStatus(PortsCommand(request_).run());
    if (request_.command == Command::Test)
        return finalStatus(TestCommand(request_).run());
    const ExitCode status = runOnPort();
    // Closed before finalStatus(), after success and failure alike.
    port_.close();
    return finalStatus(status);
}

ExitCode CtlCommands::runOnPort()
{
    // The output first: a bad path fails before the port is touched.
    std::optional<outputfile::OutputFile> output;
    if (request_.capturing()) {
        output.emplace(request_.outputFile());
        if (!output->open()) {
            Output::fail(outputFailed(output->errorString()));
            return IoError;
        }
    }
    if (!openPort())
        return PortUnavailable;
    // A signal during the open ends the run before any command is started; finalStatus() turns the
    // Ok into its exit status.
    if (pendingSignal() != 0)
        return Ok;

    switch (request_.command) {
    case Command::Capture:
        // Dereferencing output relies on capturing() being true for this command.
        return CaptureCommand(request_, port_, *output).run();
    case Command::Adc:
    case Command::JumperTest:
    case Command::SelfTest:
        return CheckCommands(request_, port_).run();
    case Command::Identify:
    case Command::Read:
    case Command::Write:
    case Command::Analyzer:
        return SettingsCommands(request_, port_).run();
    // run() has already handled these two.
    case Command::Ports:
    case Command::Test:
        break;
    }
    return Usage;
}

bool CtlCommands::openPort()
{
    // A COM name, or a device path ("/dev/ttyACM0", a by-id link).
    if (port_.openPortOrDevice(request_.port) == seriallink::OpenRefusal::None)
        return true;
    Output::fail(portRefused(request_.port, port_));
    return false;
}

} // namespace km40ctl
