#pragma once

#include "km40ctl/CtlOptions.h"
#include "km40ctl/ExitCode.h"
#include "km40ctl/StationProgress.h"
#include "km40ctl/TestPlan.h"
#include "km40ctl/UnitAttempt.h"

#include <QList>
#include <QObject>

#include <memory>
#include <optional>

namespace outputfile {
class OutputFile;
}

namespace km40ctl {

class UnitProcess;

// km40ctl test on a bench: every unit the command line names (StationUnits)
// tested at once, each by a km40ctl of its own (UnitProcess, UnitRun).
//
// Why a process per unit and not a thread: the serial layer, the console
// session, the output and the signal handling were written for one thread of
// one program, with state of their own at program level (the wire log's
// category and stream, Output's one run, the pending signal). A process per
// unit keeps all of that as it is and gives each unit its own port, lock,
// buffers and wire log; a unit whose line hangs in the driver, or whose run
// ends abnormally, cannot hold or corrupt another's, and the station can end
// it by its PID. The price is a process start per unit (milliseconds, beside
// a test of seconds).
//
// The station shows each unit's progress, asks the operator for the jumpers
// where a unit waits for them (one prompt for every unit waiting for the
// same), passes the units' messages on under their names, and at the end
// writes the reports (--junit, --report, opened before any unit is touched)
// and prints each unit's verdict.
class StationRun : public QObject {
    Q_OBJECT

public:
    StationRun(const CtlRequest &request, const TestPlan &plan);
    ~StationRun() override;

    ExitCode run();

private:
    bool openReports();
    void startUnit(const QString &port);
    void unitProgressed(int unit, bool milestone);
    void showNextPrompt();
    void presentPrompt();
    void takeOperatorLines();
    void checkSignal();
    // A unit whose test has said nothing for longer than any step takes
    // hangs in its line or driver: it is ended, the others go on.
    void endSilentUnits();
    qint64 silenceLimitMs() const;
    bool allFinished() const;
    QList<UnitAttempt> attempts() const;
    bool writeReports(QList<UnitAttempt> &units);
    ExitCode printVerdicts(const QList<UnitAttempt> &units, bool reportsWritten);
    void notice(const QString &text);

    const CtlRequest &request_;
    const TestPlan &plan_;
    StationProgress progress_;
    QList<UnitProcess *> units_;
    QList<int> lines_; // each unit's line in progress_
    QList<UnitAttempt> untested_;
    std::unique_ptr<outputfile::OutputFile> junit_;
    std::unique_ptr<outputfile::OutputFile> report_;
    QList<UnitProcess *> prompted_; // the units the prompt shown now is for
    bool promptDue_ = false; // a prompt is about to be shown
    bool operatorGone_ = false; // standard input ended: no prompt can be answered
    bool signalled_ = false;
};

} // namespace km40ctl
