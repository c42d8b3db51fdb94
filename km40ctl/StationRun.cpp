/*
 * Tests receivers side by side, one child process for each port, and merges their outcomes into
 * shared reports and one exit code. run() opens the reports, picks the ports and starts the units,
 * then stays in an event loop until all have finished; only after that are reports written and
 * verdicts printed. Inside the loop the units' signals drive the progress lines and prompts, a
 * timer looks for process signals and silent units, and one line from the operator answers all
 * units in prompted_. The flags signalled_ and operatorGone_ stay set once set, and each stops
 * further prompts.
 */
#include "km40ctl/StationRun.h"

#include "km40ctl/CommandFailures.h"
#include "km40ctl/CtlOutput.h"
#include "km40ctl/CtlSignals.h"
#include "km40ctl/InputLines.h"
#include "km40ctl/JunitReport.h"
#include "km40ctl/StationUnits.h"
#include "km40ctl/TerminalColumns.h"
#include "km40ctl/TestReport.h"
#include "km40ctl/UnitProcess.h"

#include "outputfile/OutputFile.h"
#include "seriallink/DescriptorHeadroom.h"
#include "seriallink/PrintablePath.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QTimer>

namespace km40ctl {

namespace {

// The watch timer's period, and so roughly the longest delay before a signal is noticed or a
// throttled progress line is drawn.
constexpr int SignalCheckMs = 100;
// How long a unit's run may take to end once a signal asked it to.
constexpr int KillAfterSignalMs = 5000;
// How long a prompt waits for more units to come to the same step.
constexpr int PromptGatherMs = 500;
// How long a unit's test may say nothing beyond its longest frame: a step's
// exchanges take a few seconds at most; past that its line or driver hangs.
constexpr int StepSilenceMs = 5000;
constexpr int SilenceMarginMs = 10000;
// What a unit's process takes of the station's descriptors: its three pipes,
// both ends while it starts, and one to spare.
constexpr int DescriptorsAUnit = 8;

// The station whose operator's lines are awaited, on the main thread.
StationRun *activeStation = nullptr;

QString promptText(const QStringList &labels, bool closed)
{
    return QStringLiteral("%1: %2 J0 и J1 и нажмите Enter")
        .arg(labels.join(QStringLiteral(", ")),
             closed ? QStringLiteral("замкните перемычки") : QStringLiteral("разомкните перемычки"));
}

// The child's own "km40ctl: " in front of its messages; the station puts the unit there.
QString withoutProgramName(const QString &line)
{
    const QString prefix = QStringLiteral("km40ctl: ");
    return line.startsWith(prefix) ? line.mid(prefix.size()) : line;
}

QString verdictLine(const UnitAttempt &unit)
{
    // Error and Skipped leave the switch and share the line below it.
    switch (unit.verdict) {
    case Verdict::Pass:
        return QStringLiteral("%1: pass").arg(unit.label());
    case Verdict::Fail:
        return QStringLiteral("%1: fail at %2").arg(unit.label(), unit.error);
    case Verdict::Interrupted:
        return QStringLiteral("%1: interrupted").arg(unit.label());
    case Verdict::Error:
    case Verdict::Skipped:
        break;
    }
    return QStringLiteral("%1: error: %2").arg(unit.label(), unit.error);
}

} // namespace

StationRun::StationRun(const CtlRequest &request, const TestPlan &plan)
    : request_(request)
    , plan_(plan)
    , progress_(stderr, terminalColumns(stderr), request.quiet)
{}

StationRun::~StationRun()
{
    // The notifier sits on an input object reached through a static call, so it is taken off here;
    // clearing activeStation covers a call that is already queued.
    InputLines::standardInput().setNotifier({});
    activeStation = nullptr;
}

void StationRun::notice(const QString &text)
{
    // Quiet runs lose these notices, but not the failures that go through Output::fail().
    if (!request_.quiet)
        progress_.message(seriallink::printableLine(QStringLiteral("km40ctl: ") + text));
}

bool StationRun::openReports()
{
    // Before any unit is touched: a report that cannot be written fails at
    // once, and an existing report that is no report is never replaced.
    if (!request_.reportFile.isEmpty()) {
        QString error;
        // Read only as a test, with the content dropped; writeReports() reads the file afresh
        // before it appends.
        if (!TestReport::read(request_.reportFile, error)) {
            Output::fail(outputFailed(error));
            return false;
        }
        report_ = std::make_unique<outputfile::OutputFile>(request_.reportFile);
        if (!report_->open()) {
            Output::fail(outputFailed(report_->errorString()));
            return false;
        }
    }
    if (!request_.junitFile.isEmpty()) {
        junit_ = std::make_unique<outputfile::OutputFile>(request_.junitFile);
        if (!junit_->open()) {
            Output::fail(outputFailed(junit_->errorString()));
            return false;
        }
    }
    return true;
}

ExitCode StationRun::run()
{
    if (!openReports())
        return IoError;
    // A single port is handled as a list of one, so the rest of the run knows only lists.
    const QStringList given = request_.ports.isEmpty() ? QStringList{request_.port} : request_.ports;
    const StationSelection selection = selectStationUnits(given, request_.allPorts);
    if (!selection.error.isEmpty()) {
        Output::fail({QStringLiteral("usage"), selection.error, {}});
        return Usage;
    }
    for (const QString &text : selection.notices)
        notice(text);
    // These ports get no process; attempts() adds them to the units so that they still count in
    // the reports and the exit code.
    untested_ = selection.untested;
    // Without --all an empty selection goes on, since untested_ may still hold ports to report.
    if (request_.allPorts && selection.ports.isEmpty()) {
        Output::fail({QStringLiteral("port-missing"), QStringLiteral("no free port to look for receivers on"), {}});
        return PortUnavailable;
    }
    // Before any unit starts: each takes a few descriptors of the station's.
    const int wanted = int(selection.ports.size()) * DescriptorsAUnit;
    // Five ports want 40 descriptors. Checking the sum first avoids a run in which some units
    // start and later ones cannot.
    if (const int spare = seriallink::spareDescriptors(wanted); spare < wanted) {
        Output::fail({QStringLiteral("too-few-descriptors"),
                      QStringLiteral("too few file descriptors for %1 units: %2 more can be opened, the station needs "
                                     "%3; raise the limit (ulimit -n)")
                          .arg(selection.ports.size())
                          .arg(spare)
                          .arg(wanted),
                      {}});
        return IoError;
    }

    activeStation = this;
    // The notifier only queues a call to the application object, so takeOperatorLines() runs in
    // the main thread's event loop whichever thread noticed the input. The call may arrive after
    // the station is gone, hence the test of activeStation.
    InputLines::standardInput().setNotifier([] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                if (activeStation)
                    activeStation->takeOperatorLines();
            },
            Qt::QueuedConnection);
    });
    QEventLoop loop;
    for (const QString &port : selection.ports)
        startUnit(port);
    for (UnitProcess *unit : std::as_const(units_)) {
        // Connected after startUnit()'s own handler for finished, so a unit has already left
        // prompted_ when the loop is told to quit.
        connect(unit, &UnitProcess::finished, &loop, [this, &loop] {
            if (allFinished())
                loop.quit();
        });
    }
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [this] {
        checkSignal();
        endSilentUnits();
        progress_.flush();
    });
    watch.start(SignalCheckMs);
    // A unit may have finished while it was being started, before the loop was connected, and
    // quit() has no effect on a loop not yet running; without this test exec() could wait forever.
    // It also covers a run with no units.
    if (!allFinished())
        loop.exec();
    watch.stop();
    InputLines::standardInput().setNotifier({});
    activeStation = nullptr;
    // Ends the redrawn block before anything else is printed, so the notices and verdicts below
    // come out as plain lines.
    progress_.end();

    QList<UnitAttempt> units = attempts();
    // attempts() leaves these units out, so this notice is the only trace of them.
    for (const UnitProcess *unit : std::as_const(units_)) {
        if (unit->isAbsent())
            notice(QStringLiteral("%1: no receiver answers identify: not tested").arg(unit->attempt().port));
    }
    // After a signal the search was cut short, so an empty list does not show that no receiver is
    // there. Ports in untested_ also keep the list from being empty.
    if (request_.allPorts && units.isEmpty() && pendingSignal() == 0) {
        Output::fail({QStringLiteral("no-reply"), QStringLiteral("no receiver answers identify on any free port"), {}});
        return PortUnavailable;
    }
    const bool written = writeReports(units);
    return printVerdicts(units, written);
}

