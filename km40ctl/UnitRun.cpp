/*
 * Takes one unit through the steps of a test plan over its port and gathers what happened in a
 * UnitAttempt. run() opens the port and walks the plan in order, and runStep() hands each step to
 * a handler that works on the shared session and fills a StepResult. The handlers depend on one
 * another: identify sets the model and the first record, write leaves the confirmed record for
 * verify, and the first spectrum step leaves the receiver streaming. Progress goes out as events
 * on the way, and steps that can no longer run are recorded as skipped.
 */
#include "km40ctl/UnitRun.h"

#include "km40ctl/CommandFailures.h"
#include "km40ctl/CtlSignals.h"
#include "km40ctl/FrameWatch.h"
#include "km40ctl/InputLines.h"
#include "km40ctl/JumperBits.h"
#include "km40ctl/SettingsFields.h"
#include "km40ctl/SpectrumCheck.h"
#include "km40ctl/UnitEvents.h"

#include "capture/CaptureLoop.h"
#include "capture/SampleTable.h"
#include "seriallink/PortNames.h"
#include "seriallink/PrintablePath.h"
#include "seriallink/UsbIdentity.h"

#include <QJsonArray>

namespace km40ctl {

using protocol::CommandCode;
using protocol::ConsoleSession;
using Outcome = protocol::ConsoleSession::Outcome;

namespace {

// How often a run waiting for the operator looks at its line.
constexpr int OperatorCheckMs = 500;

QString recordDigits(const protocol::SettingsRecord &record)
{
    return QString::fromLatin1(record.payloadDigits());
}

} // namespace

UnitRun::UnitRun(const TestPlan &plan, Options options)
    : plan_(plan)
    , options_(std::move(options))
{}

// Asks the session afresh instead of using attempt_.model, so verify() can compare what the unit
// says now with what it said before.
QString UnitRun::model() const
{
    return modelName(session_.receiverType());
}

// Shared failure texts may begin with the port. For port "COM3", "COM3: no reply" becomes "no
// reply"; a text without that prefix is returned unchanged.
QString UnitRun::withoutPort(const QString &text) const
{
    const QString prefix = options_.port + QStringLiteral(": ");
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

void UnitRun::failed(StepResult &result, const QString &code, const QString &message)
{
    result.verdict = Verdict::Fail;
    result.errorCode = code;
    result.message = message;
}

// The failure's code and wording come from unconfirmed(), which is given the port as well as the
// command, so call this before anything else uses the port.
void UnitRun::unconfirmedIn(StepResult &result, CommandCode command)
{
    const Failure failure = unconfirmed(options_.port, command, port_);
    failed(result, failure.code, withoutPort(failure.text));
}

UnitAttempt UnitRun::run()
{
    attempt_.port = options_.port;
    attempt_.start = QDateTime::currentDateTime();
    const std::optional<QByteArray> device = seriallink::resolvePortOrDevicePath(options_.port);
    const seriallink::OpenRefusal refusal = port_.openPortOrDevice(options_.port);
    // The device the port object last tried is preferred. The path resolved beforehand stands in
    // when there is none, so that a refused open can still name its device and USB identity.
    const QByteArray opened = port_.lastDevice().isEmpty() ? device.value_or(QByteArray()) : port_.lastDevice();
    if (!opened.isEmpty()) {
        attempt_.device = seriallink::printablePath(opened);
        attempt_.usb = seriallink::usbIdentityOfPort(opened);
    }
    QJsonObject where{{QStringLiteral("port"), attempt_.port}, {QStringLiteral("device"), attempt_.device}};
    if (attempt_.usb)
        where.insert(QStringLiteral("usb"), usbJson(*attempt_.usb));
    // Sent before the refusal is looked at, so the station learns where the unit is even if no
    // step can run.
    unitevent::send(unitevent::Port, where);

    if (refusal != seriallink::OpenRefusal::None) {
        const Failure failure = portRefused(options_.port, port_);
        attempt_.errorCode = failure.code;
        attempt_.error = failure.text;
    }
    bool stopped = false;
    for (int i = 0; i < plan_.steps.size(); ++i) {
        const PlanStep &step = plan_.steps.at(i);
        // interrupted_ latches the signal: from here on every remaining step is skipped, and the
        // closing record read is left out too.
        if (pendingSignal() != 0)
            interrupted_ = true;
        // Skipped steps are still added with their limits, so a returned attempt has one result
        // per plan step unless the unit proved absent. They send no step or stepDone event. When
        // several reasons hold, the message names the first in the order below.
        if (refusal != seriallink::OpenRefusal::None || stopped || interrupted_ || port_.lineLost()) {
            StepResult skipped{step.name, step.kind, Verdict::Skipped, {}, step.limitJson(), {}, {}, {}, {}};
            if (refusal != seriallink::OpenRefusal::None)
                skipped.message = QStringLiteral("not run: the port did not open");
            else if (interrupted_)
                skipped.message = QStringLiteral("not run: the run was ended by a signal");
            else if (port_.lineLost())
                skipped.message = QStringLiteral("not run: the line was lost");
            else
                skipped.message =
                    QStringLiteral("not run: the plan stops at its first failure (%1)").arg(attempt_.failedStep);
            attempt_.steps << skipped;
            continue;
        }
        // Has to happen before analyzer mode is entered, because the closing read below is not
        // made once the receiver streams. The flag keeps a second spectrum step from reading
        // again.
        if (step.kind == StepKind::Spectrum && !recordAfterRead_)
            readRecordAfter();
        unitevent::send(unitevent::Step, {{QStringLiteral("index"), i}, {QStringLiteral("name"), step.name}});
        const StepResult result = runStep(step);
        // With no receiver there is nothing to report: the attempt goes back without this step's
        // result, an end time or a computed verdict, so the caller has to look at the absent state
        // first.
        if (absent_) {
            port_.close();
            return attempt_;
        }
        attempt_.steps << result;
        unitevent::send(unitevent::StepDone,
                        {{QStringLiteral("index"), i},
                         {QStringLiteral("verdict"), verdictName(result.verdict)},
                         {QStringLiteral("message"), result.message}});
        if (result.verdict == Verdict::Interrupted)
            interrupted_ = true;
        // Only the first failure names the attempt. Where the plan goes on after failures, later
        // ones stay visible in their own step results.
        if (result.verdict == Verdict::Fail && attempt_.failedStep.isEmpty()) {
            attempt_.failedStep = step.name;
            attempt_.errorCode = result.errorCode;
            attempt_.error = QStringLiteral("%1: %2").arg(step.name, result.message);
        }
        // A unit that is not identified as one of the plan's goes no further.
        stopped = result.verdict == Verdict::Fail && (plan_.stopAtFirstFailure || step.kind == StepKind::Identify);
    }
    // Reads the closing record if no spectrum step has done so. It needs a record from identify to
    // set beside it, and a unit that still answers commands: one that is not streaming, on a line
    // that is up, with no signal waiting.
    if (!recordAfterRead_ && attempt_.recordBefore && !interrupted_ && !streaming_ && !port_.lineLost()
        && pendingSignal() == 0)
        readRecordAfter();
    port_.close();
    attempt_.end = QDateTime::currentDateTime();
    // The order ranks the causes. A port that did not open is an error even if a signal also came,
    // and a signal outranks a step that had already failed.
    if (refusal != seriallink::OpenRefusal::None)
        attempt_.verdict = Verdict::Error;
    else if (interrupted_ || pendingSignal() != 0)
        attempt_.verdict = Verdict::Interrupted;
    else
        attempt_.verdict = attempt_.failedStep.isEmpty() ? Verdict::Pass : Verdict::Fail;
    return attempt_;
}

StepResult UnitRun::runStep(const PlanStep &step)
{
    // Starts as a pass with the plan's limit filled in. Handlers change the verdict only when
    // something goes wrong, so a handler that returns early must have set it first.
    StepResult result{step.name, step.kind, Verdict::Pass, {}, step.limitJson(), {}, {}, {}, {}};
    result.start = QDateTime::currentDateTime();
    switch (step.kind) {
    case StepKind::Identify:
        identify(step, result);
        break;
    case StepKind::Write:
        write(step, result);
        break;
    case StepKind::Verify:
        verify(result);
        break;
    case StepKind::Adc:
        adc(step, result);
        break;
    case StepKind::JumperTest:
        jumperTest(step, result);
        break;
    case StepKind::SelfTest:
        selfTest(result);
        break;
    case StepKind::Spectrum:
        spectrum(step, result);
        break;
    }
    result.end = QDateTime::currentDateTime();
    return result;
}

void UnitRun::identify(const PlanStep &step, StepResult &result)
{
    const Outcome outcome = session_.connect();
    // An empty model in the view means the identify command itself got no usable answer, so that
    // is the command to blame. A model with another outcome than Done is sorted out further down.
    if (view_.model().isEmpty()) {
        // Nothing at all came back: with --all that is no receiver.
        absent_ = options_.probing && !port_.lineLost() && port_.replyDelivered() <= 0;
        unconfirmedIn(result, CommandCode::Identify);
        return;
    }
    const protocol::ReceiverType type = session_.receiverType();
    attempt_.model = modelName(type);
    attempt_.typeCode = type.code();
    unitevent::send(unitevent::Identified,
                    {{QStringLiteral("model"), attempt_.model}, {QStringLiteral("typeCode"), attempt_.typeCode}});
    QJsonObject value{{QStringLiteral("model"), attempt_.model}, {QStringLiteral("typeCode"), attempt_.typeCode}};
    // Stored already here so that the failures below still report the model and type code; the
    // record is added once it has been read.
    result.value = value;
    if (outcome == Outcome::UnknownModel) {
        failed(result, QStringLiteral("unknown-model"), withoutPort(unknownModel(options_.port, type).text));
        return;
    }
    if (outcome != Outcome::Done) {
        unconfirmedIn(result, CommandCode::ReadSettings);
        return;
    }
    // Kept before the model is checked against the plan, so a wrong model's record is in the
    // attempt as well and the closing read still takes place.
    attempt_.recordBefore = recordDigits(*session_.settingsRead());
    value.insert(QStringLiteral("record"), *attempt_.recordBefore);
    result.value = value;
    if (!step.models.contains(attempt_.model)) {
        failed(result, QStringLiteral("wrong-model"),
               QStringLiteral("a %1 (type code %2), not one of %3")
                   .arg(attempt_.model)
                   .arg(attempt_.typeCode)
                   .arg(step.models.join(QStringLiteral(", "))));
        return;
    }
    result.message = QStringLiteral("%1 (type code %2), one of %3; record %4")
                         .arg(attempt_.model)
                         .arg(attempt_.typeCode)
                         .arg(step.models.join(QStringLiteral(", ")), *attempt_.recordBefore);
}

void UnitRun::write(const PlanStep &step, StepResult &result)
{
    const protocol::ReceiverType type = session_.receiverType();
    const SettingsChange change = step.settingsFor(model());
    // Checked before the view or the receiver is touched, so a change that does not suit the model
    // leaves both as they were.
    if (const QString refusal = writeRefusal(change, type, false); !refusal.isEmpty()) {
        failed(result, QStringLiteral("not-for-model"), refusal);
        return;
    }
    // The change is laid over the controls the view holds now, not over a blank set. The new
    // controls go back into the view because writeSettings() takes no arguments.
    const protocol::SettingsControls controls = change.appliedTo(view_.settingsControls());
    view_.setSettingsControls(controls);
    const protocol::SettingsRecord record =
        protocol::SettingsRecord::encode(protocol::readSettingsControls(controls).settings, type);
    // Set before the write, so a write that is not confirmed still shows which record was
    // attempted.
    result.value = QJsonObject{{QStringLiteral("record"), recordDigits(record)}};
    if (session_.writeSettings() != Outcome::Done) {
        unconfirmedIn(result, CommandCode::WriteSettings);
        return;
    }
    // Set only after the receiver confirmed. verify() takes an empty written_ to mean that there
    // is nothing to compare.
    written_ = record;
    result.message = QStringLiteral("record %1 written, confirmed").arg(recordDigits(record));
}

void UnitRun::verify(StepResult &result)
{
    if (!written_) {
        // The plan goes on after failures, and its write step wrote nothing.
        failed(result, QStringLiteral("not-written"),
               QStringLiteral("nothing to read back: the write step wrote nothing"));
        return;
    }
    const protocol::ReceiverType type = session_.receiverType();
    // Replaces the plan's limit: what the unit is held against here is the full record that
    // write() built for this model.
    result.limit = QJsonObject{{QStringLiteral("record"), recordDigits(*written_)}};
    // Connecting again identifies the unit and reads its settings anew, so the comparison uses the
    // receiver's own answer.
    const Outcome outcome = session_.connect();
    if (view_.model().isEmpty() || outcome == Outcome::NotConfirmed) {
        unconfirmedIn(result, view_.model().isEmpty() ? CommandCode::Identify : CommandCode::ReadSettings);
        return;
    }
    // Has to come before the records are compared, since the fields are compared under the type
    // seen before the write, which would not fit another model's record.
    if (session_.receiverType() != type) {
        failed(result, QStringLiteral("unit-changed"),
               QStringLiteral("the unit identifies as %1 now, %2 before").arg(model(), modelName(type)));
        return;
    }
    const protocol::SettingsRecord kept = *session_.settingsRead();
    // Compared field by field, so that the message can name the settings that differ as well as
    // show the two records.
    const QStringList differing = differingFields(type, *written_, kept);
    QJsonObject value{{QStringLiteral("record"), recordDigits(kept)}};
    if (differing.isEmpty()) {
        result.value = value;
        result.message = QStringLiteral("record %1 read back as written").arg(recordDigits(kept));
        return;
    }
    value.insert(QStringLiteral("differing"), QJsonArray::fromStringList(differing));
    result.value = value;
    failed(result, QStringLiteral("not-kept"),
           QStringLiteral("the receiver keeps other values than written in: %1 (record %2, %3 written)")
               .arg(differing.join(QStringLiteral(", ")), recordDigits(kept), recordDigits(*written_)));
}

void UnitRun::adc(const PlanStep &step, StepResult &result)
{
    if (session_.readAdc() != Outcome::Done) {
        unconfirmedIn(result, CommandCode::AdcRead);
        return;
    }
    const int code = int(view_.checkReading().value_or(0));
    result.value = code;
    QStringList limits;
    if (step.adcMin)
        limits << QStringLiteral("min %1").arg(*step.adcMin);
    if (step.adcMax)
        limits << QStringLiteral("max %1").arg(*step.adcMax);
    // Both limits are inclusive, and one that is not set is not tested. With min 900 and max 1100,
    // a code of 1100 passes and 1101 fails as "ADC code 1101, outside min 900, max 1100".
    if ((step.adcMin && code < *step.adcMin) || (step.adcMax && code > *step.adcMax))
        failed(result, QStringLiteral("out-of-limits"),
               QStringLiteral("ADC code %1, outside %2").arg(code).arg(limits.join(QStringLiteral(", "))));
    else
        result.message = QStringLiteral("ADC code %1 (%2)").arg(code).arg(limits.join(QStringLiteral(", ")));
}

void UnitRun::jumperTest(const PlanStep &step, StepResult &result)
{
    // On false the result already holds its verdict and message, so nothing more is set and no
    // test command is sent.
    if (!waitForOperator(step, result))
        return;
    const Outcome outcome = step.jumpersClosed ? session_.testClosedJumpers() : session_.testOpenJumpers();
    // Only a missing confirmation is a communication failure. Any other outcome but Done means the
    // receiver did report its jumpers and they are not as expected, which is handled at the end
    // with the differing jumpers listed.
    if (outcome == Outcome::NotConfirmed) {
        unconfirmedIn(result, CommandCode::JumperTest);
        return;
    }
    const std::uint32_t jumpers = view_.checkReading().value_or(0);
    QJsonObject value{{QStringLiteral("bits"), jumperBitsText(jumpers)}, {QStringLiteral("byte"), int(jumpers)}};
    if (outcome == Outcome::Done) {
        result.value = value;
        result.message =
            QStringLiteral("J0 and J1 %1 (jumper byte %2)")
                .arg(step.jumpersClosed ? QStringLiteral("closed") : QStringLiteral("open"), jumperBitsText(jumpers));
        return;
    }
    value.insert(QStringLiteral("differing"),
                 QJsonArray::fromStringList(jumpersDiffering(jumpers, step.jumpersClosed)));
    result.value = value;
    failed(result, QStringLiteral("jumper-test-failed"), jumperFaultText(jumpers, step.jumpersClosed));
}

// Returns true when the test may go ahead, at once if prompts are off or the step has none.
// Otherwise it waits without a time limit until a line, a signal, the end of input or a lost port
// settles it.
bool UnitRun::waitForOperator(const PlanStep &step, StepResult &result)
{
    if (!options_.prompts || !step.prompt)
        return true;
    unitevent::send(
        unitevent::Prompt,
        {{QStringLiteral("jumpers"), step.jumpersClosed ? QStringLiteral("closed") : QStringLiteral("open")}});
    InputLines &answers = InputLines::standardInput();
    for (;;) {
        if (pendingSignal() != 0) {
            result.verdict = Verdict::Interrupted;
            result.message = QStringLiteral("ended by signal %1 while waiting for the operator").arg(pendingSignal());
            return false;
        }
        // Waits up to 500 ms, which bounds how late a signal or a lost line is noticed. Any line
        // counts as the answer, since its text is not looked at. It is asked before atEnd(), so an
        // answer already sent still counts if the input closes right after it.
        if (answers.next(OperatorCheckMs))
            return true;
        if (answers.atEnd()) {
            failed(result, QStringLiteral("no-answer"),
                   QStringLiteral("the operator's answer to the jumper prompt did not come (input closed)"));
            return false;
        }
        if (port_.lineLost() || port_.checkLine()) {
            failed(result, QStringLiteral("line-lost"),
                   QStringLiteral("the line was lost while waiting for the operator"));
            return false;
        }
    }
}

void UnitRun::selfTest(StepResult &result)
{
    if (session_.testHardware() == Outcome::Done) {
        result.value = QStringLiteral("confirmed");
        result.message = QStringLiteral("the receiver confirmed its hardware test");
        return;
    }
    unconfirmedIn(result, CommandCode::HardwareTest);
    // A receiver that answered otherwise failed its test; a silent one, or a
    // lost line, gives no verdict.
    if (!port_.lineLost() && port_.replyDelivered() > 0) {
        result.value = QStringLiteral("not confirmed");
        result.errorCode = QStringLiteral("self-test-failed");
    }
}

void UnitRun::spectrum(const PlanStep &step, StepResult &result)
{
    const SpectrumLimits &limits = step.spectrum;
    // The receiver stays in analyzer mode after this step, so a later spectrum step goes straight
    // to the frames. The flag also holds back the closing record read in run().
    if (!streaming_) {
        if (session_.enterAnalyzerMode() != Outcome::Done) {
            unconfirmedIn(result, CommandCode::AnalyzerMode);
            return;
        }
        streaming_ = true;
    }
    std::vector<capture::SampleArray> frames;
    capture::FrameCapture frame;
    const auto framesSoFar = [&frames] { return QJsonObject{{QStringLiteral("frames"), int(frames.size())}}; };
    for (int number = 1; number <= limits.frames; ++number) {
        // A new watch for each frame gives every frame the full timeout. With 20 frames and 1000
        // ms, a slow first frame does not shorten the time for the second.
        FrameWatch watch(port_, frame, limits.timeoutMs);
        capture::runCapture(port_, frame, watch);
        const QString ofFrames = QStringLiteral("frame %1 of %2").arg(number).arg(limits.frames);
        // The watch's reasons come before the frame's own state: a capture cut off by a signal or
        // a lost line may also be unsynced or short, and would otherwise be blamed on the unit.
        if (watch.stop() == FrameWatch::Stop::Signal) {
            result.verdict = Verdict::Interrupted;
            result.value = framesSoFar();
            result.message = QStringLiteral("ended by signal %1 at %2").arg(pendingSignal()).arg(ofFrames);
            return;
        }
        if (watch.stop() == FrameWatch::Stop::LineLost) {
            result.value = framesSoFar();
            failed(result, QStringLiteral("line-lost"), QStringLiteral("line lost (%1)").arg(ofFrames));
            return;
        }
        if (!frame.synced()) {
            result.value = framesSoFar();
            failed(result, QStringLiteral("no-stream"),
                   QStringLiteral("no analyzer stream (%1 did not come within %2 ms)")
                       .arg(ofFrames)
                       .arg(limits.timeoutMs));
            return;
        }
        // The sample count includes the places before FirstIndex, which are taken off so that only
        // real samples are held against SamplesPerFrame.
        const int samples = frame.sampleCount() - capture::SampleTable::FirstIndex;
        if (samples < capture::SampleTable::SamplesPerFrame) {
            result.value = framesSoFar();
            failed(result, QStringLiteral("short-frame"),
                   QStringLiteral("%1 ended short: %2 of %3 samples came")
                       .arg(ofFrames)
                       .arg(samples)
                       .arg(capture::SampleTable::SamplesPerFrame));
            return;
        }
        // Only complete frames get this far, so the count in framesSoFar() leaves out the one that
        // failed. The samples are stored because the next round captures into the same frame
        // object.
        frames.push_back(frame.samples());
        unitevent::send(unitevent::Frames,
                        {{QStringLiteral("done"), number}, {QStringLiteral("total"), limits.frames}});
    }
    // The limits are judged once over all frames together, so an early frame outside them does not
    // end the step sooner.
    const SpectrumCheck check = checkSpectrum(frames, limits);
    result.value = check.valueJson(limits);
    if (check.passed())
        result.message = check.text(limits);
    else
        failed(result, QStringLiteral("out-of-limits"), check.text(limits));
}

void UnitRun::readRecordAfter()
{
    // Set before the attempt, so a read that fails is not tried again at the end of the run.
    // recordAfter then stays unset, which tells a failed read from an unchanged record.
    recordAfterRead_ = true;
    if (!attempt_.recordBefore || port_.lineLost())
        return;
    if (session_.connect() == Outcome::Done)
        attempt_.recordAfter = recordDigits(*session_.settingsRead());
}

} // namespace km40ctl
