/*
 * Loads a test report into memory, adds attempts to it and turns it back into JSON bytes. The flow
 * is read, which hands the file's bytes to parse, then append for each finished attempt, then
 * toJson. The whole top-level object is kept beside the parsed unit list, and toJson lays the list
 * over it.
 */
#include "km40ctl/TestReport.h"

#include "km40ctl/JsonSourceMap.h"

#include "inputfile/WholeFile.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

namespace km40ctl {

std::optional<TestReport> TestReport::read(const QString &path, QString &error)
{
    QString readError;
    const std::optional<QByteArray> text = inputfile::readWholeFile(path, MaxFileBytes, readError);
    if (!text) {
        // A link whose target is gone also fails exists(), so isSymLink keeps it out of the
        // first-run case: it is reported as an error instead of passing for an empty report.
        if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
            return TestReport(); // the first run writes it
        error = QStringLiteral("%1: %2").arg(path, readError);
        return std::nullopt;
    }
    return parse(*text, path, error);
}

std::optional<TestReport> TestReport::parse(const QByteArray &text, const QString &path, QString &error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("%1:%2: not JSON: %3; it is left as it is")
                    .arg(path, textPosition(text, parseError.offset).text(), parseError.errorString());
        return std::nullopt;
    }
    const JsonSourceMap map(text);
    // Returns nullopt so that a caller can refuse and leave in one statement. `where` is the path
    // of keys and indexes to the faulty value, such as units, 2 for the third unit.
    const auto refuse = [&](const QStringList &where, const QString &why) {
        error = QStringLiteral("%1:%2: not a km40ctl test report: %3; it is left as it is")
                    .arg(path, map.valueAt(where).text(), why);
        return std::nullopt;
    };
    const QJsonObject top = document.object();
    if (!document.isObject() || top.value(QStringLiteral("format")).toString() != Format)
        return refuse({}, QStringLiteral("no \"format\": \"%1\"").arg(Format));
    TestReport report;
    report.top_ = top;
    const QJsonArray units = top.value(QStringLiteral("units")).toArray();
    // A missing "units" gives an empty array, so the loop is skipped and the report has no units.
    for (qsizetype i = 0; i < units.size(); ++i) {
        const QJsonObject unit = units.at(i).toObject();
        const QStringList where{QStringLiteral("units"), QString::number(i)};
        if (!unit.value(QStringLiteral("unit")).isString() || !unit.value(QStringLiteral("attempts")).isArray())
            return refuse(where, QStringLiteral("a unit needs \"unit\" and \"attempts\""));
        report.units_ << Unit{unit.value(QStringLiteral("unit")).toString(),
                              unit.value(QStringLiteral("attempts")).toArray()};
    }
    return report;
}

void TestReport::append(UnitAttempt &attempt)
{
    const QString id = attempt.unitId();
    for (Unit &unit : units_) {
        if (unit.id == id) {
            // The number must be set before toJson runs, as it is written into the stored JSON.
            // With two attempts on record the new one becomes 3, and the caller sees it too
            // through the reference.
            attempt.attempt = int(unit.attempts.size()) + 1;
            unit.attempts.append(attempt.toJson());
            return;
        }
    }
    attempt.attempt = 1;
    units_ << Unit{id, QJsonArray{attempt.toJson()}};
}

QByteArray TestReport::toJson() const
{
    // Starting from the kept object carries unknown top-level keys through; only the three keys
    // inserted below are replaced.
    QJsonObject top = top_;
    top.insert(QStringLiteral("format"), Format);
    top.insert(QStringLiteral("version"), 1);
    QJsonArray units;
    for (const Unit &unit : units_)
        units.append(QJsonObject{{QStringLiteral("unit"), unit.id}, {QStringLiteral("attempts"), unit.attempts}});
    top.insert(QStringLiteral("units"), units);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

} // namespace km40ctl
