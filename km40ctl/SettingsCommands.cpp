/*
 * Runs one settings command on an open port and turns its outcome into an exit code. Each command
 * makes its own TextView and ConsoleSession; the session talks to the receiver and leaves model,
 * status and control values in the view, from which the command takes them. write() goes furthest:
 * it connects, checks the options against the model, lays them over the values read, writes, then
 * connects again and compares. Data goes to stdout through printed(), reasons for failure to
 * stderr.
 */
#include "km40ctl/SettingsCommands.h"

#include "km40ctl/CtlCommands.h"
#include "km40ctl/CtlOutput.h"
#include "km40ctl/CtlSignals.h"
#include "km40ctl/SettingsFields.h"
#include "km40ctl/TextView.h"

#include "protocol/ConsoleSession.h"

namespace km40ctl {

using rxpanel::ConsoleSession;
using rxpanel::ReceiverType;

namespace {

ExitCode printed(const Result &result, ExitCode status)
{
    // A failed output outranks the command's own status: even NotConfirmed becomes IoError.
    return Output::printResult(result) ? status : IoError;
}

} // namespace

QString writeRefusal(const CtlRequest &request, ReceiverType type)
{
    // The first option given in the order of this list is the one named: with both --silent-alarm
    // and --interval, the message speaks of --silent-alarm.
    if (!type.hasOptionsByte()) {
        const QList<std::pair<const char *, bool>> km40bOnly{
            {"--silent-alarm", request.silentAlarm.has_value()},
            {"--interval", request.interval.has_value()},
            {"--indication", request.byPartitions.has_value()},
        };
        for (const auto &[option, given] : km40bOnly) {
            if (given)
                return QStringLiteral("%1 does not apply to the %2 (KM40B only); nothing written")
                    .arg(QLatin1String(option), modelName(type));
        }
        // --arming and --tarvel may be left out here; write() then keeps the values the view
        // holds.
        return QString();
    }
    // Tests whether the options were given, not their values: "--arming off" counts as given. One
    // of the two missing is enough to refuse.
    if (!type.reportsIndicationBits() && (!request.arming || !request.tarvel))
        return QStringLiteral("a %1 needs --arming on|off and --tarvel on|off on every write: it does not report "
                              "them, so they cannot be kept as read; nothing written")
            .arg(modelName(type));
    return QString();
}

ExitCode SettingsCommands::run()
{
    const QString &command = request_.command;
    if (command == QLatin1String("identify"))
        return identify();
    if (command == QLatin1String("read"))
        return read();
    if (command == QLatin1String("write"))
        return write();
    // Whatever is not one of the three names above enters analyzer mode, so a new command needs
    // its own test before this line.
    return analyzer();
}

ExitCode SettingsCommands::identify()
{
    TextView view;
    ConsoleSession session(port_, view);
    const ConsoleSession::Outcome outcome = session.connect();
    if (view.model().isEmpty())
        return exitFor(outcome); // no identification at all; the reason is on stderr
    // The model is printed even when the settings read that follows failed:
    // the console shows that case in red, and so it fails here too.
    const ExitCode status = outcome == ConsoleSession::Outcome::Done ? Ok : NotConfirmed;
    return printed(identityResult(request_.port, session.receiverType()), status);
}

ExitCode SettingsCommands::read()
{
    TextView view;
    ConsoleSession session(port_, view);
    const ConsoleSession::Outcome outcome = session.connect();
    if (outcome != ConsoleSession::Outcome::Done) {
        if (outcome == ConsoleSession::Outcome::UnknownModel)
            printError(QStringLiteral("%1 (type code %2)").arg(view.model()).arg(session.receiverType().code()));
        return exitFor(outcome);
    }
    // settingsRead() is dereferenced only after an outcome of Done; the early return above keeps
    // this so.
    return printed(settingsResult(request_.port, session.receiverType(), *session.settingsRead()), Ok);
}

ExitCode SettingsCommands::write()
{
    TextView view;
    ConsoleSession session(port_, view);
    const ConsoleSession::Outcome connected = session.connect();
    if (connected != ConsoleSession::Outcome::Done) {
        if (connected == ConsoleSession::Outcome::UnknownModel)
            printError(QStringLiteral("%1 (type code %2)").arg(view.model()).arg(session.receiverType().code()));
        return exitFor(connected);
    }
    if (pendingSignal() != 0)
        return Ok; // stopped before anything is written; the status is the signal's
    // Kept for the whole command: the record expected and the comparison after the second
    // connect() both use the type found here.
    const ReceiverType type = session.receiverType();
    if (const QString refusal = writeRefusal(request_, type); !refusal.isEmpty()) {
        printError(refusal);
        return Usage;
    }

    // Starts from the values connect() left in the view, so an option not given keeps what was
    // read: "write --letter 3" changes the letter and leaves the relay mode alone.
    rxpanel::SettingsControls controls = view.settingsControls();
    // The request holds a mode's code but the control holds its text, hence the conversion the
    // other fields do without.
    if (request_.relayMode)
        controls.relayText = rxpanel::relayModeText(*request_.relayMode);
    controls.letterText = request_.letter.value_or(controls.letterText);
    controls.intervalText = request_.interval.value_or(controls.intervalText);
    controls.tarvelMode = request_.tarvel.value_or(controls.tarvelMode);
    controls.armingIndication = request_.arming.value_or(controls.armingIndication);
    controls.silentAlarm = request_.silentAlarm.value_or(controls.silentAlarm);
    controls.byPartitions = request_.byPartitions.value_or(controls.byPartitions);
    // writeSettings() takes no arguments: the changed values reach the session through the view,
    // so this must come before it.
    view.setSettingsControls(controls);

    const ConsoleSession::Outcome written = session.writeSettings();
    if (written != ConsoleSession::Outcome::Done)
        return exitFor(written);
    // Taken now because the second connect() works on the same view and may replace the status.
    const QString writtenStatus = view.lastStatus();

    // What the receiver keeps is what counts: read back every field it reports.
    const rxpanel::SettingsRecord expected =
        rxpanel::SettingsRecord::encode(rxpanel::readSettingsControls(controls).settings, type);
    const ConsoleSession::Outcome readBack = session.connect();
    if (readBack != ConsoleSession::Outcome::Done) {
        printError(QStringLiteral("the settings written could not be read back"));
        // The write went through but is unproven, so this path must not return Ok even if
        // exitFor() gives it.
        return exitFor(readBack) == Ok ? NotConfirmed : exitFor(readBack);
    }
    // Compares only the fields this model reports; a value it takes but does not report cannot
    // show up as a difference.
    const QStringList differing = differingFields(type, expected, *session.settingsRead());
    if (!differing.isEmpty()) {
        printError(QStringLiteral("the receiver keeps other values than written in: %1 (record %2, %3 written)")
                       .arg(differing.join(u", "), QString::fromLatin1(session.settingsRead()->payloadDigits()),
                            QString::fromLatin1(expected.payloadDigits())));
        return NotConfirmed;
    }
    Result result = settingsResult(request_.port, type, *session.settingsRead());
    result.add(QStringLiteral("status"), writtenStatus);
    return printed(result, Ok);
}

ExitCode SettingsCommands::analyzer()
{
    TextView view;
    ConsoleSession session(port_, view);
    const ConsoleSession::Outcome outcome = session.enterAnalyzerMode();
    if (outcome != ConsoleSession::Outcome::Done)
        return exitFor(outcome);
    Result result;
    result.add(QStringLiteral("port"), request_.port).add(QStringLiteral("status"), view.lastStatus());
    return printed(result, Ok);
}

} // namespace km40ctl
