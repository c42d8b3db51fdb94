/*
 * Carries out one of three jobs, chosen by what the request holds: a summary file comes before a
 * unit's plan digest, and with neither it is a station run. The station and each unit process read
 * the plan file for themselves, and the digest ties their readings together. A unit answers with
 * events, while the other two jobs report through Output.
 */
#include "km40ctl/TestCommand.h"

#include "km40ctl/CommandFailures.h"
#include "km40ctl/CtlOutput.h"
#include "km40ctl/StationRun.h"
#include "km40ctl/TestPlanReader.h"
#include "km40ctl/TestReport.h"
#include "km40ctl/UnitEvents.h"
#include "km40ctl/UnitRun.h"
#include "km40ctl/YieldSummary.h"

#include <QFileInfo>

namespace km40ctl {

ExitCode TestCommand::run()
{
    if (!request_.summaryFile.isEmpty())
        return summary();
    if (!request_.unitPlanDigest.isEmpty())
        return unit();
    return station();
}

ExitCode TestCommand::station()
{
    QString error;
    const std::optional<TestPlan> plan = TestPlanReader::readFile(request_.planFile, error);
    if (!plan) {
        Output::fail({QStringLiteral("plan"), error, {}});
        return Usage;
    }
    return StationRun(request_, *plan).run();
}

ExitCode TestCommand::unit()
{
    QString error;
    const std::optional<TestPlan> plan = TestPlanReader::readFile(request_.planFile, error);
    // Station and unit must work to the same limits, so a plan with other bytes is refused before
    // the port is used. A plan that can no longer be read takes the same way out, with the
    // reader's own error.
    if (!plan || plan->sha256 != request_.unitPlanDigest.toLatin1()) {
        UnitAttempt attempt;
        attempt.port = request_.port;
        attempt.start = attempt.end = QDateTime::currentDateTime();
        attempt.errorCode = QStringLiteral("plan-changed");
        attempt.error =
            plan ? QStringLiteral("%1 changed after the station had read it").arg(request_.planFile) : error;
        unitevent::send(unitevent::Result, {{QStringLiteral("attempt"), attempt.toJson()}});
        return NotConfirmed;
    }
    UnitRun run(*plan, {request_.port, !request_.noPrompt, request_.allPorts});
    const UnitAttempt attempt = run.run();
    // Each way out of this method sends one event, either Absent or Result. An absent unit has no
    // attempt to report.
    if (run.absent()) {
        unitevent::send(unitevent::Absent);
        return NotConfirmed;
    }
    unitevent::send(unitevent::Result, {{QStringLiteral("attempt"), attempt.toJson()}});
    return attempt.verdict == Verdict::Pass ? Ok : NotConfirmed;
}

ExitCode TestCommand::summary()
{
    QString error;
    std::optional<TestReport> report;
    if (!QFileInfo::exists(request_.summaryFile))
        error = QStringLiteral("%1: no such report").arg(request_.summaryFile);
    else
        report = TestReport::read(request_.summaryFile, error);
    if (!report) {
        Output::fail({QStringLiteral("report"), error, {}});
        return Usage;
    }
    const YieldSummary yield = YieldSummary::of(*report);
    const bool printed = request_.json ? Output::printResult(yield.toResult()) : Output::printText(yield.toText());
    return printed ? Ok : IoError;
}

} // namespace km40ctl
