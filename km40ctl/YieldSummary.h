#pragma once

#include "km40ctl/CtlOutput.h"
#include "km40ctl/TestReport.h"

#include <QList>
#include <QPair>
#include <QString>

namespace km40ctl {

// The yield of a report (km40ctl test --summary REPORT.json), each unit
// counted once by its last attempt:
//   units      the units in the report
//   passed     those whose last attempt passed
//   failed     the others
//   yield      passed / units
//   attempts   every attempt of every unit
//   firstPass  the units that passed at their first attempt
//   failedBy   for the units that failed, the step their last attempt
//              failed at (or, for one that could not be tested, why:
//              port-busy, ...), with how many units
struct YieldSummary {
    int units = 0;
    int passed = 0;
    int attempts = 0;
    int firstPass = 0;
    QList<QPair<QString, int>> failedBy; // in the order first met

    static YieldSummary of(const TestReport &report);

    int failed() const { return units - passed; }
    Result toResult() const;
    // The text output: "key: value" lines, one "failedBy: STEP: N" line a step.
    QString toText() const;
};

} // namespace km40ctl
