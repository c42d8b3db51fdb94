#pragma once

#include "km40ctl/CtlOptions.h"
#include "km40ctl/ExitCode.h"

namespace km40ctl {

// km40ctl test: a test plan on one receiver or on many at once (StationRun),
// one unit of such a run (the hidden --unit, UnitRun: what a station starts
// for each unit), or the yield of a report (--summary).
class TestCommand {
public:
    explicit TestCommand(const CtlRequest &request)
        : request_(request)
    {}

    ExitCode run();

private:
    ExitCode station();
    ExitCode unit();
    ExitCode summary();

    const CtlRequest &request_;
};

} // namespace km40ctl
