/*
 * Builds the whole report in memory from the finished unit attempts. junitXml() goes over the
 * units twice: first for the totals and the time span, which the root element's attributes need
 * before any content is written, then to write one suite for each unit. A unit with the verdict
 * Error gets a single test case of its own in place of its steps, and untested() makes that choice
 * for the counts and for the output alike.
 */
#include "km40ctl/JunitReport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamWriter>

namespace km40ctl {

namespace {

// XML 1.0 has no room for most control characters: a port name from the
// command line could hold one.
QString xmlText(const QString &text)
{
    // Tab, line feed and carriage return are allowed and stay; each other character below 0x20
    // becomes U+FFFD, so that a reader can see something stood there.
    QString clean = text;
    for (QChar &c : clean) {
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            c = QChar(0xFFFD);
    }
    return clean;
}

QString seconds(const QDateTime &start, const QDateTime &end)
{
    // A missing time gives "0", and an end before the start, as after a clock change, gives
    // "0.000" rather than a negative time. A span of 1500 ms gives "1.500".
    if (!start.isValid() || !end.isValid())
        return QStringLiteral("0");
    return QString::number(std::max<qint64>(start.msecsTo(end), 0) / 1000.0, 'f', 3);
}

QString compact(const QJsonValue &value)
{
    // Undefined means that there is no value at all; a JSON null goes on and is shown as null.
    if (value.isUndefined())
        return QStringLiteral("-");
    if (value.isString())
        return value.toString();
    // QJsonDocument takes only an object or an array at the top, so a bare number or boolean is
    // wrapped in an object and cut out again. {"v":5} has 7 bytes: 5 before the value and 1 after
    // it, which leaves "5". The offsets below depend on the one-letter key.
    QJsonObject wrapper{{QStringLiteral("v"), value}};
    const QByteArray json = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(5, json.size() - 6)); // {"v":...}
}

struct Counts {
    int tests = 0;
    int failures = 0;
    int errors = 0;
    int skipped = 0;
};

bool untested(const UnitAttempt &unit)
{
    return unit.verdict == Verdict::Error;
}

Counts countsOf(const UnitAttempt &unit)
{
    Counts counts;
    if (untested(unit)) {
        // Matches the one test case that writeUntested() puts out.
        counts.tests = 1;
        counts.errors = 1;
        return counts;
    }
    for (const StepResult &step : unit.steps) {
        ++counts.tests;
        // The comparisons add 0 or 1. A step counts as a test whatever its verdict: one passed,
        // one failed and one skipped give 3 tests, 1 failure, 0 errors and 1 skipped.
        counts.failures += step.verdict == Verdict::Fail;
        counts.errors += step.verdict == Verdict::Interrupted;
        counts.skipped += step.verdict == Verdict::Skipped;
    }
    return counts;
}

void writeCounts(QXmlStreamWriter &xml, const Counts &counts)
{
    // Attributes can only follow the start of their element, so this must be called before any
    // child or text is written.
    xml.writeAttribute(QStringLiteral("tests"), QString::number(counts.tests));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(counts.failures));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(counts.errors));
    xml.writeAttribute(QStringLiteral("skipped"), QString::number(counts.skipped));
}

void property(QXmlStreamWriter &xml, const QString &name, const QString &value)
{
    // An empty value leaves the property out, so callers can pass fields that may be unset without
    // a check of their own.
    if (value.isEmpty())
        return;
    // An empty element needs no end call; the attributes written next still belong to it.
    xml.writeEmptyElement(QStringLiteral("property"));
    xml.writeAttribute(QStringLiteral("name"), name);
    xml.writeAttribute(QStringLiteral("value"), xmlText(value));
}

void writeProperties(QXmlStreamWriter &xml, const UnitAttempt &unit)
{
    xml.writeStartElement(QStringLiteral("properties"));
    property(xml, QStringLiteral("unit"), unit.unitId());
    property(xml, QStringLiteral("port"), unit.port);
    property(xml, QStringLiteral("device"), unit.device);
    if (unit.usb) {
        property(xml, QStringLiteral("usb.vendorId"), unit.usb->vendorId);
        property(xml, QStringLiteral("usb.productId"), unit.usb->productId);
        property(xml, QStringLiteral("usb.manufacturer"), unit.usb->manufacturer);
        property(xml, QStringLiteral("usb.product"), unit.usb->product);
        property(xml, QStringLiteral("usb.serialNumber"), unit.usb->serialNumber);
    }
    property(xml, QStringLiteral("model"), unit.model);
    // Zero is a type code like any other and is written; a negative one is left out.
    if (unit.typeCode >= 0)
        property(xml, QStringLiteral("typeCode"), QString::number(unit.typeCode));
    property(xml, QStringLiteral("recordBefore"), unit.recordBefore.value_or(QString()));
    property(xml, QStringLiteral("recordAfter"), unit.recordAfter.value_or(QString()));
    property(xml, QStringLiteral("station"), unit.station);
    property(xml, QStringLiteral("operator"), unit.operatorName);
    // A plan that is not an object becomes an empty one here; its three values are then empty and
    // property() leaves them out.
    const QJsonObject plan = unit.plan.toObject();
    property(xml, QStringLiteral("plan"), plan.value(QStringLiteral("file")).toString());
    property(xml, QStringLiteral("plan.name"), plan.value(QStringLiteral("name")).toString());
    property(xml, QStringLiteral("plan.sha256"), plan.value(QStringLiteral("sha256")).toString());
    if (unit.attempt > 0)
        property(xml, QStringLiteral("attempt"), QString::number(unit.attempt));
    property(xml, QStringLiteral("verdict"), verdictName(unit.verdict));
    property(xml, QStringLiteral("start"), timeText(unit.start));
    property(xml, QStringLiteral("end"), timeText(unit.end));
    xml.writeEndElement();
}

