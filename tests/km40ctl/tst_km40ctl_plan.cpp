// km40ctl test's plan: what a plan file may say, and every mistake named by
// its line and column before a unit is touched.
#include "km40ctl/JsonSourceMap.h"
#include "km40ctl/TestPlanReader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using km40ctl::PlanStep;
using km40ctl::StepKind;
using km40ctl::TestPlan;
using km40ctl::TestPlanReader;

// Feeds plan texts to TestPlanReader::parse and checks either the exact message, with its line and
// column, or the TestPlan that comes out. JsonSourceMap, which turns a path of keys into a
// position, is tested first and by itself. Reference traces come through a loader made by
// referencesIn, so no test reads a file from disk. The mistakes are table rows run by one short
// method; the plans that read well have a method each for defaults, masks and settings per model.
class Km40ctlPlanTest : public QObject {
    Q_OBJECT

private slots:
    void positionsAreLineAndCharacterColumn_data();
    void positionsAreLineAndCharacterColumn();
    void mistakesAreNamedWhereTheyStand_data();
    void mistakesAreNamedWhereTheyStand();
    void aFullPlanReadsWithItsDefaults();
    void maskFromAReferenceTracePlusMargin();
    void writeSettingsForEachModel();
};

namespace {

// A plan's steps after the identify step every plan begins with.
QByteArray planWith(const QByteArray &steps)
{
    return "{\"steps\": [\n  {\"step\": \"identify\"},\n" + steps + "\n]}\n";
}

// References by name; any other file is missing.
TestPlanReader::FileLoader referencesIn(const QHash<QString, QByteArray> &files)
{
    // The map is captured by value, because the loader is called after the caller's temporary map
    // may be gone.
    return [files](const QString &path, QString &error) -> std::optional<QByteArray> {
        if (const auto file = files.constFind(path); file != files.cend())
            return *file;
        // The reader passes this text on to the user: the row for gone.csv expects it at the end
        // of its message.
        error = QStringLiteral("No such file or directory");
        return std::nullopt;
    };
}

// A trace CSV as the window's reference export writes it, every sample one byte.
QByteArray referenceTrace(int sample)
{
    QByteArray csv("index,kHz,byte,value,level\n");
    // Only the byte column carries the sample; kHz, value and level are all 0. A mask built from
    // the level or value column would therefore come out differently from what
    // maskFromAReferenceTracePlusMargin expects.
    for (int k = 1; k <= 510; ++k)
        csv += QByteArray::number(k) + ",0," + QByteArray::number(sample) + ",0,0\n";
    return csv;
}

} // namespace

void Km40ctlPlanTest::positionsAreLineAndCharacterColumn_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("position");

    // The name has 8 Cyrillic letters, 16 bytes in UTF-8. Counted in characters the list after it
    // opens at column 32; counted in bytes it would be column 40.
    const QByteArray text = "{\n  \"name\": \"Проверка\", \"steps\": [\n    {\"step\": \"adc\", \"min\": 5}\n  ]\n}";
    QTest::newRow("a top value") << text << QStringList{"name"} << "2:11";
    QTest::newRow("after Cyrillic, by characters") << text << QStringList{"steps"} << "2:32";
    // An item of a list is addressed by its index from 0, written as text like the keys.
    QTest::newRow("an item of a list") << text << QStringList{"steps", "0"} << "3:5";
    QTest::newRow("a value in an item") << text << QStringList{"steps", "0", "min"} << "3:28";
    QTest::newRow("an escaped key") << QByteArray("{\"a\\u0062\": [1, {\"c\": true}]}") << QStringList{"ab", "1", "c"}
                                    << "1:23";
    // A path that leads nowhere gives the start of the text, not an error.
    QTest::newRow("no such value: the start") << text << QStringList{"nothing"} << "1:1";
}

void Km40ctlPlanTest::positionsAreLineAndCharacterColumn()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, path);
    QFETCH(QString, position);
    // The position is compared as text, line:column, both counted from 1.
    QCOMPARE(km40ctl::JsonSourceMap(text).valueAt(path).text(), position);
}