void StationRun::startUnit(const QString &port)
{
    auto *unit = new UnitProcess(port, this);
    // Taken before the append, this is the unit's place in both units_ and lines_; the two must
    // grow together, as unitProgressed() uses one index for both.
    const int index = int(units_.size());
    units_ << unit;
    lines_ << progress_.addUnit(unit->progressLine());
    connect(unit, &UnitProcess::progressed, this, [this, index](bool milestone) { unitProgressed(index, milestone); });
    connect(unit, &UnitProcess::prompted, this, &StationRun::showNextPrompt);
    connect(unit, &UnitProcess::said, this, [this, unit](const QString &line) {
        progress_.message(
            seriallink::printableLine(QStringLiteral("km40ctl: %1: %2").arg(unit->label(), withoutProgramName(line))));
    });
    connect(unit, &UnitProcess::finished, this, [this, unit] {
        // When a unit ends during its prompt, the prompt stays for the others it names. Only when
        // the last one leaves is it withdrawn and the next action looked for.
        if (prompted_.removeOne(unit) && prompted_.isEmpty()) {
            progress_.withdrawPrompt();
            showNextPrompt();
        }
    });
    QStringList arguments{QStringLiteral("test"),
                          QStringLiteral("--unit"),
                          QString::fromLatin1(plan_.sha256),
                          QStringLiteral("--plan"),
                          plan_.file,
                          QStringLiteral("-p"),
                          port};
    if (request_.noPrompt)
        arguments << QStringLiteral("--no-prompt");
    if (request_.allPorts)
        arguments << QStringLiteral("--all");
    if (request_.verbose)
        arguments << QStringLiteral("-v");
    // The child is this same program in its single-unit form. It starts after all of the
    // connections above, so no early signal of it is lost to them.
    unit->start(QCoreApplication::applicationFilePath(), arguments);
}

