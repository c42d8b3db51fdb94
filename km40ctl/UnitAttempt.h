#pragma once

#include "km40ctl/TestPlan.h"

#include "seriallink/UsbIdentity.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace km40ctl {

// How a step, or a unit's whole attempt, came out.
enum class Verdict {
    Pass,
    Fail, // a step found the unit outside its limits, or the unit did not answer
    Skipped, // a step not run: the plan stops at its first failure, or the line is gone
    Error, // the unit could not be tested: its port missing, busy or refused
    Interrupted, // a signal ended the run
};

// "pass", "fail", "skipped", "error", "interrupted".
QString verdictName(Verdict verdict);
std::optional<Verdict> verdictNamed(const QString &name);

// One step as a unit went through it: what it measured against which limit.
struct StepResult {
    QString name; // the plan's name for the step
    StepKind kind = StepKind::Identify;
    Verdict verdict = Verdict::Skipped;
    QJsonValue value; // what was measured; its shape is the step kind's
    QJsonValue limit; // what it was held against (PlanStep::limitJson())
    // One line: the value against the limit, or why there is no value
    // ("jumper byte 00000000: J0 and J1 read open, closed expected").
    QString message;
    QString errorCode; // for a failure: out-of-limits, no-reply, line-lost, ...
    QDateTime start;
    QDateTime end;

    QJsonObject toJson() const;
    static StepResult fromJson(const QJsonObject &object);
};

// One attempt at testing one unit: where it was, what it is, every step.
struct UnitAttempt {
    QString port; // as given, or as found (--all, usb:SERIAL)
    QString device; // the device path it opened
    std::optional<seriallink::UsbIdentity> usb;
    QString model; // KM40A, KM40B, KM40C, unknown; empty before it answered
    int typeCode = -1;
    std::optional<QString> recordBefore; // the settings record as found, four digits
    std::optional<QString> recordAfter; // as left
    QDateTime start;
    QDateTime end;
    Verdict verdict = Verdict::Error;
    QString failedStep; // the first step that failed
    QString errorCode; // why the attempt failed or could not run
    QString error; // the same as one line
    QList<StepResult> steps;

    // Set by the station that ran it.
    int attempt = 0; // 1 for a unit's first attempt in the report
    QString station;
    QString operatorName;
    QJsonValue plan; // TestPlan::identityJson()

    // What names the unit: its USB serial number where it has one, else its port.
    QString unitId() const;
    // "COM3 KM40B 0042": the port, the model once known, the serial number.
    QString label() const;

    QJsonObject toJson() const;
    static UnitAttempt fromJson(const QJsonObject &object);
};

// Times as the reports write them: local time with its offset and
// milliseconds, "2024-05-14T09:31:07.250+03:00".
QString timeText(const QDateTime &time);
QDateTime timeFromText(const QString &text);

QJsonObject usbJson(const seriallink::UsbIdentity &usb);
seriallink::UsbIdentity usbFromJson(const QJsonObject &object);

} // namespace km40ctl