void Km40ctlPlanTest::mistakesAreNamedWhereTheyStand_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    // Not JSON, or not a plan.
    QTest::newRow("a missing comma") << QByteArray(
        "{\"steps\": [\n  {\"step\": \"identify\"}\n  {\"step\": \"adc\"}\n]}")
                                     << "plan.json:3:4: not JSON: missing value separator";
    QTest::newRow("not an object") << QByteArray("[1, 2]")
                                   << "plan.json:1:1: a plan is one JSON object: {\"steps\": [...]}";
    // A missing key has no place of its own, so the object that lacks it is named; here that is
    // the plan itself.
    QTest::newRow("no steps") << QByteArray("{\"name\": \"x\"}") << "plan.json:1:1: the plan has no \"steps\"";
    // A wrong value is named where the value begins, not where its key does: the bracket is at
    // column 11, the key at column 2.
    QTest::newRow("no step in the list") << QByteArray(
        "{\"steps\": []}") << "plan.json:1:11: \"steps\" must be a list of one step or more, not an empty list";
    QTest::newRow("an unknown key at the top")
        << QByteArray("{\"steps\": [{\"step\": \"identify\"}],\n \"stopAtFirst\": true}")
        << "plan.json:2:2: unknown key \"stopAtFirst\"; a plan takes: name, "
           "stopAtFirstFailure, steps";
    // The second of the two is the one reported. QJsonObject holds one value per key, so the
    // repetition can't be seen in the parsed object and has to be found in the source text.
    QTest::newRow("a key given twice") << QByteArray(
        "{\"steps\": [{\"step\": \"identify\"}], \"name\": \"a\",\n \"name\": \"b\"}")
                                       << "plan.json:2:2: \"name\" is given twice";
    QTest::newRow("stop not a switch") << QByteArray(
        "{\"stopAtFirstFailure\": \"yes\", \"steps\": [{\"step\": \"identify\"}]}")
                                       << "plan.json:1:24: \"stopAtFirstFailure\" must be true or false, not \"yes\"";

    // The steps and their order.
    QTest::newRow("a step that is no object")
        << planWith("  \"adc\"") << "plan.json:3:3: step 2: a step must be an object, not \"adc\"";
    QTest::newRow("a step without its kind")
        << planWith("  {\"min\": 1}")
        << "plan.json:3:3: step 2: no \"step\": it names what the step does: identify, "
           "write, verify, adc, jumper-test, self-test, spectrum";
    QTest::newRow("an unknown kind")
        << planWith("  {\"step\": \"spectrun\"}")
        << "plan.json:3:12: step 2: unknown step \"spectrun\"; the steps: identify, write, "
           "verify, adc, jumper-test, self-test, spectrum";
    QTest::newRow("an unknown key in a step")
        << planWith("  {\"step\": \"adc\", \"minimum\": 900}")
        << "plan.json:3:19: step 2 (adc): unknown key \"minimum\"; an adc step takes: step, name, min, max";
    // The position is that of the step that stands first, not of the identify step that comes too
    // late.
    QTest::newRow("identify not first")
        << QByteArray("{\"steps\": [{\"step\": \"self-test\"}, {\"step\": \"identify\"}]}")
        << "plan.json:1:12: step 1 (self-test): the first step must be identify: a unit "
           "is known by its model before anything is set or checked";
    // planWith has already put an identify step first, so this one is the second.
    QTest::newRow("identify twice") << planWith("  {\"step\": \"identify\"}")
                                    << "plan.json:3:3: step 2 (identify): identify comes once, as the first step";
    // Only the order of the steps matters here: the identify step before it sets nothing.
    QTest::newRow("verify before a write") << planWith("  {\"step\": \"verify\"}")
                                           << "plan.json:3:3: step 2 (verify): verify reads back what a write step "
                                              "set: a write must come before it";
    QTest::newRow("a step after a spectrum")
        << planWith("  {\"step\": \"spectrum\"},\n  {\"step\": \"adc\", \"max\": 5}")
        << "plan.json:4:3: step 3 (adc): a spectrum step leaves the receiver streaming its spectrum: only spectrum "
           "steps may follow it";
    // The names have to be unique across kinds too, here between an adc and a self-test step. The
    // later one is reported, at its name's value.
    QTest::newRow("a name taken") << planWith("  {\"step\": \"adc\", \"min\": 1, \"name\": \"x\"},\n"
                                              "  {\"step\": \"self-test\", \"name\": \"x\"}")
                                  << "plan.json:4:33: step 3 (self-test): the name \"x\" is taken by an earlier step";
    QTest::newRow("an empty name") << planWith("  {\"step\": \"self-test\", \"name\": \"\"}")
                                   << "plan.json:3:33: step 2 (self-test): \"name\" must be a text, not \"\"";

    // Each kind's limits.
    QTest::newRow("an unknown model")
        << QByteArray("{\"steps\": [{\"step\": \"identify\", \"models\": [\"KM40B\", \"KM40D\"]}]}")
        << "plan.json:1:53: step 1 (identify): unknown model \"KM40D\"; the models: KM40A, "
           "KM40B, KM40C";
    QTest::newRow("models not a list")
        << QByteArray("{\"steps\": [{\"step\": \"identify\", \"models\": \"KM40B\"}]}")
        << "plan.json:1:43: step 1 (identify): \"models\" must be a list of one model or "
           "more (KM40A, KM40B, KM40C), not \"KM40B\"";
    QTest::newRow("a write that sets nothing") << planWith("  {\"step\": \"write\"}")
                                               << "plan.json:3:3: step 2 (write): a write step needs \"settings\" (or "
                                                  "\"byModel\") with a field to set";
    // 5 is the first whole number above the range, so the upper bound is tested right at its edge.
    QTest::newRow("a letter out of range")
        << planWith("  {\"step\": \"write\", \"settings\": {\"letter\": 5}}")
        << "plan.json:3:44: step 2 (write): \"letter\" must be a whole number from 1 "
           "to 4, not 5";
    // 45 lies between two allowed values: the interval is matched against a list, not a range.
    QTest::newRow("an interval not in the list")
        << planWith("  {\"step\": \"write\", \"settings\": {\"interval\": 45}}")
        << "plan.json:3:46: step 2 (write): \"interval\" must be one of 60, 40, 30, 20 (minutes), not 45";
    QTest::newRow("an unknown relay mode")
        << planWith("  {\"step\": \"write\", \"settings\": {\"relayMode\": \"forever\"}}")
        << "plan.json:3:47: step 2 (write): \"relayMode\" must be one of until-reset, two-minutes, three-seconds, "
           "trigger, not \"forever\"";
    // A plan takes JSON's true and false for a switch, unlike the command line, where the same
    // setting is given as on or off.
    QTest::newRow("a switch as a word")
        << planWith("  {\"step\": \"write\", \"settings\": {\"arming\": \"off\"}}")
        << "plan.json:3:44: step 2 (write): \"arming\" must be true or false, not \"off\"";
    QTest::newRow("an unknown setting")
        << planWith("  {\"step\": \"write\", \"settings\": {\"volume\": 3}}")
        << "plan.json:3:34: step 2 (write): unknown key \"volume\"; \"settings\" takes: "
           "relayMode, letter, tarvel, arming, silentAlarm, interval, indication";
    // The keys of byModel are model names, so an unknown model is reported as an unknown key, at
    // the key.
    QTest::newRow("settings for an unknown model")
        << planWith("  {\"step\": \"write\", \"byModel\": {\"KM40X\": {\"letter\": 1}}}")
        << "plan.json:3:33: step 2 (write): unknown key \"KM40X\"; \"byModel\" takes: KM40A, KM40B, KM40C";
    QTest::newRow("an ADC step without limits") << planWith("  {\"step\": \"adc\"}")
                                                << "plan.json:3:3: step 2 (adc): an adc step needs \"min\" or \"max\" "
                                                   "(or both): the ADC code's limits";
    QTest::newRow("an ADC limit not whole") << planWith("  {\"step\": \"adc\", \"min\": 2.5}")
                                            << "plan.json:3:26: step 2 (adc): \"min\" must be a whole number from 0 to "
                                               "65535, not 2.5";
    // Each limit is valid alone; the pair is checked after that, and the message points at the
    // value of max.
    QTest::newRow("ADC limits crossed") << planWith("  {\"step\": \"adc\", \"min\": 900, \"max\": 800}")
                                        << "plan.json:3:38: step 2 (adc): \"max\" 800 is below \"min\" 900";
    QTest::newRow("jumpers not said") << planWith("  {\"step\": \"jumper-test\"}")
                                      << "plan.json:3:3: step 2 (jumper-test): a jumper-test step needs \"jumpers\": "
                                         "\"closed\" or \"open\"";
    QTest::newRow("jumpers neither closed nor open")
        << planWith("  {\"step\": \"jumper-test\", \"jumpers\": \"shut\"}")
        << "plan.json:3:38: step 2 (jumper-test): \"jumpers\" must be \"closed\" or \"open\", not \"shut\"";
    QTest::newRow("no frames") << planWith("  {\"step\": \"spectrum\", \"frames\": 0}")
                               << "plan.json:3:34: step 2 (spectrum): \"frames\" must be a whole number from 1 to "
                                  "1000, not 0";
    QTest::newRow("a range upside down") << planWith("  {\"step\": \"spectrum\", \"fromKHz\": 20, \"toKHz\": 10}")
                                         << "plan.json:3:48: step 2 (spectrum): the range 20 to 10 kHz is empty";
    // The range isn't empty, but no sample falls into it: at multiples of 0.046875 the neighbours
    // are 21 steps, 0.984 kHz, and 22 steps, 1.031 kHz.
    QTest::newRow("a range between samples")
        << planWith("  {\"step\": \"spectrum\", \"fromKHz\": 1.01, \"toKHz\": 1.02}")
        << "plan.json:3:35: step 2 (spectrum): no sample lies between 1.01 and 1.02 kHz (a sample every 0.046875 kHz)";
    QTest::newRow("a frequency beyond the band")
        << planWith("  {\"step\": \"spectrum\", \"toKHz\": 30}")
        << "plan.json:3:33: step 2 (spectrum): \"toKHz\" must be a number from "
           "0 to 24, not 30";
    // An object that is present but empty is a mistake, whereas leaving noiseFloor out altogether
    // is allowed.
    QTest::newRow("a noise floor without limits")
        << planWith("  {\"step\": \"spectrum\", \"noiseFloor\": {}}")
        << "plan.json:3:38: step 2 (spectrum): \"noiseFloor\" needs \"min\" or "
           "\"max\" (or both), levels";
    QTest::newRow("a mask both ways")
        << planWith("  {\"step\": \"spectrum\", \"mask\": {\"level\": 60, \"reference\": \"r.csv\"}}")
        << "plan.json:3:32: step 2 (spectrum): \"mask\" takes either \"level\" or \"reference\" (with \"margin\")";
    // The number is fine but the key is out of place beside a level, so the position is the key's,
    // column 46, and not the value's.
    QTest::newRow("a margin on a level") << planWith(
        "  {\"step\": \"spectrum\", \"mask\": {\"level\": 60, \"margin\": 3}}")
                                         << "plan.json:3:46: step 2 (spectrum): \"margin\" goes with a \"reference\", "
                                            "not with a \"level\"";
    // The loader in the test method doesn't know gone.csv; its error text ends the message, which
    // points at the file name in the plan.
    QTest::newRow("a reference missing")
        << planWith("  {\"step\": \"spectrum\", \"mask\": {\"reference\": \"gone.csv\"}}")
        << "plan.json:3:46: step 2 (spectrum): the reference gone.csv: No such file or directory";
    // This file does load, as two lines with the columns a and b, so the failure comes from its
    // contents.
    QTest::newRow("a reference that is no trace")
        << planWith("  {\"step\": \"spectrum\", \"mask\": {\"reference\": \"notes.csv\"}}")
        << "plan.json:3:46: step 2 (spectrum): the reference notes.csv is no trace: it needs the columns index and "
           "level "
           "(or value, or byte) for the samples 1 to 510";
}

