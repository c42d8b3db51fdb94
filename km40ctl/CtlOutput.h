#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <vector>

namespace km40ctl {

// One command's result as ordered fields: one schema for both outputs. As
// JSON every field is a key of one object; as text every field is a
// "key: value" line (switches read on/off), the fields of a nested part
// printed in place, without a prefix (their keys are unique).
class Result {
public:
    Result &add(const QString &key, const QJsonValue &value);
    Result &add(const QString &key, const Result &part);

    QJsonObject toJson() const;
    QString toText() const;

private:
    struct Field {
        QString key;
        QJsonValue value;
        std::vector<Field> part; // a nested object when not empty
    };
    static QJsonObject jsonOf(const std::vector<Field> &fields);
    static void appendText(const std::vector<Field> &fields, QString &text);

    std::vector<Field> fields_;
};

// Where km40ctl's words go. Results go to standard output, as JSON with
// --json; -q keeps back everything but errors and asked-for JSON or data.
// A failed write to standard output is reported once and remembered: the
// command then exits with IoError.
class Output {
public:
    static void configure(bool json, bool quiet);
    static bool quiet();

    // Prints the result on stdout (nothing once an ending signal came); false
    // when stdout could not take it.
    static bool printResult(const Result &result);
    // Plain text on stdout (a table); false when stdout could not take it.
    static bool printText(const QString &text);
    // Bytes the user asked for on stdout ("--csv -"): printed even with -q.
    static bool printData(const QByteArray &bytes);
    static bool stdoutFailed();

    // One line on stderr, "km40ctl: " first; never silenced.
    static void error(const QString &text);
    // One line on stderr, "km40ctl: " first, unless -q.
    static void notice(const QString &text);
};

// One line on stderr, "km40ctl: " first.
inline void printError(const QString &text)
{
    Output::error(text);
}

} // namespace km40ctl
