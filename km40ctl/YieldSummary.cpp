/*
 * Condenses a test report into counts per unit and renders them as a JSON result or as text lines.
 * of() walks the units once and fills the fields; toResult() and toText() only read them. Both
 * work out the yield by the same rounding, so a change to one formula has to be made in the other.
 */
#include "km40ctl/YieldSummary.h"

#include "seriallink/PrintablePath.h"

#include <QJsonObject>

#include <cmath>

namespace km40ctl {

YieldSummary YieldSummary::of(const TestReport &report)
{
    YieldSummary summary;
    for (const TestReport::Unit &unit : report.units()) {
        // A unit without attempts enters no count, and first() and last() below need a non-empty
        // list.
        if (unit.attempts.isEmpty())
            continue;
        ++summary.units;
        summary.attempts += int(unit.attempts.size());
        const auto passed = [](const QJsonValue &attempt) {
            return attempt.toObject().value(QStringLiteral("verdict")).toString() == verdictName(Verdict::Pass);
        };
        // A unit that fails once and then passes adds to passed but not to firstPass.
        if (passed(unit.attempts.first()))
            ++summary.firstPass;
        const QJsonObject last = unit.attempts.last().toObject();
        if (passed(last)) {
            ++summary.passed;
            continue;
        }
        // A missing key reads as an empty string, so the cause falls back from step to error code
        // to verdict.
        QString cause = last.value(QStringLiteral("failedStep")).toString();
        if (cause.isEmpty())
            cause = last.value(QStringLiteral("errorCode")).toString();
        if (cause.isEmpty())
            cause = last.value(QStringLiteral("verdict")).toString();
        auto counted = std::find_if(summary.failedBy.begin(), summary.failedBy.end(),
                                    [&cause](const QPair<QString, int> &entry) { return entry.first == cause; });
        if (counted == summary.failedBy.end())
            summary.failedBy.append({cause, 1});
        else
            ++counted->second;
    }
    return summary;
}

Result YieldSummary::toResult() const
{
    // QJsonObject sorts its keys, so the order first met survives only in toText().
    QJsonObject byStep;
    for (const auto &[step, count] : failedBy)
        byStep.insert(step, count);
    Result result;
    // With 2 of 3 units passed, 666.67 rounds to 667 and the yield is 0.667; zero units give 0
    // instead of a division by zero.
    result.add(QStringLiteral("units"), units)
        .add(QStringLiteral("passed"), passed)
        .add(QStringLiteral("failed"), failed())
        .add(QStringLiteral("yield"), units > 0 ? std::round(1000.0 * passed / units) / 1000.0 : 0.0)
        .add(QStringLiteral("attempts"), attempts)
        .add(QStringLiteral("firstPass"), firstPass)
        .add(QStringLiteral("failedBy"), byStep);
    return result;
}

QString YieldSummary::toText() const
{
    QString text =
        QStringLiteral("units: %1\npassed: %2\nfailed: %3\nyield: %4\nattempts: %5\nfirstPass: %6\n")
            .arg(units)
            .arg(passed)
            .arg(failed())
            .arg(units > 0 ? QString::number(std::round(1000.0 * passed / units) / 1000.0) : QStringLiteral("0"))
            .arg(attempts)
            .arg(firstPass);
    for (const auto &[step, count] : failedBy)
        text += QStringLiteral("failedBy: %1: %2\n").arg(seriallink::printableLine(step)).arg(count);
    return text;
}

} // namespace km40ctl