void Km40ctlPlanTest::mistakesAreNamedWhereTheyStand()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QString told;
    // The file name passed in is the prefix of each expected message. The loader knows notes.csv
    // alone, which serves the last two rows.
    const std::optional<TestPlan> plan =
        TestPlanReader::parse(text, QStringLiteral("plan.json"), referencesIn({{"notes.csv", "a,b\n1,2\n"}}), told);
    QVERIFY(!plan);
    // The whole message is compared, so a change to its wording, or to the list of keys a step
    // takes, has to be made in the table as well.
    QCOMPARE(told, error);
}

void Km40ctlPlanTest::aFullPlanReadsWithItsDefaults()
{
    // Each optional key is left out of at least one step, so that its default shows, and two kinds
    // appear twice without names of their own for both.
    const QByteArray text = R"({
  "name": "KM40 final",
  "stopAtFirstFailure": false,
  "steps": [
    {"step": "identify", "models": ["KM40B", "KM40B", "KM40C"]},
    {"step": "adc", "max": 1100},
    {"step": "adc", "min": 10, "name": "adc 2"},
    {"step": "jumper-test", "jumpers": "closed", "prompt": false},
    {"step": "jumper-test", "jumpers": "open"},
    {"step": "self-test"},
    {"step": "spectrum", "noiseFloor": {"max": -10}, "mask": {"level": 60}},
    {"step": "spectrum", "frames": 3, "timeoutMs": 800, "fromKHz": 2, "toKHz": 20.5}
  ]
})";
    QString error;
    const std::optional<TestPlan> plan = TestPlanReader::parse(text, "plan.json", referencesIn({}), error);
    QVERIFY2(plan, qPrintable(error));
    QCOMPARE(plan->name, "KM40 final");
    QVERIFY(!plan->stopAtFirstFailure);
    // A SHA-256 digest is 32 bytes, 64 characters when written in hexadecimal.
    QCOMPARE(plan->sha256.size(), 64);
    QStringList names;
    for (const PlanStep &step : plan->steps)
        names << step.name;
    // Given names stand; the others are numbered past them.
    QCOMPARE(names,
             (QStringList{"identify", "adc", "adc 2", "jumper-test closed", "jumper-test open", "self-test", "spectrum",
                          "spectrum 2"}));
    // KM40B is given twice in the plan: a repeated model is dropped without an error, and the
    // order is kept.
    QCOMPARE(plan->steps[0].models, (QStringList{"KM40B", "KM40C"}));
    // A limit that isn't given stays an empty optional, so it can't be confused with a limit of 0.
    QVERIFY(!plan->steps[1].adcMin);
    QCOMPARE(*plan->steps[1].adcMax, 1100);
    QVERIFY(plan->steps[3].jumpersClosed && !plan->steps[3].prompt);
    // This step doesn't mention prompt, so the default is to ask; the closed test before it turns
    // that off.
    QVERIFY(!plan->steps[4].jumpersClosed && plan->steps[4].prompt);
    const km40ctl::SpectrumLimits &first = plan->steps[6].spectrum;
    // The first spectrum step gives neither frames, timeout nor range, so these four values are
    // the defaults.
    QCOMPARE(first.frames, 10);
    QCOMPARE(first.timeoutMs, 5000);
    QCOMPARE(first.fromKHz, 0.0);
    QCOMPARE(first.toKHz, 24.0);
    QCOMPARE(*first.noiseFloorMax, -10.0);
    // A single level becomes a flat mask with one entry for each of the 510 samples.
    QCOMPARE(first.maskLevels, std::vector<double>(510, 60.0));
    const km40ctl::SpectrumLimits &second = plan->steps[7].spectrum;
    QCOMPARE(second.frames, 3);
    QCOMPARE(second.timeoutMs, 800);
    QCOMPARE(second.toKHz, 20.5);
    // Without a mask the vector is empty, not 510 zeros: zeros would be a mask at level 0.
    QVERIFY(second.maskLevels.empty());
    // The limits are written back the way the plan gave them, as one level and not as 510 entries.
    QCOMPARE(plan->steps[6].limitJson().toObject().value("mask").toObject().value("level").toDouble(), 60.0);
}

