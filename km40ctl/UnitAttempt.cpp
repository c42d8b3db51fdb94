/*
 * Converts one unit's test attempt, with its step results, to JSON and back, and derives the names
 * a unit goes by. Writers leave out most empty or unset fields, and readers turn a missing key
 * back into the same empty or unset value, so the two directions have to be changed together.
 * Verdicts, step kinds and times pass through small text helpers shared by both directions.
 * Reading never fails: what is missing or unknown falls back to a default.
 */
#include "km40ctl/UnitAttempt.h"

#include <QJsonArray>

namespace km40ctl {

namespace {

// What verdictNamed searches. A new verdict must be added here as well as in verdictName, or it
// would be written but not recognised when read back.
const QList<Verdict> Verdicts{Verdict::Pass, Verdict::Fail, Verdict::Skipped, Verdict::Error, Verdict::Interrupted};

// An absent key reads back as an empty string, so leaving out empty text loses nothing.
void insertText(QJsonObject &object, const QString &key, const QString &text)
{
    if (!text.isEmpty())
        object.insert(key, text);
}

StepKind kindNamed(const QString &name)
{
    for (const StepKind kind : allStepKinds()) {
        if (stepKindName(kind) == name)
            return kind;
    }
    // An unknown kind still has to yield a value, so a step with an unrecognised name reads as
    // Identify.
    return StepKind::Identify;
}

} // namespace

QString verdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Pass:
        return QStringLiteral("pass");
    case Verdict::Fail:
        return QStringLiteral("fail");
    case Verdict::Skipped:
        return QStringLiteral("skipped");
    case Verdict::Error:
        return QStringLiteral("error");
    case Verdict::Interrupted:
        return QStringLiteral("interrupted");
    }
    // Reached only by a value outside the enumerators; with no default in the switch, compilers
    // can warn about an unhandled verdict.
    return QString();
}

// Searches by verdictName's own output, so the spelling of each name lives in one place. The match
// is exact and case-sensitive: "pass" is found, "Pass" gives nothing.
std::optional<Verdict> verdictNamed(const QString &name)
{
    for (const Verdict verdict : Verdicts) {
        if (verdictName(verdict) == name)
            return verdict;
    }
    return std::nullopt;
}

