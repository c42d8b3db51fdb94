/*
 * Carries out one command on the receiver at port_, chosen in run(). Each command makes a
 * ConsoleSession with a TextView, runs the exchange, and then takes the model, controls or status
 * from the view and the type and record from the session. Results leave through printed() and
 * failures mostly through failed(), which also give the exit status. The write takes the longest
 * way: connect, check against the model, write, then read back through a second session and
 * compare.
 */
#include "km40ctl/SettingsCommands.h"

#include "km40ctl/CommandFailures.h"
#include "km40ctl/CtlCommands.h"
#include "km40ctl/CtlOutput.h"
#include "km40ctl/CtlSignals.h"
#include "km40ctl/SettingsFields.h"
#include "km40ctl/TextView.h"

#include "protocol/ConsoleSession.h"

#include <QJsonArray>

namespace km40ctl {

using protocol::ConsoleSession;
using protocol::ReceiverType;

namespace {

ExitCode printed(const Result &result, ExitCode status)
{
    // A result that could not be written out overrides the given status, so a script never sees Ok
    // without its output.
    return Output::printResult(result) ? status : IoError;
}

// The default fits a receiver that did not confirm; refusals of the command line's values pass
// Usage instead.
ExitCode failed(const Failure &failure, ExitCode status = NotConfirmed)
{
    Output::fail(failure);
    return status;
}

} // namespace

ExitCode SettingsCommands::run()
{
    switch (request_.command) {
    case Command::Identify:
        return identify();
    case Command::Read:
        return read();
    case Command::Write:
        return write();
    case Command::Analyzer:
        return analyzer();
    default:
        return Usage;
    }
}

ExitCode SettingsCommands::identify()
{
    TextView view;
    ConsoleSession session(port_, view);
    const ConsoleSession::Outcome outcome = session.connect();
    if (view.model().isEmpty())
        return failed(connectFailure(outcome, view, session)); // no identification at all
    // The model is printed even when the settings read that follows failed:
    // the console shows that case in red, and so it fails here too.
    if (outcome != ConsoleSession::Outcome::Done)
        Output::fail(connectFailure(outcome, view, session));
    // After a failed settings read both a failure and a result go out, and the status still
    // follows the outcome.
    return printed(identityResult(request_.port, session.receiverType()), exitFor(outcome));
}

ExitCode SettingsCommands::read()
{
    TextView view;
    ConsoleSession session(port_, view);
    const ConsoleSession::Outcome outcome = session.connect();
    if (outcome != ConsoleSession::Outcome::Done)
        return failed(connectFailure(outcome, view, session));
    // The record is dereferenced without a check; this relies on the return above for each outcome
    // but Done.
    return printed(settingsResult(request_.port, session.receiverType(), *session.settingsRead()), Ok);
}

ExitCode SettingsCommands::write()
{
    TextView view;
    ConsoleSession session(port_, view);
    const ConsoleSession::Outcome connected = session.connect();
    if (connected != ConsoleSession::Outcome::Done)
        return failed(connectFailure(connected, view, session));
    if (pendingSignal() != 0)
        return Ok; // stopped before anything is written; the status is the signal's
    const ReceiverType type = session.receiverType();
    // The check needs the receiver's type, so it can only come after the connect; it must come
    // before the write, so that a refusal leaves the receiver as it was.
    if (const QString refusal = writeRefusal(request_.settings, type); !refusal.isEmpty()) {
        Result details = identityResult(request_.port, type);
        Output::fail({QStringLiteral("not-for-model"), refusal, details});
        return Usage;
    }

    // The command line's settings are applied to the controls the view holds after the connect.
    // writeSettings() is given no values, so the changed controls must be in the view before it is
    // called.
    const protocol::SettingsControls controls = request_.settings.appliedTo(view.settingsControls());
    view.setSettingsControls(controls);

    const ConsoleSession::Outcome written = session.writeSettings();
    if (written == ConsoleSession::Outcome::Refused) {
        // Only a letter out of 1-4 is refused, and --letter takes no other.
        return failed(
            {QStringLiteral("usage"), QStringLiteral("the frequency letter must be 1 to 4; nothing written"), {}},
            Usage);
    }
    if (written != ConsoleSession::Outcome::Done)
        return failed(unconfirmed(request_.port, protocol::CommandCode::WriteSettings, port_));
    // This is the status of the write itself; the read-back has its own view and does not touch
    // it.
    const QString writtenStatus = view.lastStatus();

    // What the receiver keeps is what counts: read back every field it reports.
    const protocol::SettingsRecord expected =
        protocol::SettingsRecord::encode(protocol::readSettingsControls(controls).settings, type);
    // With a fresh view and session, the record compared below can only come from this second
    // connect, not from what the first one left behind.
    TextView readBackView;
    ConsoleSession readBack(port_, readBackView);
    const ConsoleSession::Outcome readBackOutcome = readBack.connect();
    if (readBackOutcome != ConsoleSession::Outcome::Done) {
        Failure failure = connectFailure(readBackOutcome, readBackView, readBack);
        // The write was already confirmed at this point, so the text has to say that only the
        // read-back failed.
        failure.text = QStringLiteral("the settings written could not be read back: %1").arg(failure.text);
        return failed(failure);
    }
    const protocol::SettingsRecord kept = *readBack.settingsRead();
    const QStringList differing = differingFields(type, expected, kept);
    if (!differing.isEmpty()) {
        // The details carry the record kept, the digits written and the names of the differing
        // fields, so that a script can compare them without parsing the message.
        Result details = settingsResult(request_.port, type, kept);
        details.add(QStringLiteral("written"), QString::fromLatin1(expected.payloadDigits()))
            .add(QStringLiteral("differing"), QJsonArray::fromStringList(differing));
        return failed({QStringLiteral("not-kept"),
                       QStringLiteral("%1: the receiver keeps other values than written in: %2 (record %3, %4 written)")
                           .arg(request_.port, differing.join(u", "), QString::fromLatin1(kept.payloadDigits()),
                                QString::fromLatin1(expected.payloadDigits())),
                       details});
    }
    // Reports the record read back, not the one asked for.
    Result result = settingsResult(request_.port, type, kept);
    addStatus(result, writtenStatus, QStringLiteral("written"));
    return printed(result, Ok);
}

ExitCode SettingsCommands::analyzer()
{
    TextView view;
    ConsoleSession session(port_, view);
    // There is no connect before this, so the result has no model to name and gives only the port
    // and the status.
    if (session.enterAnalyzerMode() != ConsoleSession::Outcome::Done)
        return failed(unconfirmed(request_.port, protocol::CommandCode::AnalyzerMode, port_));
    Result result;
    result.add(QStringLiteral("port"), request_.port);
    addStatus(result, view.lastStatus(), QStringLiteral("analyzer-mode"));
    return printed(result, Ok);
}

Failure SettingsCommands::connectFailure(protocol::ConsoleSession::Outcome outcome, const TextView &view,
                                         const protocol::ConsoleSession &session) const
{
    // Tested first because an unknown model did answer; calling it unconfirmed would be wrong. For
    // the other outcomes the view tells which command failed: with a model shown, the identify
    // command was answered and the settings read is named.
    if (outcome == ConsoleSession::Outcome::UnknownModel)
        return unknownModel(request_.port, session.receiverType());
    // A connect that showed no model ended at its identify command.
    return unconfirmed(request_.port,
                       view.model().isEmpty() ? protocol::CommandCode::Identify : protocol::CommandCode::ReadSettings,
                       port_);
}

} // namespace km40ctl
