#pragma once

#include "km40ctl/TestPlan.h"
#include "km40ctl/TextView.h"
#include "km40ctl/UnitAttempt.h"

#include "protocol/ConsoleSession.h"
#include "seriallink/SerialPort.h"

#include <optional>

namespace km40ctl {

// One unit's test: the plan's steps, one after the other, on one port that
// this run alone opens, locks and closes, with the console's own command
// sequences. What it does is told as it goes (UnitEvents); what it found is
// the attempt it gives at the end. It stops at the first failure where the
// plan says so, and always when the line is gone or a signal came; the steps
// not run are skipped.
//
// The settings record as found comes with the identify step, the record as
// left from a last read: after the last step, or before the first spectrum
// step (a receiver streaming its spectrum need not hear a command).
class UnitRun {
public:
    struct Options {
        QString port; // as km40ctl's -p takes it
        bool prompts = true; // ask the operator before each jumper test that the plan prompts for
        bool probing = false; // --all: a port where nothing answers identify is no unit (absent())
    };

    UnitRun(const TestPlan &plan, Options options);

    UnitAttempt run();
    // After run(): probing found no receiver on the port; the attempt is no unit's.
    bool absent() const { return absent_; }

private:
    StepResult runStep(const PlanStep &step);
    void identify(const PlanStep &step, StepResult &result);
    void write(const PlanStep &step, StepResult &result);
    void verify(StepResult &result);
    void adc(const PlanStep &step, StepResult &result);
    void jumperTest(const PlanStep &step, StepResult &result);
    void selfTest(StepResult &result);
    void spectrum(const PlanStep &step, StepResult &result);

    // Waits for the operator's answer to the jumper prompt, the line checked
    // meanwhile; false with the result failed when it does not come.
    bool waitForOperator(const PlanStep &step, StepResult &result);
    // The record as the unit keeps it now, for recordAfter.
    void readRecordAfter();

    // The step failed: the receiver did not confirm `command`.
    void unconfirmedIn(StepResult &result, protocol::CommandCode command);
    void failed(StepResult &result, const QString &code, const QString &message);
    // A failure's text without the port in front: the reports name the unit.
    QString withoutPort(const QString &text) const;
    QString model() const;

    const TestPlan &plan_;
    Options options_;
    seriallink::CommandPort port_;
    TextView view_;
    protocol::ConsoleSession session_{port_, view_};
    UnitAttempt attempt_;
    std::optional<protocol::SettingsRecord> written_; // by the last write step
    bool streaming_ = false; // a spectrum step put the receiver into analyzer mode
    bool recordAfterRead_ = false;
    bool interrupted_ = false;
    bool absent_ = false;
};

} // namespace km40ctl