void StationRun::unitProgressed(int unit, bool milestone)
{
    progress_.setLine(lines_.at(unit), seriallink::printableLine(units_.at(unit)->progressLine()), milestone);
}

void StationRun::showNextPrompt()
{
    // Units started together reach the same step within moments of each
    // other: one prompt, after a short while, serves them all.
    if (!prompted_.isEmpty() || signalled_ || promptDue_)
        return;
    promptDue_ = true;
    QTimer::singleShot(PromptGatherMs, this, [this] {
        promptDue_ = false;
        presentPrompt();
    });
}

void StationRun::presentPrompt()
{
    // Tested again because a signal may have come during the gathering time.
    if (!prompted_.isEmpty() || signalled_)
        return;
    // The first waiting unit in start order decides the action, and only units waiting for the
    // same one join. If units 1 and 3 wait for "closed" and unit 2 for another action, the prompt
    // names 1 and 3, and unit 2 gets its turn afterwards.
    QString action;
    for (const UnitProcess *unit : std::as_const(units_)) {
        if (!unit->isFinished() && !unit->waitingFor().isEmpty()) {
            action = unit->waitingFor();
            break;
        }
    }
    if (action.isEmpty())
        return;
    QStringList labels;
    for (UnitProcess *unit : std::as_const(units_)) {
        // With no operator left, nothing is shown; inputs are closed so that a waiting unit is not
        // left expecting an answer.
        if (operatorGone_) {
            unit->closeInput();
        } else if (!unit->isFinished() && unit->waitingFor() == action) {
            prompted_ << unit;
            labels << seriallink::printableLine(unit->label());
        }
    }
    if (operatorGone_)
        return;
    // What was typed before the prompt answers nothing.
    InputLines &input = InputLines::standardInput();
    while (input.next(0)) {}
    progress_.showPrompt(promptText(labels, action == QLatin1String("closed")));
    // Dropping the old lines may have reached the end of the input, after which no further line
    // would trigger the handling of that end.
    if (input.atEnd())
        takeOperatorLines();
}

