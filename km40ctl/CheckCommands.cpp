/*
 * Runs the receiver's hardware checks over one open port and prints the verdict as a result. Each
 * check builds a ConsoleSession with a TextView, starts the console sequence through the session
 * and takes the reading or status back from the view. printed() ends a check that has a verdict; a
 * command that went unconfirmed is reported through unconfirmed(), which looks at the port's last
 * reply.
 */
#include "km40ctl/CheckCommands.h"

#include "km40ctl/CommandFailures.h"
#include "km40ctl/CtlOutput.h"
#include "km40ctl/CtlSignals.h"
#include "km40ctl/JumperBits.h"
#include "km40ctl/TextView.h"

#include "protocol/ConsoleSession.h"

#include <QJsonArray>

namespace km40ctl {

using protocol::CommandCode;
using protocol::ConsoleSession;

namespace {

// One of the two jumper tests: the jumpers J0 and J1 (bits 0 and 1 of the
// jumper byte, bit n = Jn as in the analyzer stream) closed or open.
struct JumperTest {
    QString key; // closedJumpers, openJumpers
    QString title;
    // The session method that runs the test, called as (session.*test.run)().
    ConsoleSession::Outcome (ConsoleSession::*run)();
    // The state the test expects of the jumpers, used to find those that differ.
    bool closed;
};

// A result that could not be printed turns even a failed check's status into IoError.
ExitCode printed(const Result &result, ExitCode status)
{
    return Output::printResult(result) ? status : IoError;
}

} // namespace

ExitCode CheckCommands::run()
{
    switch (request_.command) {
    case Command::Adc:
        return adc();
    case Command::JumperTest:
        return jumperTest();
    case Command::SelfTest:
        return selfTest();
    default:
        return Usage;
    }
}

ExitCode CheckCommands::adc()
{
    TextView view;
    ConsoleSession session(port_, view);
    if (session.readAdc() != ConsoleSession::Outcome::Done) {
        Output::fail(unconfirmed(request_.port, CommandCode::AdcRead, port_));
        return NotConfirmed;
    }
    Result result;
    result.add(QStringLiteral("port"), request_.port)
        .add(QStringLiteral("adc"), qint64(view.checkReading().value_or(0)));
    return printed(result, Ok);
}

ExitCode CheckCommands::jumperTest()
{
    const JumperTest closedTest{QStringLiteral("closedJumpers"), QStringLiteral("closed-jumper test"),
                                &ConsoleSession::testClosedJumpers, true};
    const JumperTest openTest{QStringLiteral("openJumpers"), QStringLiteral("open-jumper test"),
                              &ConsoleSession::testOpenJumpers, false};
    QList<JumperTest> tests;
    // Each condition also holds when neither option is given, so no option and both options run
    // both tests, while --closed alone drops the open one.
    if (request_.closedJumpersTest || !request_.openJumpersTest)
        tests << closedTest;
    if (request_.openJumpersTest || !request_.closedJumpersTest)
        tests << openTest;

    TextView view;
    ConsoleSession session(port_, view);
    Result result;
    result.add(QStringLiteral("port"), request_.port);
    ExitCode status = Ok;
    for (const JumperTest &test : std::as_const(tests)) {
        // finalStatus() replaces this Ok with the signal's exit status; the result of a test
        // already done is not printed.
        if (pendingSignal() != 0)
            return Ok;
        const ConsoleSession::Outcome outcome = (session.*test.run)();
        // Without a confirmation there is no verdict, so the run ends here; any other outcome but
        // Done counts as a failed test and is shown with its bits.
        if (outcome == ConsoleSession::Outcome::NotConfirmed) {
            Output::fail(unconfirmed(request_.port, CommandCode::JumperTest, port_));
            return NotConfirmed;
        }
        const std::uint32_t jumpers = view.checkReading().value_or(0);
        const bool passed = outcome == ConsoleSession::Outcome::Done;
        // test.key gives the field names: closedJumpers becomes closedJumpersTest,
        // closedJumpersBits and, on failure, closedJumpersDiffering.
        result.add(test.key + QStringLiteral("Test"), passed ? QStringLiteral("pass") : QStringLiteral("fail"))
            .add(test.key + QStringLiteral("Bits"), jumperBitsText(jumpers));
        if (passed)
            continue;
        const QStringList differing = jumpersDiffering(jumpers, test.closed);
        result.add(test.key + QStringLiteral("Differing"), QJsonArray::fromStringList(differing));
        Output::fail({QStringLiteral("jumper-test-failed"),
                      QStringLiteral("%1: the %2 failed: %3")
                          .arg(request_.port, test.title, jumperFaultText(jumpers, test.closed)),
                      {}});
        // The loop goes on, so a second test still runs, and its pass does not clear this status.
        status = NotConfirmed;
    }
    return printed(result, status);
}

ExitCode CheckCommands::selfTest()
{
    TextView view;
    ConsoleSession session(port_, view);
    Result result;
    result.add(QStringLiteral("port"), request_.port);
    if (session.testHardware() == ConsoleSession::Outcome::Done) {
        result.add(QStringLiteral("selfTest"), QStringLiteral("pass"));
        addStatus(result, view.lastStatus(), QStringLiteral("hardware-test"));
        return printed(result, Ok);
    }
    // Reported in both cases below; only the printed verdict depends on whether a reply came.
    Output::fail(unconfirmed(request_.port, CommandCode::HardwareTest, port_));
    // A receiver that answered, but not with its confirmation, failed its
    // test; a silent one, or a lost line, gives no verdict.
    if (port_.lineLost() || port_.replyDelivered() <= 0)
        return NotConfirmed;
    result.add(QStringLiteral("selfTest"), QStringLiteral("fail"));
    return printed(result, NotConfirmed);
}

} // namespace km40ctl
