#pragma once

#include "km40ctl/UnitAttempt.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace km40ctl {

// The JSON report a factory keeps: every unit by its name (its USB serial
// number, else its port), each with the list of its attempts, oldest first.
// A unit tested again gets one more attempt; nothing is ever overwritten,
// and what the report holds beyond what this program writes is kept as it is.
//   {"format": "km40ctl-test-report", "version": 1,
//    "units": [{"unit": "A1B2C3", "attempts": [{...}, ...]}, ...]}
class TestReport {
public:
    static inline const QString Format = QStringLiteral("km40ctl-test-report");
    static constexpr qint64 MaxFileBytes = 256 * 1024 * 1024;

    // The report at `path`; an empty one where no file is. Nothing, with the
    // reason (and line:column), for a file that is no such report.
    static std::optional<TestReport> read(const QString &path, QString &error);
    static std::optional<TestReport> parse(const QByteArray &text, const QString &path, QString &error);

    // Numbers the attempt (one more than the unit's attempts so far) and adds it.
    void append(UnitAttempt &attempt);
    QByteArray toJson() const;

    struct Unit {
        QString id;
        QJsonArray attempts;
    };
    const QList<Unit> &units() const { return units_; }

private:
    QJsonObject top_; // what else the report holds
    QList<Unit> units_;
};

} // namespace km40ctl
