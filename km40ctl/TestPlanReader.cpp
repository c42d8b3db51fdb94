/*
 * Reads a test plan from JSON and checks it as a whole before it is handed out, ending at the
 * first mistake with its place in the file. The file's bytes and a loader for reference traces go
 * to a PlanParser, which works from the outside in: syntax, doubled keys, the plan's own members,
 * each step by its kind, then the rules between steps. A reader that finds a mistake records it
 * through fail() and returns false or nothing, and its callers pass that up unchanged. The plan is
 * thus complete, with defaults filled in and steps named, or there is none.
 */
#include "km40ctl/TestPlanReader.h"

#include "km40ctl/JsonSourceMap.h"

#include "capture/LevelScale.h"
#include "capture/SampleTable.h"
#include "capture/TraceCsv.h"
#include "capture/TraceStatistics.h"
#include "inputfile/WholeFile.h"
#include "protocol/SettingsRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace km40ctl {

namespace {

// The timeout holds for each frame by itself, so 600000 ms allows ten minutes a frame. MaxKHz
// equals the default toKHz, so a plan that names no range already has the widest one.
constexpr int MaxFrames = 1000;
constexpr int MaxTimeoutMs = 600000;
constexpr double MaxKHz = 24;
// Far beyond any level a sample can read as (-49 to 205), but a number.
constexpr double MaxLevel = 1000;

// Three rules rest on this list: the models an identify step accepts by default, the ones it may
// name, and the keys of "byModel".
const QStringList ModelNames{QStringLiteral("KM40A"), QStringLiteral("KM40B"), QStringLiteral("KM40C")};

// A value as the messages quote it: 2.5, "spectrun", true, a list.
QString quoted(const QJsonValue &value)
{
    // Twelve digits keep numbers as the plan's author wrote them: 1234567 stays 1234567, where the
    // usual six digits would give 1.23457e+06.
    switch (value.type()) {
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 12);
    case QJsonValue::String:
        return u'"' + value.toString() + u'"';
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

QString keyList(const QStringList &keys)
{
    return keys.join(QStringLiteral(", "));
}

// The step a name of the plan means, if any.
std::optional<StepKind> stepKindNamed(const QString &name)
{
    for (const StepKind kind : allStepKinds()) {
        if (stepKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

// Whether any of the samples 1 to 510 lies in [from, to] kHz.
bool holdsASample(double fromKHz, double toKHz)
{
    // Both ends belong to the range. A range narrower than the distance between samples can miss
    // them all: from 1.2 to 1.8 times that distance holds none, while from 1.2 to 2.1 times holds
    // sample 2.
    for (int k = capture::SampleTable::FirstIndex; k <= capture::TraceLength; ++k) {
        const double kHz = k * capture::SampleTable::KilohertzPerSample;
        if (kHz >= fromKHz && kHz <= toKHz)
            return true;
    }
    return false;
}

// One plan's reading; the first mistake ends it.
class PlanParser {
public:
    // The text and the loader are kept by reference and must outlive the parser. A parser is good
    // for one parse(), since kinds_ is filled along the way and not cleared.
    PlanParser(const QByteArray &text, const QString &file, const TestPlanReader::FileLoader &load)
        : text_(text)
        , file_(file)
        , load_(load)
    {}

    std::optional<TestPlan> parse();
    QString error() const { return error_; }

private:
    using Path = QStringList;

    // Each of these reports the mistake and gives false (or nothing).
    bool fail(const Path &path, const QString &message, bool atKey = false);
    bool onlyKeys(const QJsonObject &object, const Path &path, const QStringList &allowed, const QString &what);
    // The path leads to the value itself, so that its last part is the name the message quotes. It
    // must not be empty.
    std::optional<int> wholeNumber(const QJsonValue &value, const Path &path, int low, int high);
    std::optional<double> number(const QJsonValue &value, const Path &path, double low, double high);
    std::optional<bool> boolean(const QJsonValue &value, const Path &path);
    std::optional<QString> string(const QJsonValue &value, const Path &path);
    std::optional<QJsonObject> object(const QJsonValue &value, const Path &path);

    bool readStep(const QJsonObject &step, const Path &path, PlanStep &into);
    bool readIdentify(const QJsonObject &step, const Path &path, PlanStep &into);
    bool readWrite(const QJsonObject &step, const Path &path, PlanStep &into);
    std::optional<SettingsChange> readSettings(const QJsonValue &value, const Path &path);
    bool readAdc(const QJsonObject &step, const Path &path, PlanStep &into);
    bool readJumperTest(const QJsonObject &step, const Path &path, PlanStep &into);
    bool readSpectrum(const QJsonObject &step, const Path &path, PlanStep &into);
    bool readMask(const QJsonValue &value, const Path &path, SpectrumLimits &into);
    bool checkOrder(const QList<PlanStep> &steps);
    bool nameSteps(QList<PlanStep> &steps);

    // "step 3 (spectrum): " for a path into the third step.
    QString stepPrefix(const Path &path) const;

    const QByteArray &text_;
    QString file_;
    const TestPlanReader::FileLoader &load_;
    // Empty until the text is known to be JSON. fail() uses it without asking, so no reader may
    // run before parse() has filled it.
    std::optional<JsonSourceMap> map_;
    QList<StepKind> kinds_; // of the steps read so far, for the messages
    QString error_;
};

// With atKey the position is that of the key and not of its value, for mistakes about the key
// itself: unknown, given twice or out of place. The result is false in each case, so a reader can
// return the call directly.
bool PlanParser::fail(const Path &path, const QString &message, bool atKey)
{
    const TextPosition position = atKey ? map_->keyAt(path) : map_->valueAt(path);
    // All four texts go in with one arg() call. Chained calls would take a "%1" inside a file name
    // or a message for a placeholder.
    error_ = QStringLiteral("%1:%2: %3%4").arg(file_, position.text(), stepPrefix(path), message);
    return false;
}

// A path such as steps, 2, mask gives "step 3 (spectrum): ", as the index counts from 0 and the
// message from 1. A path that does not reach into a step gets no prefix.
QString PlanParser::stepPrefix(const Path &path) const
{
    if (path.size() < 2 || path.first() != QLatin1String("steps"))
        return QString();
    const int index = path.at(1).toInt();
    // A step's kind is recorded once it is recognised. A step that fails before that, by an
    // unknown kind for instance, is named by its number alone.
    if (index < kinds_.size())
        return QStringLiteral("step %1 (%2): ").arg(index + 1).arg(stepKindName(kinds_.at(index)));
    return QStringLiteral("step %1: ").arg(index + 1);
}

// A misspelt key has to be an error: were it ignored, the default would apply and the unit would
// be tested to another limit than the plan's author meant. QJsonObject hands its members out
// sorted by key, so of several unknown keys the first by name is reported, not the first in the
// file.
bool PlanParser::onlyKeys(const QJsonObject &object, const Path &path, const QStringList &allowed, const QString &what)
{
    for (auto member = object.begin(); member != object.end(); ++member) {
        if (!allowed.contains(member.key()))
            return fail(path + Path{member.key()},
                        QStringLiteral("unknown key \"%1\"; %2 takes: %3").arg(member.key(), what, keyList(allowed)),
                        true);
    }
    return true;
}

std::optional<int> PlanParser::wholeNumber(const QJsonValue &value, const Path &path, int low, int high)
{
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::floor(number) || number < low || number > high) {
        fail(path,
             QStringLiteral("\"%1\" must be a whole number from %2 to %3, not %4")
                 .arg(path.last())
                 .arg(low)
                 .arg(high)
                 .arg(quoted(value)));
        return std::nullopt;
    }
    // The range was checked as a double, so the value fits an int by now.
    return int(number);
}

// Both bounds are themselves allowed. Unlike wholeNumber(), fractions pass.
std::optional<double> PlanParser::number(const QJsonValue &value, const Path &path, double low, double high)
{
    const double number = value.toDouble();
    if (!value.isDouble() || number < low || number > high) {
        fail(path,
             QStringLiteral("\"%1\" must be a number from %2 to %3, not %4")
                 .arg(path.last())
                 .arg(low)
                 .arg(high)
                 .arg(quoted(value)));
        return std::nullopt;
    }
    return number;
}

std::optional<bool> PlanParser::boolean(const QJsonValue &value, const Path &path)
{
    if (!value.isBool()) {
        fail(path, QStringLiteral("\"%1\" must be true or false, not %2").arg(path.last(), quoted(value)));
        return std::nullopt;
    }
    return value.toBool();
}

// An empty text is refused as well. nameSteps() depends on this, since it takes an empty step name
// to mean that none was given.
std::optional<QString> PlanParser::string(const QJsonValue &value, const Path &path)
{
    if (!value.isString() || value.toString().isEmpty()) {
        fail(path, QStringLiteral("\"%1\" must be a text, not %2").arg(path.last(), quoted(value)));
        return std::nullopt;
    }
    return value.toString();
}

std::optional<QJsonObject> PlanParser::object(const QJsonValue &value, const Path &path)
{
    if (!value.isObject()) {
        fail(path, QStringLiteral("\"%1\" must be an object, not %2").arg(path.last(), quoted(value)));
        return std::nullopt;
    }
    return value.toObject();
}

std::optional<TestPlan> PlanParser::parse()
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text_, &parseError);
    // There is no source map for a text that is not JSON, so the position comes from the parser's
    // offset and the message is set without fail().
    if (parseError.error != QJsonParseError::NoError) {
        error_ = QStringLiteral("%1:%2: not JSON: %3")
                     .arg(file_, textPosition(text_, parseError.offset).text(), parseError.errorString());
        return std::nullopt;
    }
    map_.emplace(text_);
    // The empty path stands for the whole document.
    if (!document.isObject()) {
        fail({}, QStringLiteral("a plan is one JSON object: {\"steps\": [...]}"));
        return std::nullopt;
    }
    // A QJsonObject holds one value for a key, so of {"min": 1, "min": 5} one number would vanish
    // without a word. Just the source text still shows both, which is why the map is asked and not
    // the document.
    if (const Path duplicate = map_->duplicateKey(); !duplicate.isEmpty()) {
        fail(duplicate, QStringLiteral("\"%1\" is given twice").arg(duplicate.last()), true);
        return std::nullopt;
    }
    const QJsonObject top = document.object();
    const QStringList topKeys{QStringLiteral("name"), QStringLiteral("stopAtFirstFailure"), QStringLiteral("steps")};
    if (!onlyKeys(top, {}, topKeys, QStringLiteral("a plan")))
        return std::nullopt;

    TestPlan plan;
    plan.file = file_;
    // Taken over the raw bytes, so a changed blank gives another digest even where the plan means
    // the same. A unit process compares this value with the one its station passed on.
    plan.sha256 = QCryptographicHash::hash(text_, QCryptographicHash::Sha256).toHex();
    if (top.contains(QStringLiteral("name"))) {
        const std::optional<QString> name = string(top.value(QStringLiteral("name")), {QStringLiteral("name")});
        if (!name)
            return std::nullopt;
        plan.name = *name;
    }
    if (top.contains(QStringLiteral("stopAtFirstFailure"))) {
        const std::optional<bool> stop =
            boolean(top.value(QStringLiteral("stopAtFirstFailure")), {QStringLiteral("stopAtFirstFailure")});
        if (!stop)
            return std::nullopt;
        plan.stopAtFirstFailure = *stop;
    }
    const QJsonValue steps = top.value(QStringLiteral("steps"));
    // A missing list has no position of its own, so the mistake is placed at the plan as a whole.
    // A list that is empty or of the wrong type is pointed at directly.
    if (!steps.isArray() || steps.toArray().isEmpty()) {
        fail(steps.isUndefined() ? Path{} : Path{QStringLiteral("steps")},
             steps.isUndefined() ? QStringLiteral("the plan has no \"steps\"")
                                 : QStringLiteral("\"steps\" must be a list of one step or more, not %1")
                                       .arg(steps.isArray() ? QStringLiteral("an empty list") : quoted(steps)));
        return std::nullopt;
    }
    const QJsonArray stepList = steps.toArray();
    for (qsizetype i = 0; i < stepList.size(); ++i) {
        // Indexes travel through a path as text, and stepPrefix() turns them back into numbers.
        const Path path{QStringLiteral("steps"), QString::number(i)};
        if (!stepList.at(i).isObject()) {
            fail(path, QStringLiteral("a step must be an object, not %1").arg(quoted(stepList.at(i))));
            return std::nullopt;
        }
        PlanStep step;
        if (!readStep(stepList.at(i).toObject(), path, step))
            return std::nullopt;
        plan.steps << step;
    }
    // checkOrder() looks at the first step without asking, which the refusal of an empty list
    // above allows. Names come last because numbering the unnamed steps needs all the names given.
    if (!checkOrder(plan.steps) || !nameSteps(plan.steps))
        return std::nullopt;
    return plan;
}

// The kind is settled first, as it decides which other keys the step may have. "step" and "name"
// are read here for all kinds, yet each kind's list of allowed keys must repeat them, because the
// whole object is checked there.
bool PlanParser::readStep(const QJsonObject &step, const Path &path, PlanStep &into)
{
    const QJsonValue kindValue = step.value(QStringLiteral("step"));
    QStringList kindNames;
    for (const StepKind kind : allStepKinds())
        kindNames << stepKindName(kind);
    if (kindValue.isUndefined())
        return fail(path, QStringLiteral("no \"step\": it names what the step does: %1").arg(keyList(kindNames)));
    // toString() gives an empty text for a value that is no string, and no kind has such a name. A
    // step of 3 therefore gets the same message as a misspelt one, with the value quoted.
    const std::optional<StepKind> kind = stepKindNamed(kindValue.toString());
    if (!kind)
        return fail(path + Path{QStringLiteral("step")},
                    QStringLiteral("unknown step %1; the steps: %2").arg(quoted(kindValue), keyList(kindNames)));
    into.kind = *kind;
    // Recorded before the rest of the step is read, so that mistakes found from here on carry the
    // kind. Each step adds one entry and a mistake ends the reading, which keeps the indexes of
    // kinds_ equal to those of the steps.
    kinds_ << *kind;

    if (step.contains(QStringLiteral("name"))) {
        const std::optional<QString> name =
            string(step.value(QStringLiteral("name")), path + Path{QStringLiteral("name")});
        if (!name)
            return false;
        into.name = *name;
    }
    switch (*kind) {
    case StepKind::Identify:
        return readIdentify(step, path, into);
    case StepKind::Write:
        return readWrite(step, path, into);
    case StepKind::Verify:
    case StepKind::SelfTest:
        // These two kinds have no limits of their own, so checking the keys is all there is to do.
        return onlyKeys(step, path, {QStringLiteral("step"), QStringLiteral("name")},
                        QStringLiteral("a %1 step").arg(stepKindName(*kind)));
    case StepKind::Adc:
        return readAdc(step, path, into);
    case StepKind::JumperTest:
        return readJumperTest(step, path, into);
    case StepKind::Spectrum:
        return readSpectrum(step, path, into);
    }
    return false;
}

bool PlanParser::readIdentify(const QJsonObject &step, const Path &path, PlanStep &into)
{
    if (!onlyKeys(step, path, {QStringLiteral("step"), QStringLiteral("name"), QStringLiteral("models")},
                  QStringLiteral("an identify step")))
        return false;
    // Without "models" the step accepts each model known here. The list must be cleared again
    // before named models go in, or naming one would not narrow anything.
    into.models = ModelNames;
    if (!step.contains(QStringLiteral("models")))
        return true;
    const Path modelsPath = path + Path{QStringLiteral("models")};
    const QJsonValue models = step.value(QStringLiteral("models"));
    if (!models.isArray() || models.toArray().isEmpty())
        return fail(modelsPath,
                    QStringLiteral("\"models\" must be a list of one model or more (%1), not %2")
                        .arg(keyList(ModelNames), quoted(models)));
    into.models.clear();
    const QJsonArray list = models.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString model = list.at(i).toString();
        if (!ModelNames.contains(model))
            return fail(
                modelsPath + Path{QString::number(i)},
                QStringLiteral("unknown model %1; the models: %2").arg(quoted(list.at(i)), keyList(ModelNames)));
        // A repeated model is dropped without an error: ["KM40B", "KM40A", "KM40B"] leaves KM40B
        // and KM40A, in that order.
        if (!into.models.contains(model))
            into.models << model;
    }
    return true;
}

bool PlanParser::readWrite(const QJsonObject &step, const Path &path, PlanStep &into)
{
    if (!onlyKeys(
            step, path,
            {QStringLiteral("step"), QStringLiteral("name"), QStringLiteral("settings"), QStringLiteral("byModel")},
            QStringLiteral("a write step")))
        return false;
    if (step.contains(QStringLiteral("settings"))) {
        const std::optional<SettingsChange> settings =
            readSettings(step.value(QStringLiteral("settings")), path + Path{QStringLiteral("settings")});
        if (!settings)
            return false;
        into.settings = *settings;
    }
    if (step.contains(QStringLiteral("byModel"))) {
        const Path byModelPath = path + Path{QStringLiteral("byModel")};
        const std::optional<QJsonObject> byModel = object(step.value(QStringLiteral("byModel")), byModelPath);
        if (!byModel || !onlyKeys(*byModel, byModelPath, ModelNames, QStringLiteral("\"byModel\"")))
            return false;
        for (auto model = byModel->begin(); model != byModel->end(); ++model) {
            const std::optional<SettingsChange> settings = readSettings(model.value(), byModelPath + Path{model.key()});
            if (!settings)
                return false;
            into.byModel.insert(model.key(), *settings);
        }
    }
    // An empty "settings" object is no mistake by itself, but the step as a whole must set some
    // field. One field for one model is enough, and settingsFor() then gives the other models an
    // empty change.
    bool changesSomething = !into.settings.isEmpty();
    for (const SettingsChange &change : std::as_const(into.byModel))
        changesSomething = changesSomething || !change.isEmpty();
    if (!changesSomething)
        return fail(path, QStringLiteral("a write step needs \"settings\" (or \"byModel\") with a field to set"));
    return true;
}

// Serves both "settings" and the entries of "byModel"; the last part of the path tells the
// messages which of them is meant. Fields that are not given stay unset in the change.
std::optional<SettingsChange> PlanParser::readSettings(const QJsonValue &value, const Path &path)
{
    const std::optional<QJsonObject> fields = object(value, path);
    const QStringList names{field::RelayMode,   field::Letter,   field::Tarvel,    field::Arming,
                            field::SilentAlarm, field::Interval, field::Indication};
    if (!fields || !onlyKeys(*fields, path, names, QStringLiteral("\"%1\"").arg(path.last())))
        return std::nullopt;
    SettingsChange change;
    const auto at = [&path](const QString &key) { return path + Path{key}; };
    for (auto member = fields->begin(); member != fields->end(); ++member) {
        const QString &key = member.key();
        const QJsonValue given = member.value();
        if (key == field::RelayMode) {
            change.relayMode = relayModeFromText(given.toString());
            if (!change.relayMode) {
                fail(at(key),
                     QStringLiteral("\"relayMode\" must be one of %1, not %2")
                         .arg(keyList(relayModeNames()), quoted(given)));
                return std::nullopt;
            }
        } else if (key == field::Letter) {
            // The plan writes the letter as a number, and it is checked as one, but the change
            // holds it as text.
            const std::optional<int> letter =
                wholeNumber(given, at(key), protocol::FirstFrequencyLetter, protocol::LastFrequencyLetter);
            if (!letter)
                return std::nullopt;
            change.letter = QString::number(*letter);
        } else if (key == field::Interval) {
            // The permitted intervals are texts, so the number is turned into one before it is
            // looked up: 15 and 15.0 both become 15. An interval written in quotation marks is not
            // converted and so is not accepted.
            const QString minutes = given.isDouble() ? QString::number(given.toDouble()) : QString();
            if (!protocol::intervalTexts().contains(minutes)) {
                fail(at(key),
                     QStringLiteral("\"interval\" must be one of %1 (minutes), not %2")
                         .arg(keyList(protocol::intervalTexts()), quoted(given)));
                return std::nullopt;
            }
            change.interval = minutes;
        } else if (key == field::Indication) {
            if (given.toString() != QLatin1String("partitions") && given.toString() != QLatin1String("zones")) {
                fail(at(key),
                     QStringLiteral("\"indication\" must be \"partitions\" or \"zones\", not %1").arg(quoted(given)));
                return std::nullopt;
            }
            change.byPartitions = given.toString() == QLatin1String("partitions");
        } else {
            // What remains are the three switches, as onlyKeys() has let no other key through. A
            // field added to the list of names needs a branch before this one, or it would end up
            // in silentAlarm.
            const std::optional<bool> on = boolean(given, at(key));
            if (!on)
                return std::nullopt;
            // The optional is stored as it is, which keeps a false that was given apart from a
            // switch that was not mentioned.
            if (key == field::Tarvel)
                change.tarvel = on;
            else if (key == field::Arming)
                change.arming = on;
            else
                change.silentAlarm = on;
        }
    }
    return change;
}

bool PlanParser::readAdc(const QJsonObject &step, const Path &path, PlanStep &into)
{
    if (!onlyKeys(step, path,
                  {QStringLiteral("step"), QStringLiteral("name"), QStringLiteral("min"), QStringLiteral("max")},
                  QStringLiteral("an adc step")))
        return false;
    for (const QString &key : {QStringLiteral("min"), QStringLiteral("max")}) {
        if (!step.contains(key))
            continue;
        // The bounds are those of an unsigned 16-bit number.
        const std::optional<int> limit = wholeNumber(step.value(key), path + Path{key}, 0, 65535);
        if (!limit)
            return false;
        (key == QLatin1String("min") ? into.adcMin : into.adcMax) = limit;
    }
    if (!into.adcMin && !into.adcMax)
        return fail(path, QStringLiteral("an adc step needs \"min\" or \"max\" (or both): the ADC code's limits"));
    // Compared once both are read, since either may be missing. A minimum of 500 with a maximum of
    // 500 is allowed; 501 with 500 is not.
    if (into.adcMin && into.adcMax && *into.adcMin > *into.adcMax)
        return fail(path + Path{QStringLiteral("max")},
                    QStringLiteral("\"max\" %1 is below \"min\" %2").arg(*into.adcMax).arg(*into.adcMin));
    return true;
}

bool PlanParser::readJumperTest(const QJsonObject &step, const Path &path, PlanStep &into)
{
    if (!onlyKeys(step, path,
                  {QStringLiteral("step"), QStringLiteral("name"), QStringLiteral("jumpers"), QStringLiteral("prompt")},
                  QStringLiteral("a jumper-test step")))
        return false;
    const QJsonValue jumpers = step.value(QStringLiteral("jumpers"));
    // The plan must state the jumpers although PlanStep has a default for them. Only "prompt" may
    // be left out, and the operator is then asked.
    if (jumpers.isUndefined())
        return fail(path, QStringLiteral("a jumper-test step needs \"jumpers\": \"closed\" or \"open\""));
    if (jumpers.toString() != QLatin1String("closed") && jumpers.toString() != QLatin1String("open"))
        return fail(path + Path{QStringLiteral("jumpers")},
                    QStringLiteral("\"jumpers\" must be \"closed\" or \"open\", not %1").arg(quoted(jumpers)));
    into.jumpersClosed = jumpers.toString() == QLatin1String("closed");
    if (step.contains(QStringLiteral("prompt"))) {
        const std::optional<bool> prompt =
            boolean(step.value(QStringLiteral("prompt")), path + Path{QStringLiteral("prompt")});
        if (!prompt)
            return false;
        into.prompt = *prompt;
    }
    return true;
}

bool PlanParser::readSpectrum(const QJsonObject &step, const Path &path, PlanStep &into)
{
    if (!onlyKeys(step, path,
                  {QStringLiteral("step"), QStringLiteral("name"), QStringLiteral("frames"),
                   QStringLiteral("timeoutMs"), QStringLiteral("fromKHz"), QStringLiteral("toKHz"),
                   QStringLiteral("noiseFloor"), QStringLiteral("mask")},
                  QStringLiteral("a spectrum step")))
        return false;
    // Keys that are not given leave the defaults of SpectrumLimits standing: 10 frames, 5000 ms
    // each, 0 to 24 kHz. The checks further down therefore work on the values in force, not just
    // on those written in the plan.
    SpectrumLimits &limits = into.spectrum;
    const auto at = [&path](const char *key) { return path + Path{QLatin1String(key)}; };
    if (step.contains(QStringLiteral("frames"))) {
        const std::optional<int> frames = wholeNumber(step.value(QStringLiteral("frames")), at("frames"), 1, MaxFrames);
        if (!frames)
            return false;
        limits.frames = *frames;
    }
    if (step.contains(QStringLiteral("timeoutMs"))) {
        const std::optional<int> timeout =
            wholeNumber(step.value(QStringLiteral("timeoutMs")), at("timeoutMs"), 1, MaxTimeoutMs);
        if (!timeout)
            return false;
        limits.timeoutMs = *timeout;
    }
    for (const char *key : {"fromKHz", "toKHz"}) {
        if (!step.contains(QLatin1String(key)))
            continue;
        const std::optional<double> kHz = number(step.value(QLatin1String(key)), at(key), 0, MaxKHz);
        if (!kHz)
            return false;
        (QByteArrayView(key) == "fromKHz" ? limits.fromKHz : limits.toKHz) = *kHz;
    }
    // One end may come from the defaults: a plan with just "fromKHz": 24 asks for 24 to 24 and is
    // refused. The message then points at "fromKHz", as the file has no "toKHz" to show.
    if (limits.fromKHz >= limits.toKHz)
        return fail(step.contains(QStringLiteral("toKHz")) ? at("toKHz") : at("fromKHz"),
                    QStringLiteral("the range %1 to %2 kHz is empty").arg(limits.fromKHz).arg(limits.toKHz));
    // A range with some width can still fall between two samples, and then there would be no
    // levels to take a median of.
    if (!holdsASample(limits.fromKHz, limits.toKHz))
        return fail(at("fromKHz"),
                    QStringLiteral("no sample lies between %1 and %2 kHz (a sample every %3 kHz)")
                        .arg(limits.fromKHz)
                        .arg(limits.toKHz)
                        .arg(capture::SampleTable::KilohertzPerSample));
    if (step.contains(QStringLiteral("noiseFloor"))) {
        const std::optional<QJsonObject> floor = object(step.value(QStringLiteral("noiseFloor")), at("noiseFloor"));
        if (!floor
            || !onlyKeys(*floor, at("noiseFloor"), {QStringLiteral("min"), QStringLiteral("max")},
                         QStringLiteral("\"noiseFloor\"")))
            return false;
        for (const char *key : {"min", "max"}) {
            if (!floor->contains(QLatin1String(key)))
                continue;
            // Levels may be negative, so the lower bound mirrors the upper one.
            const std::optional<double> level = number(
                floor->value(QLatin1String(key)), at("noiseFloor") + Path{QLatin1String(key)}, -MaxLevel, MaxLevel);
            if (!level)
                return false;
            (QByteArrayView(key) == "min" ? limits.noiseFloorMin : limits.noiseFloorMax) = level;
        }
        // An empty "noiseFloor" object would look like a check in the plan and check nothing.
        if (!limits.noiseFloorMin && !limits.noiseFloorMax)
            return fail(at("noiseFloor"), QStringLiteral("\"noiseFloor\" needs \"min\" or \"max\" (or both), levels"));
        if (limits.noiseFloorMin && limits.noiseFloorMax && *limits.noiseFloorMin > *limits.noiseFloorMax)
            return fail(
                at("noiseFloor") + Path{QStringLiteral("max")},
                QStringLiteral("\"max\" %1 is below \"min\" %2").arg(*limits.noiseFloorMax).arg(*limits.noiseFloorMin));
    }
    // Read last because a mask may load a second file, which is needless work if the step already
    // has a mistake. Without a mask maskLevels stays empty, which means no limit on single
    // samples.
    if (step.contains(QStringLiteral("mask")))
        return readMask(step.value(QStringLiteral("mask")), at("mask"), limits);
    return true;
}

bool PlanParser::readMask(const QJsonValue &value, const Path &path, SpectrumLimits &into)
{
    const std::optional<QJsonObject> mask = object(value, path);
    if (!mask
        || !onlyKeys(*mask, path, {QStringLiteral("level"), QStringLiteral("reference"), QStringLiteral("margin")},
                     QStringLiteral("\"mask\"")))
        return false;
    const bool byLevel = mask->contains(QStringLiteral("level"));
    const bool byReference = mask->contains(QStringLiteral("reference"));
    // Equal flags mean that both were given or neither, and the one message covers both cases.
    if (byLevel == byReference)
        return fail(path, QStringLiteral("\"mask\" takes either \"level\" or \"reference\" (with \"margin\")"));
    if (byLevel) {
        // Here the key itself is out of place, whatever its value, so the position is the key's.
        if (mask->contains(QStringLiteral("margin")))
            return fail(path + Path{QStringLiteral("margin")},
                        QStringLiteral("\"margin\" goes with a \"reference\", not with a \"level\""), true);
        const std::optional<double> level =
            number(mask->value(QStringLiteral("level")), path + Path{QStringLiteral("level")}, -MaxLevel, MaxLevel);
        if (!level)
            return false;
        // A flat mask is spread out to one entry for each sample, so that it has the same form as
        // one made from a reference: level 60 becomes 510 entries of 60.
        into.maskLevels.assign(capture::TraceLength, *level);
        into.maskDescription = QJsonObject{{QStringLiteral("level"), *level}};
        return true;
    }
    // Without a margin the reference itself is the limit. A negative margin is accepted and puts
    // the mask below the reference.
    double margin = 0;
    if (mask->contains(QStringLiteral("margin"))) {
        const std::optional<double> given =
            number(mask->value(QStringLiteral("margin")), path + Path{QStringLiteral("margin")}, -MaxLevel, MaxLevel);
        if (!given)
            return false;
        margin = *given;
    }
    const Path referencePath = path + Path{QStringLiteral("reference")};
    const std::optional<QString> reference = string(mask->value(QStringLiteral("reference")), referencePath);
    if (!reference)
        return false;
    // A reference beside the plan, wherever the plan is run from.
    const QString resolved = QDir::cleanPath(QDir(QFileInfo(file_).path()).filePath(*reference));
    // For a plan given as plans/a.json the reference ref.csv is loaded from plans/ref.csv, while
    // an absolute path is taken as it stands.
    QString loadError;
    const std::optional<QByteArray> csv = load_(resolved, loadError);
    if (!csv)
        return fail(referencePath, QStringLiteral("the reference %1: %2").arg(resolved, loadError));
    // The file may be readable and still hold no usable trace, so this failure has a message of
    // its own that says which columns are needed.
    const std::optional<capture::SampleArray> trace = capture::readTraceCsv(*csv);
    if (!trace)
        return fail(referencePath,
                    QStringLiteral("the reference %1 is no trace: it needs the columns index and level "
                                   "(or value, or byte) for the samples 1 to 510")
                        .arg(resolved));
    constexpr capture::LevelScale Levels = capture::LevelScale::fileScale();
    into.maskLevels.clear();
    // The trace is indexed by sample number and the mask from 0, so the level of sample 1 becomes
    // entry 0. A reference level of 40 with a margin of 6 gives a limit of 46 for that sample.
    for (int k = capture::SampleTable::FirstIndex; k <= capture::TraceLength; ++k)
        into.maskLevels.push_back(Levels.level((*trace)[std::size_t(k)]) + margin);
    // The reports get the reference as the plan names it, not the resolved path, and a margin that
    // was left out appears as 0.
    into.maskDescription = QJsonObject{{QStringLiteral("reference"), *reference}, {QStringLiteral("margin"), margin}};
    return true;
}

// Checks rules that no single step can show, by walking the list once with two flags for what has
// happened so far. It needs at least one step.
bool PlanParser::checkOrder(const QList<PlanStep> &steps)
{
    const auto stepPath = [](qsizetype i) { return Path{QStringLiteral("steps"), QString::number(i)}; };
    if (steps.first().kind != StepKind::Identify)
        return fail(stepPath(0),
                    QStringLiteral("the first step must be identify: a unit is known by its model "
                                   "before anything is set or checked"));
    bool written = false;
    bool streaming = false;
    // Step 0 is known to be identify, so a second one anywhere from here on is a mistake.
    for (qsizetype i = 1; i < steps.size(); ++i) {
        const StepKind kind = steps.at(i).kind;
        if (kind == StepKind::Identify)
            return fail(stepPath(i), QStringLiteral("identify comes once, as the first step"));
        // One write serves all later verify steps; they need not follow it directly.
        if (kind == StepKind::Verify && !written)
            return fail(stepPath(i),
                        QStringLiteral("verify reads back what a write step set: a write must come "
                                       "before it"));
        if (streaming && kind != StepKind::Spectrum)
            return fail(stepPath(i),
                        QStringLiteral("a spectrum step leaves the receiver streaming its spectrum: "
                                       "only spectrum steps may follow it"));
        // The flags change after the checks, so a step does not count as its own predecessor. In
        // identify, write, spectrum, verify the last step has its write, but streaming is set by
        // then and the order is refused there.
        written = written || kind == StepKind::Write;
        streaming = streaming || kind == StepKind::Spectrum;
    }
    return true;
}

bool PlanParser::nameSteps(QList<PlanStep> &steps)
{
    // Given names first, each once; then the others by their kind, numbered
    // from the second on ("adc", "adc 2") past the names given.
    QStringList taken;
    // The given names need a pass of their own. In a single pass an unnamed adc step would take
    // "adc", and a later step that the plan itself calls "adc" would be refused for it.
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString &name = steps.at(i).name;
        if (name.isEmpty())
            continue;
        if (taken.contains(name))
            return fail({QStringLiteral("steps"), QString::number(i), QStringLiteral("name")},
                        QStringLiteral("the name %1 is taken by an earlier step").arg(quoted(name)));
        taken << name;
    }
    for (PlanStep &step : steps) {
        if (!step.name.isEmpty())
            continue;
        QString base = stepKindName(step.kind);
        if (step.kind == StepKind::JumperTest)
            base += step.jumpersClosed ? QStringLiteral(" closed") : QStringLiteral(" open");
        QString name = base;
        // With two unnamed adc steps and a third one named "adc 2", the first becomes "adc". The
        // second finds "adc" and "adc 2" taken and becomes "adc 3". The search ends because the
        // list of taken names is finite.
        for (int n = 2; taken.contains(name); ++n)
            name = QStringLiteral("%1 %2").arg(base).arg(n);
        step.name = name;
        taken << name;
    }
    return true;
}

} // namespace

std::optional<TestPlan> TestPlanReader::parse(const QByteArray &text, const QString &file, const FileLoader &load,
                                              QString &error)
{
    // The parser lives only for this call, so its references to the text and the loader stay
    // valid.
    PlanParser parser(text, file, load);
    std::optional<TestPlan> plan = parser.parse();
    // Set on success too, which clears whatever the caller's text held before.
    error = parser.error();
    return plan;
}

// The entry for a plan on disk. A file that cannot be read gives a message with the path but no
// position, as there is no text to point into.
std::optional<TestPlan> TestPlanReader::readFile(const QString &path, QString &error)
{
    QString readError;
    const std::optional<QByteArray> text = inputfile::readWholeFile(path, MaxFileBytes, readError);
    if (!text) {
        error = QStringLiteral("%1: %2").arg(path, readError);
        return std::nullopt;
    }
    // References are read through the same function and under the same size limit as the plan.
    // Passing the loader in keeps parse() free of file access, so a caller with the text in memory
    // can supply the references another way.
    const FileLoader load = [](const QString &reference, QString &loadError) {
        return inputfile::readWholeFile(reference, MaxFileBytes, loadError);
    };
    return parse(*text, path, load, error);
}

} // namespace km40ctl
