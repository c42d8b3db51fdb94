/*
 * Turns a command's fields into text or JSON and routes them, with errors and notices, to the
 * standard streams. Text is written as it comes, while a JSON result and the first failure wait in
 * file-level state until finish() merges them. configure() has to come before any printing, since
 * its flags choose the route. Everything bound for standard output goes through writeStdout().
 */
#include "km40ctl/CtlOutput.h"

#include "km40ctl/CtlSignals.h"
#include "km40ctl/ExitCode.h"

#include "seriallink/PrintablePath.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace km40ctl {

namespace {

bool jsonOutput = false;
bool quietOutput = false;
bool dataOnStandardOutput = false;
bool stdoutBroken = false;
// configure() does not reset this or the two beside it; they last for the whole process.
std::optional<Result> pendingResult;
std::optional<Failure> firstFailure;

Failure signalFailure(int signalNumber)
{
    Result details;
    details.add(QStringLiteral("signal"), signalNumber);
    return {QStringLiteral("signal"), QStringLiteral("ended by signal %1").arg(signalNumber), details};
}

QString textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("on") : QStringLiteral("off");
    // Up to 12 significant digits: 5000 prints as 5000, and 0.1 + 0.2 as 0.3.
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 12);
    case QJsonValue::String:
        // A port or file name from the command line must not break the line
        // or forge another: escaped as the port list escapes its paths.
        return seriallink::printablePath(value.toString().toUtf8());
    case QJsonValue::Array: {
        QStringList items;
        for (const QJsonValue &item : value.toArray())
            items << textOf(item);
        return items.join(u' ');
    }
    // Null, undefined and nested JSON objects all read as a dash.
    default:
        return QStringLiteral("-");
    }
}

bool writeStdout(const QByteArray &bytes)
{
    if (stdoutBroken)
        return false;
    // Flushing on each write makes a full disk or closed pipe show up here, not at exit when the
    // status is already chosen.
    if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) == std::size_t(bytes.size())
        && std::fflush(stdout) == 0)
        return true;
    stdoutBroken = true;
    Output::error(QStringLiteral("standard output: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    return false;
}

} // namespace

Result &Result::add(const QString &key, const QJsonValue &value)
{
    fields_.push_back(Field{key, value, {}});
    return *this;
}

Result &Result::add(const QString &key, const Result &part)
{
    // An empty part leaves only a null value, so it shows as null in JSON and as "key: -" in text.
    fields_.push_back(Field{key, QJsonValue(), part.fields_});
    return *this;
}

QJsonObject Result::jsonOf(const std::vector<Field> &fields)
{
    QJsonObject object;
    // QJsonObject sorts its keys, so the order of adding survives only in text. A key added twice
    // keeps its last value here, while text prints both lines.
    for (const Field &field : fields)
        object.insert(field.key, field.part.empty() ? field.value : QJsonValue(jsonOf(field.part)));
    return object;
}

void Result::appendText(const std::vector<Field> &fields, QString &text)
{
    for (const Field &field : fields) {
        if (field.part.empty())
            text += field.key + QStringLiteral(": ") + textOf(field.value) + u'\n';
        else
            appendText(field.part, text);
    }
}

QJsonObject Result::toJson() const
{
    return jsonOf(fields_);
}

QString Result::toText() const
{
    QString text;
    appendText(fields_, text);
    return text;
}

void addStatus(Result &result, const QString &consoleText, const QString &code)
{
    result.add(QStringLiteral("status"), consoleText).add(QStringLiteral("statusCode"), code);
}

void Output::configure(bool json, bool quiet, bool dataOnStdout)
{
    jsonOutput = json;
    quietOutput = quiet;
    dataOnStandardOutput = dataOnStdout;
}

bool Output::quiet()
{
    return quietOutput;
}

bool Output::printResult(const Result &result)
{
    // A run a signal ended gives no result: it did not finish.
    if (pendingSignal() != 0)
        return true;
    // Tested before quiet, so --json with -q still yields its object. A second result replaces the
    // first.
    if (jsonOutput) {
        pendingResult = result;
        return true;
    }
    return quietOutput || writeStdout(result.toText().toUtf8());
}

void Output::fail(const Failure &failure)
{
    error(failure.text);
    // Later failures reach stderr only.
    if (!firstFailure)
        firstFailure = failure;
}

int Output::finish(int status)
{
    // A failing run goes on even without a result, so a script still gets the error fields.
    if (!jsonOutput || dataOnStandardOutput || (status == 0 && !pendingResult))
        return status;
    // A run a signal ended has no result: it did not finish.
    const int signalNumber = pendingSignal();
    // The signal is read once above, so dropping the result and choosing the failure agree even if
    // one arrives in between.
    QJsonObject object = pendingResult && signalNumber == 0 ? pendingResult->toJson() : QJsonObject();
    if (status != 0) {
        const Failure failure = signalNumber != 0
            ? signalFailure(signalNumber)
            : firstFailure.value_or(Failure{QStringLiteral("failed"), QStringLiteral("failed"), {}});
        // Details go in before the three error keys: they can replace a result field of the same
        // name, but not the error itself.
        const QJsonObject details = failure.details.toJson();
        for (auto field = details.begin(); field != details.end(); ++field)
            object.insert(field.key(), field.value());
        object.insert(QStringLiteral("error"), failure.text.trimmed());
        object.insert(QStringLiteral("errorCode"), failure.code);
        object.insert(QStringLiteral("exitCode"), status);
    }
    const bool printed = writeStdout(QJsonDocument(object).toJson(QJsonDocument::Indented));
    // A failed write turns only status 0 into IoError; a status of 3 stays 3.
    return printed || status != 0 ? status : int(IoError);
}

bool Output::printText(const QString &text)
{
    return quietOutput || writeStdout(text.toUtf8());
}

bool Output::printData(const QByteArray &bytes)
{
    return writeStdout(bytes);
}

bool Output::stdoutFailed()
{
    return stdoutBroken;
}

void Output::error(const QString &text)
{
    std::fprintf(stderr, "km40ctl: %s\n", seriallink::printableLine(text.trimmed()).toUtf8().constData());
}

void Output::notice(const QString &text)
{
    if (!quietOutput)
        error(text);
}

} // namespace km40ctl