void Km40ctlPlanTest::maskFromAReferenceTracePlusMargin()
{
    const QByteArray text = planWith("  {\"step\": \"spectrum\", \"mask\": {\"reference\": \"golden.csv\", "
                                     "\"margin\": 6}}");
    QString error;
    // Beside the plan, wherever the plan is run from; byte 9Bh reads as level -22.
    const std::optional<TestPlan> plan = TestPlanReader::parse(
        text, "/line/plans/final.json", referencesIn({{"/line/plans/golden.csv", referenceTrace(0x9B)}}), error);
    QVERIFY2(plan, qPrintable(error));
    // -22 from the trace plus the margin of 6 gives -16. The level column, which is 0 throughout,
    // would have given 6.
    QCOMPARE(plan->steps[1].spectrum.maskLevels, std::vector<double>(510, -16.0));
    const QJsonObject mask = plan->steps[1].limitJson().toObject().value("mask").toObject();
    // The name is reported as the plan wrote it, without the directory used to load it.
    QCOMPARE(mask.value("reference").toString(), "golden.csv");
    QCOMPARE(mask.value("margin").toDouble(), 6.0);
}

void Km40ctlPlanTest::writeSettingsForEachModel()
{
    // The relay mode is given by its Russian name, and letter is set both for all models and again
    // for KM40B.
    const QByteArray text = planWith(R"(  {"step": "write",
   "settings": {"relayMode": "Триггерный", "letter": 2, "arming": false, "tarvel": false},
   "byModel": {"KM40B": {"silentAlarm": true, "interval": 30, "indication": "zones", "letter": 3}}},
  {"step": "verify"})");
    QString error;
    const std::optional<TestPlan> plan = TestPlanReader::parse(text, "plan.json", referencesIn({}), error);
    QVERIFY2(plan, qPrintable(error));
    const PlanStep &write = plan->steps[1];
    QCOMPARE(write.kind, StepKind::Write);
    const km40ctl::SettingsChange a = write.settingsFor("KM40A");
    // trigger is number 3 when until-reset, two-minutes, three-seconds and trigger are counted
    // from 0.
    QCOMPARE(*a.relayMode, std::uint8_t(3));
    QCOMPARE(*a.letter, "2");
    // What stands under byModel for KM40B must not reach another model: these fields stay unset.
    QVERIFY(!a.silentAlarm && !a.interval);
    const km40ctl::SettingsChange b = write.settingsFor("KM40B");
    // For KM40B its own letter, 3, wins over the common 2, while arming, which byModel doesn't
    // mention, still comes from the common settings.
    QCOMPARE(*b.letter, "3");
    QCOMPARE(*b.interval, "30");
    // zones is stored as a false byPartitions, so this tells a field that was set to false from
    // one left unset.
    QCOMPARE(*b.byPartitions, false);
    QCOMPARE(*b.arming, false);
    // Whatever name the plan used, the limits are written with the English one.
    QCOMPARE(write.limitJson().toObject().value("settings").toObject().value("relayMode").toString(), "trigger");
}

QTEST_GUILESS_MAIN(Km40ctlPlanTest)
#include "tst_km40ctl_plan.moc"
