/*
 * Runs one hardware check on an already open port and prints what it read. run() picks the check
 * by the request's command; each check builds its own TextView and hands it to a ConsoleSession,
 * which does the exchange with the receiver, and then takes the reading or status text from that
 * view. A result is printed after the exchange has ended, and a failed print turns the status into
 * IoError.
 */
#include "km40ctl/CheckCommands.h"

#include "km40ctl/CtlCommands.h"
#include "km40ctl/CtlOutput.h"
#include "km40ctl/CtlSignals.h"
#include "km40ctl/TextView.h"

#include "protocol/ConsoleSession.h"

namespace km40ctl {

using rxpanel::ConsoleSession;

namespace {

// The jumper bits as the text shows them: eight binary digits, bit 7 first.
QString bitsText(std::uint32_t jumpers)
{
    // Bits above the low eight are dropped and leading zeros kept: 0x105 gives 00000101.
    return QStringLiteral("%1").arg(jumpers & 0xFF, 8, 2, QLatin1Char('0'));
}

} // namespace

ExitCode CheckCommands::run()
{
    if (request_.command == QLatin1String("adc"))
        return adc();
    if (request_.command == QLatin1String("jumper-test"))
        return jumperTest();
    // Commands other than the two above end up here; CtlCommands sends just self-test besides
    // them.
    return selfTest();
}

ExitCode CheckCommands::adc()
{
    TextView view;
    ConsoleSession session(port_, view);
    const ConsoleSession::Outcome outcome = session.readAdc();
    if (outcome != ConsoleSession::Outcome::Done)
        return exitFor(outcome);
    Result result;
    result.add(QStringLiteral("port"), request_.port)
        .add(QStringLiteral("adc"), qint64(view.checkReading().value_or(0)));
    return Output::printResult(result) ? Ok : IoError;
}

ExitCode CheckCommands::jumperTest()
{
    TextView view;
    ConsoleSession session(port_, view);
    Result result;
    result.add(QStringLiteral("port"), request_.port);
    ExitCode status = Ok;
    const QList<std::pair<QString, ConsoleSession::Outcome (ConsoleSession::*)()>> tests{
        {QStringLiteral("closedJumpers"), &ConsoleSession::testClosedJumpers},
        {QStringLiteral("openJumpers"), &ConsoleSession::testOpenJumpers},
    };
    for (const auto &[name, test] : tests) {
        // A signal between the tests keeps the second from starting; finalStatus replaces this Ok
        // with the signal's status.
        if (pendingSignal() != 0)
            return Ok;
        const ConsoleSession::Outcome outcome = (session.*test)();
        // Ends the run with nothing printed, even if the first test passed; other failures are
        // recorded as fail and the loop goes on.
        if (outcome == ConsoleSession::Outcome::NotConfirmed)
            return NotConfirmed;
        const std::uint32_t jumpers = view.checkReading().value_or(0);
        result
            .add(name + QStringLiteral("Test"),
                 outcome == ConsoleSession::Outcome::Done ? QStringLiteral("pass") : QStringLiteral("fail"))
            .add(name + QStringLiteral("Bits"), bitsText(jumpers));
        if (outcome != ConsoleSession::Outcome::Done)
            status = NotConfirmed;
    }
    return Output::printResult(result) ? status : IoError;
}

ExitCode CheckCommands::selfTest()
{
    TextView view;
    ConsoleSession session(port_, view);
    const ConsoleSession::Outcome outcome = session.testHardware();
    if (outcome != ConsoleSession::Outcome::Done)
        return exitFor(outcome);
    Result result;
    result.add(QStringLiteral("port"), request_.port).add(QStringLiteral("status"), view.lastStatus());
    return Output::printResult(result) ? Ok : IoError;
}

} // namespace km40ctl