void StationRun::takeOperatorLines()
{
    InputLines &input = InputLines::standardInput();
    // One line answers every unit of the current prompt. Further lines in the same batch are
    // dropped, because prompted_ stays empty until the next gathering time has passed.
    while (input.next(0)) {
        if (prompted_.isEmpty())
            continue;
        for (UnitProcess *unit : std::as_const(prompted_))
            unit->answerPrompt();
        // Must be emptied before showNextPrompt(), which returns at once while a prompt is up.
        prompted_.clear();
        progress_.promptAnswered();
        showNextPrompt();
    }
    // operatorGone_ lets the end of input be handled once, however often this is called
    // afterwards.
    if (operatorGone_ || !input.atEnd())
        return;
    operatorGone_ = true;
    // All units are told, not just those being prompted, since others may come to a jumper step
    // later.
    for (UnitProcess *unit : std::as_const(units_))
        unit->closeInput();
    if (!prompted_.isEmpty()) {
        prompted_.clear();
        progress_.withdrawPrompt();
    }
    notice(QStringLiteral("the standard input ended: no operator can answer, so the jumper tests that wait for "
                          "one fail (--no-prompt for a fixture that sets the jumpers itself)"));
}

void StationRun::checkSignal()
{
    if (signalled_ || pendingSignal() == 0)
        return;
    // Set before anything else, so that a prompt already due is not presented and the next tick
    // does not terminate the units again.
    signalled_ = true;
    notice(QStringLiteral("ended by signal %1: the units' tests end").arg(pendingSignal()));
    if (!prompted_.isEmpty()) {
        prompted_.clear();
        progress_.withdrawPrompt();
    }
    for (UnitProcess *unit : std::as_const(units_))
        unit->terminate();
    // Units are first asked to end and get five seconds before being killed. The timer is bound to
    // this object, so it does not fire once the station is destroyed.
    QTimer::singleShot(KillAfterSignalMs, this, [this] {
        for (UnitProcess *unit : std::as_const(units_))
            unit->kill();
    });
}

qint64 StationRun::silenceLimitMs() const
{
    // A unit tells of every step and every frame; the longest it may be
    // silent is its longest frame's time, or a step's few seconds.
    int longest = 0;
    // A plan whose longest frame may take 20000 ms allows 30000 ms of silence; one with no
    // spectrum step allows 5000 + 10000 = 15000 ms.
    for (const PlanStep &step : plan_.steps) {
        if (step.kind == StepKind::Spectrum)
            longest = std::max(longest, step.spectrum.timeoutMs);
    }
    return std::max(longest, StepSilenceMs) + SilenceMarginMs;
}

void StationRun::endSilentUnits()
{
    const qint64 limit = silenceLimitMs();
    for (UnitProcess *unit : std::as_const(units_)) {
        // Waiting for the operator is no silence.
        if (unit->isFinished() || !unit->waitingFor().isEmpty() || unit->silentMs() <= limit)
            continue;
        notice(QStringLiteral("%1: the unit's test said nothing for %2 s: ended").arg(unit->label()).arg(limit / 1000));
        unit->endSilent(unit->silentMs());
    }
}

bool StationRun::allFinished() const
{
    // True for an empty list, which is how run() skips the loop when no unit was started.
    return std::all_of(units_.cbegin(), units_.cend(), [](const UnitProcess *unit) { return unit->isFinished(); });
}

QList<UnitAttempt> StationRun::attempts() const
{
    QList<UnitAttempt> units;
    for (const UnitProcess *unit : units_) {
        if (!unit->isAbsent())
            units << unit->attempt();
    }
    // Untested ports come after the tested units, in the reports as in the printed verdicts.
    return units + untested_;
}