void writeStep(QXmlStreamWriter &xml, const UnitAttempt &unit, const StepResult &step)
{
    xml.writeStartElement(QStringLiteral("testcase"));
    xml.writeAttribute(QStringLiteral("name"), xmlText(step.name));
    xml.writeAttribute(QStringLiteral("classname"), xmlText(unit.unitId()));
    xml.writeAttribute(QStringLiteral("time"), seconds(step.start, step.end));
    // The value and its limit go out for failed and passed steps; the other verdicts show the
    // message alone.
    const QString details = QStringLiteral("value: %1\nlimit: %2").arg(compact(step.value), compact(step.limit));
    switch (step.verdict) {
    case Verdict::Fail:
        xml.writeStartElement(QStringLiteral("failure"));
        xml.writeAttribute(QStringLiteral("message"), xmlText(step.message));
        xml.writeAttribute(QStringLiteral("type"), step.errorCode);
        xml.writeCharacters(xmlText(details));
        xml.writeEndElement();
        break;
    case Verdict::Interrupted:
    case Verdict::Error:
        xml.writeStartElement(QStringLiteral("error"));
        xml.writeAttribute(QStringLiteral("message"), xmlText(step.message));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("interrupted"));
        xml.writeEndElement();
        break;
    case Verdict::Skipped:
        xml.writeEmptyElement(QStringLiteral("skipped"));
        xml.writeAttribute(QStringLiteral("message"), xmlText(step.message));
        break;
    case Verdict::Pass:
        // JUnit has no place for the message of a passed test, so it goes to the output text, and
        // the measured value is kept in the report.
        xml.writeTextElement(QStringLiteral("system-out"), xmlText(step.message + u'\n' + details));
        break;
    }
    xml.writeEndElement();
}

void writeUntested(QXmlStreamWriter &xml, const UnitAttempt &unit)
{
    xml.writeStartElement(QStringLiteral("testcase"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("unit"));
    xml.writeAttribute(QStringLiteral("classname"), xmlText(unit.unitId()));
    xml.writeAttribute(QStringLiteral("time"), seconds(unit.start, unit.end));
    xml.writeStartElement(QStringLiteral("error"));
    xml.writeAttribute(QStringLiteral("message"), xmlText(unit.error));
    xml.writeAttribute(QStringLiteral("type"), unit.errorCode);
    xml.writeEndElement();
    xml.writeEndElement();
}

} // namespace

QByteArray junitXml(const QList<UnitAttempt> &units, const QString &runName)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("name"), xmlText(runName));
    Counts all;
    QDateTime start;
    QDateTime end;
    for (const UnitAttempt &unit : units) {
        const Counts counts = countsOf(unit);
        all.tests += counts.tests;
        all.failures += counts.failures;
        all.errors += counts.errors;
        all.skipped += counts.skipped;
        // The run lasts from the earliest start to the latest end, so that units tested side by
        // side are not counted double: 10:00 to 10:02 and 10:01 to 10:03 give 180.000 seconds, not
        // 240. Units without valid times are passed over.
        if (unit.start.isValid() && (!start.isValid() || unit.start < start))
            start = unit.start;
        if (unit.end.isValid() && (!end.isValid() || unit.end > end))
            end = unit.end;
    }
    writeCounts(xml, all);
    xml.writeAttribute(QStringLiteral("time"), seconds(start, end));
    for (const UnitAttempt &unit : units) {
        xml.writeStartElement(QStringLiteral("testsuite"));
        xml.writeAttribute(QStringLiteral("name"), xmlText(unit.unitId()));
        writeCounts(xml, countsOf(unit));
        xml.writeAttribute(QStringLiteral("time"), seconds(unit.start, unit.end));
        // The JUnit schema's timestamp has no zone: local time; the
        // properties give it with its offset.
        xml.writeAttribute(QStringLiteral("timestamp"), unit.start.toLocalTime().toString(Qt::ISODate));
        if (!unit.station.isEmpty())
            xml.writeAttribute(QStringLiteral("hostname"), xmlText(unit.station));
        writeProperties(xml, unit);
        if (untested(unit))
            writeUntested(xml, unit);
        for (const StepResult &step : unit.steps) {
            // The steps of an untested unit are not written, since its counts speak of one test
            // case only.
            if (!untested(unit))
                writeStep(xml, unit, step);
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

} // namespace km40ctl