QString timeText(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    // Qt writes a local time without its offset, which would be ambiguous on another machine.
    // Fixing the offset first puts it in the text: noon at three hours ahead of UTC ends in
    // T12:00:00.000+03:00.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// Empty or malformed text gives an invalid time, which timeText turns back into empty text, so an
// unset time survives a round trip.
QDateTime timeFromText(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

QJsonObject usbJson(const seriallink::UsbIdentity &usb)
{
    return {{QStringLiteral("vendorId"), usb.vendorId},
            {QStringLiteral("productId"), usb.productId},
            {QStringLiteral("manufacturer"), usb.manufacturer},
            {QStringLiteral("product"), usb.product},
            {QStringLiteral("serialNumber"), usb.serialNumber}};
}

seriallink::UsbIdentity usbFromJson(const QJsonObject &object)
{
    // The values are matched by position, so their order must follow the order of the fields in
    // UsbIdentity.
    return {object.value(QStringLiteral("vendorId")).toString(), object.value(QStringLiteral("productId")).toString(),
            object.value(QStringLiteral("manufacturer")).toString(), object.value(QStringLiteral("product")).toString(),
            object.value(QStringLiteral("serialNumber")).toString()};
}

QJsonObject StepResult::toJson() const
{
    QJsonObject object{{QStringLiteral("name"), name},
                       {QStringLiteral("step"), stepKindName(kind)},
                       {QStringLiteral("verdict"), verdictName(verdict)}};
    // Undefined means there is no value at all and the key is left out; a JSON null is a value and
    // is written.
    if (!value.isUndefined())
        object.insert(QStringLiteral("value"), value);
    if (!limit.isUndefined())
        object.insert(QStringLiteral("limit"), limit);
    insertText(object, QStringLiteral("message"), message);
    insertText(object, QStringLiteral("errorCode"), errorCode);
    insertText(object, QStringLiteral("start"), timeText(start));
    insertText(object, QStringLiteral("end"), timeText(end));
    return object;
}

StepResult StepResult::fromJson(const QJsonObject &object)
{
    StepResult step;
    step.name = object.value(QStringLiteral("name")).toString();
    step.kind = kindNamed(object.value(QStringLiteral("step")).toString());
    // An unrecognised verdict counts as a failure, so a damaged entry cannot read as a pass.
    step.verdict = verdictNamed(object.value(QStringLiteral("verdict")).toString()).value_or(Verdict::Fail);
    step.value = object.value(QStringLiteral("value"));
    step.limit = object.value(QStringLiteral("limit"));
    step.message = object.value(QStringLiteral("message")).toString();
    step.errorCode = object.value(QStringLiteral("errorCode")).toString();
    step.start = timeFromText(object.value(QStringLiteral("start")).toString());
    step.end = timeFromText(object.value(QStringLiteral("end")).toString());
    return step;
}

QString UnitAttempt::unitId() const
{
    // TestReport::append groups attempts by this id. Without a serial number, units tested one
    // after another on the same port share one id.
    return usb && !usb->serialNumber.isEmpty() ? usb->serialNumber : port;
}

QString UnitAttempt::label() const
{
    QString text = port;
    if (!model.isEmpty())
        text += u' ' + model;
    // For port usb:A1B2C3 and serial A1B2C3 the label stays usb:A1B2C3, plus the model if known;
    // on another port the serial is added at the end.
    if (usb && !usb->serialNumber.isEmpty() && !port.endsWith(usb->serialNumber))
        text += u' ' + usb->serialNumber; // not twice for usb:SERIAL
    return text;
}

QJsonObject UnitAttempt::toJson() const
{
    // "unit" is derived from the USB identity and the port, so fromJson does not read it but lets
    // unitId work it out again.
    QJsonObject object{{QStringLiteral("unit"), unitId()}, {QStringLiteral("port"), port}};
    // Zero means not numbered yet; TestReport::append gives numbers from 1 up.
    if (attempt > 0)
        object.insert(QStringLiteral("attempt"), attempt);
    insertText(object, QStringLiteral("station"), station);
    insertText(object, QStringLiteral("operator"), operatorName);
    if (!plan.isUndefined())
        object.insert(QStringLiteral("plan"), plan);
    insertText(object, QStringLiteral("device"), device);
    if (usb)
        object.insert(QStringLiteral("usb"), usbJson(*usb));
    insertText(object, QStringLiteral("model"), model);
    // A negative code means none is known. Zero is a real value and is written, which is why
    // fromJson falls back to -1 and not to 0.
    if (typeCode >= 0)
        object.insert(QStringLiteral("typeCode"), typeCode);
    // Unlike other unset fields, a missing record is written as an explicit null, so both keys are
    // present in every attempt.
    object.insert(QStringLiteral("recordBefore"), recordBefore ? QJsonValue(*recordBefore) : QJsonValue());
    object.insert(QStringLiteral("recordAfter"), recordAfter ? QJsonValue(*recordAfter) : QJsonValue());
    insertText(object, QStringLiteral("start"), timeText(start));
    insertText(object, QStringLiteral("end"), timeText(end));
    object.insert(QStringLiteral("verdict"), verdictName(verdict));
    insertText(object, QStringLiteral("failedStep"), failedStep);
    insertText(object, QStringLiteral("errorCode"), errorCode);
    insertText(object, QStringLiteral("error"), error);
    QJsonArray stepList;
    for (const StepResult &step : steps)
        stepList.append(step.toJson());
    object.insert(QStringLiteral("steps"), stepList);
    return object;
}

UnitAttempt UnitAttempt::fromJson(const QJsonObject &object)
{
    UnitAttempt unit;
    unit.port = object.value(QStringLiteral("port")).toString();
    unit.attempt = object.value(QStringLiteral("attempt")).toInt();
    unit.station = object.value(QStringLiteral("station")).toString();
    unit.operatorName = object.value(QStringLiteral("operator")).toString();
    unit.plan = object.value(QStringLiteral("plan"));
    unit.device = object.value(QStringLiteral("device")).toString();
    if (object.value(QStringLiteral("usb")).isObject())
        unit.usb = usbFromJson(object.value(QStringLiteral("usb")).toObject());
    unit.model = object.value(QStringLiteral("model")).toString();
    unit.typeCode = object.value(QStringLiteral("typeCode")).toInt(-1);
    // The type check keeps null apart from an empty string: null leaves the record unset, while ""
    // gives a record that is present but empty.
    if (object.value(QStringLiteral("recordBefore")).isString())
        unit.recordBefore = object.value(QStringLiteral("recordBefore")).toString();
    if (object.value(QStringLiteral("recordAfter")).isString())
        unit.recordAfter = object.value(QStringLiteral("recordAfter")).toString();
    unit.start = timeFromText(object.value(QStringLiteral("start")).toString());
    unit.end = timeFromText(object.value(QStringLiteral("end")).toString());
    // An unknown verdict of the whole attempt becomes Error, where that of a single step becomes
    // Fail.
    unit.verdict = verdictNamed(object.value(QStringLiteral("verdict")).toString()).value_or(Verdict::Error);
    unit.failedStep = object.value(QStringLiteral("failedStep")).toString();
    unit.errorCode = object.value(QStringLiteral("errorCode")).toString();
    unit.error = object.value(QStringLiteral("error")).toString();
    // Steps keep their order in the array. An entry that is not an object is read as an empty one
    // and still takes its place, as a nameless Identify step with the verdict Fail.
    for (const QJsonValue &step : object.value(QStringLiteral("steps")).toArray())
        unit.steps << StepResult::fromJson(step.toObject());
    return unit;
}

} // namespace km40ctl