bool StationRun::writeReports(QList<UnitAttempt> &units)
{
    // Filled in on the caller's list, so that printVerdicts() prints the same station, operator
    // and plan as the reports hold.
    for (UnitAttempt &unit : units) {
        unit.station = request_.station;
        unit.operatorName = request_.operatorName;
        unit.plan = plan_.identityJson();
    }
    bool written = true;
    if (report_) {
        // Read again: another run may have added its attempts meanwhile.
        QString error;
        std::optional<TestReport> report = TestReport::read(request_.reportFile, error);
        // A report that cannot be read is left as it is, and the JUnit file is still written; the
        // failure shows only in the returned flag.
        if (!report) {
            Output::fail(outputFailed(error));
            written = false;
        } else {
            for (UnitAttempt &unit : units)
                report->append(unit);
            // commit() is called only after a complete write, so a failed write is never
            // committed.
            if (!report_->write(report->toJson()) || !report_->commit()) {
                Output::fail(outputFailed(report_->errorString()));
                written = false;
            }
        }
    }
    if (junit_) {
        const QString name = plan_.name.isEmpty() ? QStringLiteral("km40ctl test") : plan_.name;
        if (!junit_->write(junitXml(units, name)) || !junit_->commit()) {
            Output::fail(outputFailed(junit_->errorString()));
            written = false;
        }
    }
    return written;
}

ExitCode StationRun::printVerdicts(const QList<UnitAttempt> &units, bool reportsWritten)
{
    int passed = 0;
    QStringList failedUnits;
    QString firstUntestedCode;
    bool anyFailed = false;
    QString text;
    QJsonArray unitList;
    for (const UnitAttempt &unit : units) {
        text += seriallink::printableLine(verdictLine(unit)) + u'\n';
        unitList.append(unit.toJson());
        if (unit.verdict == Verdict::Pass) {
            ++passed;
            continue;
        }
        // Names the step that failed, or the error code when the unit did not fail at a step.
        failedUnits << QStringLiteral("%1 (%2)").arg(unit.label(),
                                                     unit.failedStep.isEmpty() ? unit.errorCode : unit.failedStep);
        // Error codes that start with "port-" mean that the port and not the receiver was the
        // trouble. They are kept apart because they lead to another exit code than a failed test.
        const bool untested = unit.verdict == Verdict::Error && unit.errorCode.startsWith(QStringLiteral("port-"));
        if (untested && firstUntestedCode.isEmpty())
            firstUntestedCode = unit.errorCode;
        anyFailed = anyFailed || !untested;
    }
    // Everything but a pass counts as failed here, interrupted and untested units included.
    const int failed = int(units.size()) - passed;
    text += QStringLiteral("units: %1\npassed: %2\nfailed: %3\n").arg(units.size()).arg(passed).arg(failed);
    Result result;
    if (!request_.station.isEmpty())
        result.add(QStringLiteral("station"), request_.station);
    if (!request_.operatorName.isEmpty())
        result.add(QStringLiteral("operator"), request_.operatorName);
    result.add(QStringLiteral("plan"), plan_.identityJson())
        .add(QStringLiteral("units"), unitList)
        .add(QStringLiteral("passed"), passed)
        .add(QStringLiteral("failed"), failed);
    // The verdicts are printed even if a report could not be written, so the outcome of the tests
    // is not lost with the file.
    const bool printed = request_.json ? Output::printResult(result) : Output::printText(text);
    // Lost output outranks the verdicts: even with all units passed the exit code is then IoError.
    if (!reportsWritten || !printed)
        return IoError;
    if (failed == 0)
        return Ok;
    const QString summary =
        QStringLiteral("%1 of %2 units failed: %3").arg(failed).arg(units.size()).arg(failedUnits.join(u", "));
    // One real failure decides the code: a pass and a "port-missing" end in PortUnavailable, but
    // with a failed unit added the run ends in NotConfirmed.
    if (anyFailed) {
        Output::fail({QStringLiteral("test-failed"), summary, {}});
        return NotConfirmed;
    }
    // Reached only when every unit that did not pass was untested, so firstUntestedCode holds the
    // code of the first of them.
    Output::fail({firstUntestedCode, summary, {}});
    return PortUnavailable;
}

} // namespace km40ctl
