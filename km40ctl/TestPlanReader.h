#pragma once

#include "km40ctl/TestPlan.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace km40ctl {

// Reads a test plan: a JSON object with the plan's optional "name", whether
// to stop at the first failure ("stopAtFirstFailure", true unless false) and
// its "steps", each an object with a "step" kind, an optional "name" and the
// limits of its kind (docs/user/km40ctl.md, "План проверки"). Everything is checked before a
// unit is touched: every value, every key (an unknown one is a mistake, not
// a comment), the order of the steps. An error names the file, the line and
// the column of what is wrong, and the step:
//   plan.json:14:19: step 4 (spectrum): "frames" must be a whole number from 1 to 1000, not 0
class TestPlanReader {
public:
    // A reference trace the plan names, by its path as resolved beside the
    // plan: its bytes, or nothing with the reason in `error`.
    using FileLoader = std::function<std::optional<QByteArray>(const QString &path, QString &error)>;

    // The plan in the file at `path`, its reference traces read beside it.
    static std::optional<TestPlan> readFile(const QString &path, QString &error);
    // The plan in `text`, read from `file` (for the messages and the
    // references' folder).
    static std::optional<TestPlan> parse(const QByteArray &text, const QString &file, const FileLoader &load,
                                         QString &error);

    // Plans and reference traces are small; anything larger is refused.
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;
};

} // namespace km40ctl
