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

// The console's status text as it shows it ("Настройки записаны") as
// `status`, and beside it the stable `statusCode` ("written") a script reads.
void addStatus(Result &result, const QString &consoleText, const QString &code);

// What stopped a run, as a script reads it: a stable code ("no-reply",
// "port-busy"), one line of English, and the fields that belong to it (the
// holder of a busy port).
struct Failure {
    QString code;
    QString text;
    Result details;
};

// Where km40ctl's words go. Results go to standard output, as JSON with
// --json; -q keeps back everything but errors and asked-for JSON or data.
// A failed write to standard output is reported once and remembered: the
// command then exits with IoError.
//
// With --json, standard output gets one object when the run ends (finish()):
// the result, and for a run that fails, beside what it found, `error`,
// `errorCode`, `exitCode` and the failure's own fields. A run that writes
// its data to standard output ("--csv -") adds no object to it.
class Output {
public:
    static void configure(bool json, bool quiet, bool dataOnStdout = false);
    static bool quiet();

    // The result: printed on stdout at once as text, kept for finish() with
    // --json; nothing once an ending signal came. False when stdout could not
    // take it.
    static bool printResult(const Result &result);
    // Plain text on stdout (a table); false when stdout could not take it.
    static bool printText(const QString &text);
    // Bytes the user asked for on stdout ("--csv -"): printed even with -q.
    static bool printData(const QByteArray &bytes);
    static bool stdoutFailed();

    // The failure's text on stderr at once; the first one is the run's.
    static void fail(const Failure &failure);
    // The run's end with its exit status: with --json the object above. The
    // status, or IoError when a status of Ok could not be printed.
    static int finish(int status);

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
