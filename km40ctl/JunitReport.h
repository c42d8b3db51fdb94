#pragma once

#include "km40ctl/UnitAttempt.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace km40ctl {

// A station run as JUnit XML, for a line's test system: one <testsuite> per
// unit (named by the unit: its USB serial number, else its port), its
// identity in <properties> (port, device, the USB identity, model, type
// code, the records before and after, station, operator, plan), one
// <testcase> per step, a failed step's <failure> with its message (the value
// against the limit) and type (its errorCode), a step not run <skipped/>. A
// unit that could not be tested (its port missing, busy or refused), or whose
// run ended without a result, has one test case "unit" with an <error>; an
// interrupted step has an <error>.
QByteArray junitXml(const QList<UnitAttempt> &units, const QString &runName);

} // namespace km40ctl
