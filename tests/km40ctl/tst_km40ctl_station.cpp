// km40ctl test on a bench of simulated receivers at once: different models,
// one whose jumpers stay closed, one whose write does not stick, one pulled
// in the middle of its spectrum, one whose port another program holds. Every
// unit's verdict, the exit status, the JUnit file as Python's xml.etree reads
// it, the JSON report against what each simulator was set to, the wire log
// of each unit with its bytes alone, a retest appended, the yield.
#include "tests/km40ctl/SimAndCtl.h"

#include "seriallink/SerialPort.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

#include <csignal>

// Runs the test command of km40ctl as a child process over several simulated receivers and checks
// what it leaves behind: verdicts, exit status, reports, wire log and locks. Before each test init
// makes a temporary folder and points the environment at the ports, locks and sysfs inside it;
// cleanup undoes both. A test starts its simulators there, writes a plan and hands the command to
// runStation, which reads the output while the process runs, answers the operator's prompts and
// passes each line to a callback that may interfere. The finished reports are then read back
// through the small JSON helpers, the JUnit file by way of Python.
class Km40ctlStationTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void benchOfUnitsGetsAVerdictEach();
    void allTakesTheFreePortsWhereAReceiverAnswers();
    void planMistakeTestsNothing();
    void planThatGoesOnAfterAFailure();
    void reportThatCannotBeWrittenFailsTheRun();
    void signalEndsEveryUnitAndKeepsTheReport();
    void unitThatHangsIsEndedAndTheOthersGoOn();

private:
    QString writeFile(const QString &name, const QByteArray &contents);
    // Needs the folder that init makes: dir_ is empty before it and after cleanup.
    QString path(const QString &name) const { return dir_->filePath(name); }
    std::optional<QTemporaryDir> dir_; // a bench of its own for each test
    // The folder "ports" inside dir_, where the simulators link their terminals and km40ctl looks
    // for them.
    QString portsDir_;
};

namespace {

// The plan the bench runs: every kind of step.
const QByteArray LinePlan = R"({
  "name": "KM40 line test",
  "steps": [
    {"step": "identify"},
    {"step": "write", "settings": {"relayMode": "trigger", "letter": 2, "arming": false, "tarvel": false},
     "byModel": {"KM40B": {"silentAlarm": true, "interval": 30, "indication": "zones"}}},
    {"step": "verify"},
    {"step": "adc", "min": 1000, "max": 1010},
    {"step": "jumper-test", "jumpers": "closed"},
    {"step": "jumper-test", "jumpers": "open"},
    {"step": "self-test"},
    {"step": "spectrum", "frames": 8, "fromKHz": 1, "toKHz": 23, "noiseFloor": {"max": -10},
     "mask": {"level": 100}}
  ]
})";

// One simulated receiver of the bench and what it was set to.
struct BenchUnit {
    QString port;
    QString model;
    // Not given to the simulator: it is the code the model should identify with, looked for in the
    // report and, as hexadecimal, in the wire log.
    int typeCode;
    // Different for each unit, so that an ADC reply in a log tells which receiver it came from.
    int adc;
    QString settings; // the record it starts with
    QStringList faults; // km40sim options
    QString serial; // its USB serial number; empty: no USB device
};

// sysfs as the station reads a USB device's identity from it: the terminal
// `tty` (its name under /dev: "5" for /dev/pts/5) is an interface of a USB
// device with that serial number.
void describeUsbTerminal(const QString &root, const QString &tty, const QString &serial)
{
    // The serial number is part of the folder's name, which keeps two described devices apart.
    const QString device = QStringLiteral("%1/devices/usb1/1-%2").arg(root, serial);
    // In a helper like this a failed QVERIFY marks the test as failed but returns from the helper
    // alone; the caller goes on.
    QVERIFY(QDir().mkpath(device + "/1-2:1.0"));
    // The values end in a line feed, as sysfs attributes do, so the reader has to trim them before
    // it compares a serial number.
    const QList<std::pair<const char *, QByteArray>> attributes{{"idVendor", "0483\n"},
                                                                {"idProduct", "5740\n"},
                                                                {"manufacturer", "Кварц\n"},
                                                                {"product", "KM40 receiver\n"},
                                                                {"serial", serial.toUtf8() + "\n"}};
    for (const auto &[name, value] : attributes) {
        QFile file(device + u'/' + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(value);
    }
    QVERIFY(QDir().mkpath(root + "/class/tty/" + tty));
    // The terminal's link leads to the interface folder, while the attributes lie in the device
    // folder above it. A reader has to go up one level to find them, as in the real tree.
    QVERIFY(QFile::link(device + "/1-2:1.0", root + "/class/tty/" + tty + "/device"));
}

// What a station run gave, its standard error line by line.
struct StationResult {
    // Stays -1 when the run had to be killed or ended by a signal, so a comparison with any
    // expected status then fails.
    int exitCode = -1;
    QByteArray out;
    QStringList err;
};

// Runs km40ctl on the bench; for each operator's prompt on its standard
// error, `answer` sets the jumpers it names and Enter follows. `started` is
// called once with the running km40ctl.
StationResult runStation(const QString &portsDir, const QStringList &arguments,
                         const std::function<void(const QString &prompt)> &answer = {},
                         const std::function<void(QProcess &, const QString &line)> &watch = {})
{
    QProcess ctl;
    startCtl(ctl, portsDir, arguments);
    // waitForReadyRead, canReadLine and readLine work on the current read channel. The prompts
    // come on standard error, so that one is made current; standard output is fetched by its own
    // call.
    ctl.setReadChannel(QProcess::StandardError);
    StationResult result;
    QElapsedTimer clock;
    clock.start();
    // A bound for a station that hangs. It has to leave room for the slowest test here, which
    // waits out 15 s of silence from a stopped unit.
    while (clock.elapsed() < 60000) {
        // Taken before the reading: a process that ends during the wait below gets one more round,
        // and its last lines still reach the callbacks.
        const bool running = ctl.state() != QProcess::NotRunning;
        // The short wait also lets QProcess notice the end of the child, as no event loop runs
        // here. It returns after 50 ms even if standard error is silent, so standard output keeps
        // being drained.
        if (running)
            ctl.waitForReadyRead(50);
        result.out += ctl.readAllStandardOutput();
        while (ctl.canReadLine()) {
            // canReadLine has promised a whole line, so the character cut off is its line feed.
            const QString line = QString::fromUtf8(ctl.readLine()).chopped(1);
            result.err << line;
            if (watch)
                watch(ctl, line);
            // The prompt is found by its wording, and it has to end in a line feed, or canReadLine
            // would not give it out and the run would wait until the limit. The jumpers are set
            // before Enter is sent, because km40ctl may read them as soon as Enter arrives.
            if (line.contains("перемычки J0 и J1 и нажмите Enter")) {
                if (answer)
                    answer(line);
                ctl.write("\n");
            }
        }
        if (!running)
            break;
    }
    // Out of time: the output so far is returned for the failure message, with the exit code left
    // at -1.
    if (ctl.state() != QProcess::NotRunning) {
        ctl.kill();
        ctl.waitForFinished(3000);
        return result;
    }
    // What is left is a last line without a line feed, which the loop does not take.
    result.err << QString::fromUtf8(ctl.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    result.out += ctl.readAllStandardOutput();
    result.exitCode = ctl.exitStatus() == QProcess::NormalExit ? ctl.exitCode() : -1;
    return result;
}

// The JUnit file as Python's xml.etree reads it: per suite its name, counts
// and properties, per case its name and outcome ("pass", "failure",
// "error", "skipped") with the message and type.
QJsonObject junitAsPythonReadsIt(const QString &path)
{
    // The script is strict about the form: another root element, a suite without properties or a
    // count that is missing or no number raises an exception. Python then exits with a failure and
    // the caller gets an empty object.
    const char *script = R"(
import json, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == 'testsuites', root.tag
suites = []
for suite in root.findall('testsuite'):
    cases = []
    for case in suite.findall('testcase'):
        outcome, message, kind = 'pass', '', ''
        for tag in ('failure', 'error', 'skipped'):
            element = case.find(tag)
            if element is not None:
                outcome, message, kind = tag, element.get('message', ''), element.get('type', '')
        cases.append({'name': case.get('name'), 'outcome': outcome, 'message': message, 'type': kind})
    properties = {p.get('name'): p.get('value') for p in suite.find('properties').findall('property')}
    suites.append({'name': suite.get('name'), 'tests': int(suite.get('tests')),
                   'failures': int(suite.get('failures')), 'errors': int(suite.get('errors')),
                   'skipped': int(suite.get('skipped')), 'properties': properties, 'cases': cases})
print(json.dumps({'tests': int(root.get('tests')), 'failures': int(root.get('failures')), 'suites': suites}))
)";
    QProcess python;
    // With -c the script itself is no argument, so the path arrives as sys.argv[1].
    python.start("python3", {"-c", script, path});
    // Also covers a python3 that did not start. The empty object has no suites, so the callers'
    // checks on their number fail.
    if (!python.waitForFinished(20000) || python.exitCode() != 0) {
        qWarning("%s", python.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// The first suite of that name; an empty object if there is none, whose values then read as empty
// texts and zeros.
QJsonObject suiteNamed(const QJsonObject &junit, const QString &name)
{
    for (const QJsonValue &suite : junit.value("suites").toArray()) {
        if (suite.toObject().value("name").toString() == name)
            return suite.toObject();
    }
    return {};
}

// Each case's name and outcome: "identify pass".
QStringList outcomesOf(const QJsonObject &suite)
{
    QStringList outcomes;
    for (const QJsonValue &testCase : suite.value("cases").toArray())
        outcomes << testCase["name"].toString() + u' ' + testCase["outcome"].toString();
    return outcomes;
}

// A unit is filed under its serial number if it has one, otherwise under its port. The attempts
// stand in the order they were made, so index 0 is the first test and a retest follows it.
QJsonArray attemptsOf(const QJsonObject &report, const QString &unit)
{
    for (const QJsonValue &entry : report.value("units").toArray()) {
        if (entry["unit"].toString() == unit)
            return entry["attempts"].toArray();
    }
    return {};
}

// The first step of that name. The two jumper tests of a plan have names of their own,
// "jumper-test closed" and "jumper-test open", and can both be found.
QJsonObject stepNamed(const QJsonObject &attempt, const QString &name)
{
    for (const QJsonValue &step : attempt.value("steps").toArray()) {
        if (step["name"].toString() == name)
            return step.toObject();
    }
    return {};
}

// A file that cannot be opened and one that holds no JSON object both give an empty object.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

void Km40ctlStationTest::init()
{
    dir_.emplace();
    QVERIFY(dir_->isValid());
    portsDir_ = path("ports");
    QVERIFY(QDir().mkpath(portsDir_));
    // Set in the test's own process and not just for a child, because some tests open a port by
    // its COM name here, through SerialPort.
    qputenv("KM40_SYSFS_ROOT", QFile::encodeName(path("sys")));
    qputenv("KM40_PORTS_DIR", QFile::encodeName(portsDir_));
    qputenv("KM40_LOCK_DIR", QFile::encodeName(lockDirOf(portsDir_)));
}

// Qt Test calls this after a failed or skipped test as well, so no test inherits the environment
// or the folder of the one before.
void Km40ctlStationTest::cleanup()
{
    qunsetenv("KM40_SYSFS_ROOT");
    qunsetenv("KM40_PORTS_DIR");
    qunsetenv("KM40_LOCK_DIR");
    // Destroying the QTemporaryDir removes the folder with all the plans, reports and links in it.
    dir_.reset();
}

// Replaces a file of the same name and returns the full path, or an empty text if the file cannot
// be opened. The contents reach the disk when `file` is destroyed on return, before a caller can
// pass the path on.
QString Km40ctlStationTest::writeFile(const QString &name, const QByteArray &contents)
{
    QFile file(path(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(contents);
    return file.fileName();
}

// One run over six units, four of which are made to fail in different ways, then checks of the
// same outcome in each place it is told: standard output, the JUnit file, the JSON report and the
// wire log. The retest and the yield at the end build on the report of the first run, so their
// order matters.
void Km40ctlStationTest::benchOfUnitsGetsAVerdictEach()
{
    // The ADC codes 1001 to 1006 all lie within the plan's 1000 to 1010, so no unit fails at that
    // step. The starting records differ from what the plan writes, so a write that does not stick
    // shows.
    const QList<BenchUnit> bench{
        {"COM1", "KM40A", 8, 1001, "2E00", {}, "A0001"},
        {"COM2", "KM40B", 10, 1002, "0C0F", {}, "B0002"},
        {"COM3", "KM40C", 20, 1003, "0000", {}, {}}, // its jumpers stay closed
        {"COM4", "KM40B", 10, 1004, "0000", {"--forget-writes"}, {}},
        {"COM5", "KM40A", 8, 1005, "0000", {"--hangup-after-frames", "3"}, {}},
        {"COM6", "KM40C", 20, 1006, "0000", {}, {}}, // held by another program
    };
    // In the order of the bench: sims[i] is the receiver of bench[i], which the operator's answers
    // below rely on.
    std::vector<std::unique_ptr<RunningSimulator>> sims;
    for (const BenchUnit &unit : bench) {
        sims.push_back(std::make_unique<RunningSimulator>(
            portsDir_, unit.port,
            QStringList{"--model", unit.model, "--adc", QString::number(unit.adc), "--settings", unit.settings}
                + unit.faults));
        QVERIFY(sims.back()->isReady());
        // The simulator's terminal is known only once it runs, so the USB description is written
        // after the start. For /dev/pts/5 the name is "5".
        if (!unit.serial.isEmpty())
            describeUsbTerminal(path("sys"), QFileInfo(sims.back()->slave()).fileName(), unit.serial);
    }
    // Holds the port until the end of the test, so COM6 is busy for the whole run.
    seriallink::SerialPort holder;
    QCOMPARE(holder.open("COM6"), seriallink::OpenRefusal::None);

    const QString plan = writeFile("plan.json", LinePlan);
    const QString junit = path("units.xml");
    const QString report = path("units.json");
    QStringList opened; // the units whose jumpers the operator opened
    const auto operatorAnswers = [&](const QString &prompt) {
        // A prompt to close the jumpers needs no change; runStation sends the Enter by itself.
        if (!prompt.contains("разомкните"))
            return; // they came closed
        for (std::size_t i = 0; i < sims.size(); ++i) {
            // The blank after the name keeps COM1 from matching a longer name such as COM10. COM3
            // is passed over but still gets its Enter, so km40ctl goes on to read jumpers that are
            // closed.
            if (prompt.contains(bench[qsizetype(i)].port + u' ') && bench[qsizetype(i)].port != "COM3") {
                QVERIFY(sims[i]->tell("open"));
                opened << bench[qsizetype(i)].port;
            }
        }
    };
    // The second unit by its serial number, wherever it is plugged in.
    const StationResult run =
        runStation(portsDir_, {"test", "--plan",   plan,   "-p",        "COM1",   "-p",         "usb:B0002", "-p",
                               "COM3", "-p",       "COM4", "-p",        "COM5",   "-p",         "COM6",      "--junit",
                               junit,  "--report", report, "--station", "line-1", "--operator", "Петров",    "-v"},
                   operatorAnswers);
    const QString err = run.err.join(u'\n');
    // The busy port alone would give 3, as a missing one does in the next test; units that failed
    // their tests make it 1.
    QVERIFY2(run.exitCode == 1, qPrintable(err));
    // The units run at the same time and their prompts come in no fixed order. COM4 is not in the
    // list because it fails at verify, before the jumpers, and COM6 because it is not tested at
    // all.
    opened.sort();
    QCOMPARE(opened, (QStringList{"COM1", "COM2", "COM5"}));

    // Each unit's verdict on stdout, in the order given.
    const QStringList verdicts = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    // Six units and the three lines of totals.
    QCOMPARE(verdicts.size(), 9);
    QCOMPARE(verdicts[0], "COM1 KM40A A0001: pass");
    QCOMPARE(verdicts[1], "COM2 KM40B B0002: pass");
    QCOMPARE(verdicts[2],
             "COM3 KM40C: fail at jumper-test open: J0 and J1 read closed, open expected (jumper byte "
             "00000011)");
    // The receiver still has its starting record 0000. Settings of the plan that agree with that
    // record, such as arming off, are not in the list of differences.
    QVERIFY2(verdicts[3].startsWith("COM4 KM40B: fail at verify: the receiver keeps other values than written in: "
                                    "relayMode, letter, silentAlarm, interval (record 0000, 0705 written)"),
             qPrintable(verdicts[3]));
    // The plan asks for 8 frames and the line goes after 3. The frame's number is left out of the
    // comparison.
    QVERIFY2(verdicts[4].startsWith("COM5 KM40A: fail at spectrum: line lost (frame "), qPrintable(verdicts[4]));
    QVERIFY2(verdicts[5].startsWith("COM6: error: COM6 (") && verdicts[5].contains("busy"), qPrintable(verdicts[5]));
    // A unit that could not be tested counts as failed here: COM3, COM4 and COM5 with COM6 make 4.
    QCOMPARE(verdicts.mid(6), (QStringList{"units: 6", "passed: 2", "failed: 4"}));
    QVERIFY(err.contains("km40ctl: 4 of 6 units failed"));

    // The JUnit file, as the line's system reads it.
    const QJsonObject xml = junitAsPythonReadsIt(junit);
    QCOMPARE(xml.value("suites").toArray().size(), 6);
    const QJsonObject passed = suiteNamed(xml, "A0001");
    QCOMPARE(outcomesOf(passed),
             (QStringList{"identify pass", "write pass", "verify pass", "adc pass", "jumper-test closed pass",
                          "jumper-test open pass", "self-test pass", "spectrum pass"}));
    const QJsonObject properties = passed.value("properties").toObject();
    QCOMPARE(properties.value("port").toString(), "COM1");
    QCOMPARE(properties.value("model").toString(), "KM40A");
    QCOMPARE(properties.value("typeCode").toString(), "8");
    QCOMPARE(properties.value("usb.serialNumber").toString(), "A0001");
    QCOMPARE(properties.value("usb.vendorId").toString(), "0483");
    QCOMPARE(properties.value("recordBefore").toString(), "2E00");
    // The unit started with 2E00; 0700 is the plan's common settings. A KM40B ends with 0705,
    // because byModel adds settings of its own that show in the low byte.
    QCOMPARE(properties.value("recordAfter").toString(), "0700");
    QCOMPARE(properties.value("station").toString(), "line-1");
    QCOMPARE(properties.value("operator").toString(), "Петров");
    QCOMPARE(properties.value("plan.name").toString(), "KM40 line test");
    const QJsonObject jumpers = suiteNamed(xml, "COM3");
    QCOMPARE(jumpers.value("failures").toInt(), 1);
    // Steps after the first failure are reported as skipped: the open-jumper test is the sixth of
    // eight, so two remain.
    QCOMPARE(jumpers.value("skipped").toInt(), 2);
    const QJsonObject openCase = jumpers.value("cases").toArray()[5].toObject();
    QCOMPARE(openCase.value("outcome").toString(), "failure");
    QCOMPARE(openCase.value("type").toString(), "jumper-test-failed");
    QCOMPARE(openCase.value("message").toString(), "J0 and J1 read closed, open expected (jumper byte 00000011)");
    // The third and fourth cases: the failed step and the first one skipped after it.
    QCOMPARE(outcomesOf(suiteNamed(xml, "COM4")).mid(2, 2), (QStringList{"verify failure", "adc skipped"}));
    const QJsonObject pulled = suiteNamed(xml, "COM5");
    QCOMPARE(pulled.value("cases").toArray()[7].toObject().value("type").toString(), "line-lost");
    const QJsonObject busy = suiteNamed(xml, "COM6");
    // JUnit keeps errors and failures apart. The busy port is an error, which is why the file
    // counts 3 failures where standard output says 4 failed.
    QCOMPARE(busy.value("errors").toInt(), 1);
    QCOMPARE(busy.value("cases").toArray()[0].toObject().value("type").toString(), "port-busy");
    QCOMPARE(xml.value("failures").toInt(), 3);

    // The JSON report against what each simulator was set to.
    const QJsonObject kept = readJson(report);
    QCOMPARE(kept.value("format").toString(), "km40ctl-test-report");
    QCOMPARE(kept.value("units").toArray().size(), 6);
    for (const BenchUnit &unit : bench) {
        // The same rule by which the report names its units: the serial number if there is one,
        // otherwise the port.
        const QString id = unit.serial.isEmpty() ? unit.port : unit.serial;
        const QJsonArray attempts = attemptsOf(kept, id);
        QCOMPARE(attempts.size(), 1);
        const QJsonObject attempt = attempts[0].toObject();
        QCOMPARE(attempt.value("attempt").toInt(), 1);
        QCOMPARE(attempt.value("port").toString(), unit.port);
        QCOMPARE(attempt.value("station").toString(), "line-1");
        QCOMPARE(attempt.value("operator").toString(), "Петров");
        // Compared as text, which puts times in order as long as both are written in one format,
        // largest part first.
        QVERIFY(attempt.value("start").toString() <= attempt.value("end").toString());
        // COM6 was not opened, so its attempt has an error code but no model or record to compare.
        if (unit.port == "COM6") {
            QCOMPARE(attempt.value("verdict").toString(), "error");
            QCOMPARE(attempt.value("errorCode").toString(), "port-busy");
            continue;
        }
        QCOMPARE(attempt.value("model").toString(), unit.model);
        QCOMPARE(attempt.value("typeCode").toInt(), unit.typeCode);
        QCOMPARE(attempt.value("recordBefore").toString(), unit.settings);
        // For a unit without USB identity the lookup gives an empty text, which equals its empty
        // serial number.
        QCOMPARE(attempt.value("usb").toObject().value("serialNumber").toString(), unit.serial);
        // COM4 stopped at verify, before the ADC was read, so its step has no value.
        if (unit.port != "COM4")
            QCOMPARE(stepNamed(attempt, "adc").value("value").toInt(), unit.adc);
        // Checked for COM4 too: a skipped step still states the limit it would have been held to.
        const QJsonObject adcLimit = stepNamed(attempt, "adc").value("limit").toObject();
        QCOMPARE(adcLimit.value("max").toInt(), 1010);
    }
    const QJsonObject km40b = attemptsOf(kept, "B0002")[0].toObject();
    QCOMPARE(km40b.value("recordAfter").toString(), "0705");
    QCOMPARE(stepNamed(km40b, "verify").value("value").toObject().value("record").toString(), "0705");
    const QJsonObject spectrum = stepNamed(km40b, "spectrum");
    QCOMPARE(spectrum.value("verdict").toString(), "pass");
    QCOMPARE(spectrum.value("value").toObject().value("frames").toInt(), 8);
    QVERIFY(spectrum.value("value").toObject().value("noiseFloor").toDouble() < -10);
    QCOMPARE(spectrum.value("limit").toObject().value("mask").toObject().value("level").toDouble(), 100.0);
    const QJsonObject forgetful = attemptsOf(kept, "COM4")[0].toObject();
    QCOMPARE(forgetful.value("failedStep").toString(), "verify");
    // The record after is the one read back, 0000; what should have been there, 0705, stands as
    // the limit of the verify step.
    QCOMPARE(forgetful.value("recordAfter").toString(), "0000");
    QCOMPARE(stepNamed(forgetful, "verify").value("limit").toObject().value("record").toString(), "0705");
    const QJsonObject stuck = stepNamed(attemptsOf(kept, "COM3")[0].toObject(), "jumper-test open");
    QCOMPARE(stuck.value("value").toObject().value("bits").toString(), "00000011");
    QCOMPARE(stepNamed(attemptsOf(kept, "COM5")[0].toObject(), "spectrum").value("errorCode").toString(), "line-lost");

    // Each unit's wire log holds its own bytes alone: its identify reply and
    // its ADC code, no other unit's.
    for (const BenchUnit &unit : bench) {
        if (unit.port == "COM6")
            continue;
        const bool readsItsAdc = unit.port != "COM4"; // it fails before
        // The blank or colon after the port's name keeps a longer name from matching. The dot in
        // the category's name is a regular expression's dot and matches any character, which does
        // no harm here.
        const QRegularExpression own(QStringLiteral("^km40ctl: %1[ :].*km40.wire:").arg(unit.port));
        QStringList wire;
        for (const QString &line : run.err) {
            if (own.match(line).hasMatch())
                wire << line;
        }
        const QString log = wire.join(u'\n');
        // The type code as two hexadecimal digits: a KM40B's 10 is searched for as "| M000A".
        QVERIFY2(log.contains(QStringLiteral("| M00%1").arg(unit.typeCode, 2, 16, QLatin1Char('0')).toUpper()),
                 qPrintable(unit.port));
        for (const BenchUnit &other : bench) {
            const QString adcReply = QStringLiteral("| M05%1").arg(other.adc, 4, 16, QLatin1Char('0')).toUpper();
            // Compares two truths, so one check covers both directions: the unit's own reply has
            // to be in its log, and another unit's must not be. For COM2 that is "| M0503EA", from
            // 1002. COM4 must not show even its own code.
            QVERIFY2(log.contains(adcReply) == (other.port == unit.port && readsItsAdc),
                     qPrintable(QStringLiteral("%1's log and %2").arg(unit.port, adcReply)));
        }
    }

    // A retest of the first unit is appended, not written over.
    const QString retest = writeFile("retest.json", R"({"steps": [{"step": "identify"}, {"step": "adc", "min": 1}]})");
    // Found by its serial number again, with a different plan and the report of the first run.
    const StationResult again =
        runStation(portsDir_, {"test", "--plan", retest, "-p", "usb:A0001", "--report", report});
    QVERIFY2(again.exitCode == 0, qPrintable(again.err.join(u'\n')));
    const QJsonArray retested = attemptsOf(readJson(report), "A0001");
    // The earlier attempt is still there with its own plan's name, and the new one is numbered 2.
    QCOMPARE(retested.size(), 2);
    QCOMPARE(retested[1]["attempt"].toInt(), 2);
    QCOMPARE(retested[1]["plan"]["file"].toString(), retest);
    QCOMPARE(retested[0]["plan"]["name"].toString(), "KM40 line test");
    QCOMPARE(attemptsOf(readJson(report), "COM4").size(), 1);

    const CtlResult yield = runCtl(portsDir_, {"test", "--summary", report});
    QCOMPARE(yield.exitCode, 0);
    // 2 of 6 units gives 0.333. The attempts are the six of the first run and the one retest,
    // while the units stay 6. A unit that failed a step is counted under that step, and the busy
    // one under its error code.
    QCOMPARE(QString::fromUtf8(yield.out),
             "units: 6\npassed: 2\nfailed: 4\nyield: 0.333\nattempts: 7\nfirstPass: 2\n"
             "failedBy: jumper-test open: 1\nfailedBy: verify: 1\n"
             "failedBy: spectrum: 1\nfailedBy: port-busy: 1\n");
    const CtlResult yieldJson = runCtl(portsDir_, {"test", "--summary", report, "--json"});
    const QJsonObject yieldObject = QJsonDocument::fromJson(yieldJson.out).object();
    QCOMPARE(yieldObject.value("failedBy").toObject().value("verify").toInt(), 1);
    QCOMPARE(yieldObject.value("units").toInt(), 6);
}

// With --all, ports that are busy or silent are left out with a message and do not count as failed
// units, so the run still exits 0. A port named with -p is different: if it is missing, the run
// fails.
void Km40ctlStationTest::allTakesTheFreePortsWhereAReceiverAnswers()
{
    RunningSimulator first(portsDir_, "COM1", {"--model", "KM40A"});
    RunningSimulator second(portsDir_, "COM2", {"--model", "KM40C"});
    RunningSimulator held(portsDir_, "COM4", {"--model", "KM40B"});
    RunningSimulator mute(portsDir_, "COM3", {"--silent"}); // a free port where nothing answers
    QVERIFY(first.isReady() && second.isReady() && held.isReady() && mute.isReady());
    seriallink::SerialPort holder;
    QCOMPARE(holder.open("COM4"), seriallink::OpenRefusal::None);

    const QString plan = writeFile("plan.json", R"({"steps": [{"step": "identify"}, {"step": "self-test"}]})");
    const StationResult run = runStation(portsDir_, {"test", "--plan", plan, "--all", "--json"});
    const QString err = run.err.join(u'\n');
    QVERIFY2(run.exitCode == 0, qPrintable(err));
    const QJsonObject result = QJsonDocument::fromJson(run.out).object();
    QStringList tested;
    for (const QJsonValue &unit : result.value("units").toArray())
        tested << unit["port"].toString() + u' ' + unit["verdict"].toString();
    QCOMPARE(tested, (QStringList{"COM1 pass", "COM2 pass"}));
    QCOMPARE(result.value("passed").toInt(), 2);
    // The holder named in the message is this test program, since it opened COM4 itself.
    QVERIFY2(err.contains(QRegularExpression("km40ctl: COM4 \\(.*com4\\): busy \\(tst_km40ctl_station PID \\d+\\): not "
                                             "tested")),
             qPrintable(err));
    QVERIFY2(err.contains("km40ctl: COM3: no receiver answers identify: not tested"), qPrintable(err));

    // A serial number no port has: that unit's port is missing, exit 3
    // when no other unit failed; one device by two names is refused.
    const StationResult missing = runStation(portsDir_, {"test", "--plan", plan, "-p", "usb:NOPE", "-p", "COM1"});
    QCOMPARE(missing.exitCode, 3);
    // The name that leads to no port is reported after COM1, although it was given first.
    QCOMPARE(QString::fromUtf8(missing.out),
             "COM1 KM40A: pass\nusb:NOPE: error: usb:NOPE: no port leads to a USB device with the serial number "
             "NOPE\nunits: 2\npassed: 1\nfailed: 1\n");
    // The second name is the path of the link that COM2 stands for, so both lead to one terminal.
    const CtlResult twice = runCtl(portsDir_, {"test", "--plan", plan, "-p", "COM2", "-p", portsDir_ + "/com2"});
    QCOMPARE(twice.exitCode, 2);
    QVERIFY2(twice.err.contains("COM2 and " + portsDir_.toUtf8() + "/com2 are the same device"), twice.err.constData());

    // No free port at all: no unit, exit 3.
    QTemporaryDir empty;
    // Replaces the folder that init set; cleanup removes the variable and the next init sets it
    // anew.
    qputenv("KM40_PORTS_DIR", QFile::encodeName(empty.path()));
    QProcess ctl;
    startCtl(ctl, empty.path(), {"test", "--plan", plan, "--all"});
    const CtlResult nothing = finishCtl(ctl);
    QCOMPARE(nothing.exitCode, 3);
    QVERIFY(nothing.err.contains("no free port"));
}

void Km40ctlStationTest::planMistakeTestsNothing()
{
    // A receiver is ready to be tested, so the run stops because of the plan and not for want of a
    // unit.
    RunningSimulator sim(portsDir_, "COM1", {"--model", "KM40A"});
    QVERIFY(sim.isReady());
    const QString plan =
        writeFile("plan.json", "{\"steps\": [\n  {\"step\": \"identify\"},\n  {\"step\": \"adc\"}\n]}");
    const QString report = path("units.json");
    const CtlResult result = runCtl(portsDir_, {"test", "--plan", plan, "--report", report, "--json"});
    QCOMPARE(result.exitCode, 2);
    const QString expected = plan
        + ":3:3: step 2 (adc): an adc step needs \"min\" or \"max\" (or both): the ADC "
          "code's limits";
    QCOMPARE(QString::fromUtf8(result.err), "km40ctl: " + expected + u'\n');
    const QJsonObject failure = QJsonDocument::fromJson(result.out).object();
    // With --json the mistake is also told on standard output, without the "km40ctl: " that the
    // message on standard error begins with.
    QCOMPARE(failure.value("errorCode").toString(), "plan");
    QCOMPARE(failure.value("error").toString(), expected);
    QVERIFY(!QFileInfo::exists(report));

    // A report that is no report is never replaced: nothing is tested.
    const QString other = writeFile("other.json", "{\"tests\": []}");
    // This plan is valid, so the refusal comes from the report's contents alone.
    const CtlResult refused = runCtl(portsDir_, {"test", "--plan", writeFile("ok.json", LinePlan), "--report", other});
    QCOMPARE(refused.exitCode, 4);
    QVERIFY2(refused.err.contains("not a km40ctl test report"), refused.err.constData());
    QCOMPARE(readJson(other), QJsonObject({{"tests", QJsonArray()}}));
}

// With stopAtFirstFailure off, each step runs and gets its own verdict, even a verify whose write
// was refused.
void Km40ctlStationTest::planThatGoesOnAfterAFailure()
{
    RunningSimulator sim(portsDir_, "COM1", {"--model", "KM40B"});
    QVERIFY(sim.isReady());
    // A KM40B write needs arming and tarvel: this one is refused, and what
    // it would have written cannot be read back.
    const QString plan = writeFile("plan.json", R"({"stopAtFirstFailure": false, "steps": [
        {"step": "identify"}, {"step": "write", "settings": {"letter": 2}}, {"step": "verify"},
        {"step": "adc", "max": 999}, {"step": "self-test"}]})");
    const QString report = path("units.json");
    const CtlResult run = runCtl(portsDir_, {"test", "--plan", plan, "--report", report});
    QCOMPARE(run.exitCode, 1);
    const QJsonObject attempt = attemptsOf(readJson(report), "COM1")[0].toObject();
    // The first step that failed, although verify and adc failed after it.
    QCOMPARE(attempt.value("failedStep").toString(), "write");
    QStringList verdicts;
    // A step that passed has no error code, so its entry ends in a blank, as in "identify pass ".
    for (const QJsonValue &step : attempt.value("steps").toArray())
        verdicts << step["name"].toString() + u' ' + step["verdict"].toString() + u' ' + step["errorCode"].toString();
    QCOMPARE(verdicts,
             (QStringList{"identify pass ", "write fail not-for-model", "verify fail not-written",
                          "adc fail out-of-limits", "self-test pass "}));
    // The simulator was started without --adc and answers 1000, one above the limit.
    QCOMPARE(stepNamed(attempt, "adc").value("message").toString(), "ADC code 1000, outside max 999");

    // Too few descriptors for the units: nothing starts.
    QProcess ctl;
    QStringList six{"test", "--plan", plan};
    for (int n = 1; n <= 6; ++n)
        six << "-p" << QStringLiteral("COM%1").arg(n);
    // prlimit starts km40ctl with at most 40 descriptors. Five of the six ports do not exist, yet
    // the message is about descriptors: that check comes before any unit is tried.
    startCtl(ctl, portsDir_, six, {"prlimit", "--nofile=40", "--"});
    const CtlResult starved = finishCtl(ctl);
    QCOMPARE(starved.exitCode, 4);
    QVERIFY2(starved.err.contains("too few file descriptors for 6 units"), starved.err.constData());
}

void Km40ctlStationTest::reportThatCannotBeWrittenFailsTheRun()
{
    RunningSimulator sim(portsDir_, "COM1", {"--model", "KM40A"});
    QVERIFY(sim.isReady());
    const QString plan = writeFile("plan.json", R"({"steps": [{"step": "identify"}]})");
    // A bad path fails at once, before any unit is touched.
    const CtlResult early = runCtl(portsDir_, {"test", "--plan", plan, "--junit", "/nonexistent-km40/units.xml"});
    QCOMPARE(early.exitCode, 4);
    QCOMPARE(QString::fromUtf8(early.err), "km40ctl: /nonexistent-km40/units.xml: No such file or directory\n");

    const QString full = path("full");
    QVERIFY(QDir().mkpath(full));
    // Mounts over the folder just made, so that files written there run out of space without
    // touching the rest of the bench.
    SmallDisk disk(full);
    if (!disk.mounted())
        QSKIP("a small disk needs root to mount");
    QVERIFY(disk.fillUp());
    const QString junit = path("units.xml");
    // One report goes to the full disk and the other beside it, to show that the failure of one
    // does not cost the other.
    const CtlResult run =
        runCtl(portsDir_, {"test", "--plan", plan, "--report", full + "/units.json", "--junit", junit});
    // The unit passed, and its verdict is still printed; the status tells of the report that was
    // lost.
    QCOMPARE(run.exitCode, 4);
    QVERIFY2(run.err.contains(full.toUtf8() + "/units.json: No space left on device"), run.err.constData());
    QCOMPARE(QString::fromUtf8(run.out), "COM1 KM40A: pass\nunits: 1\npassed: 1\nfailed: 0\n");
    // The other report is whole all the same; the full disk holds no part of one.
    QVERIFY(junitAsPythonReadsIt(junit).value("suites").toArray().size() == 1);
    // Hidden files are listed too, so a temporary file left behind by the failed write would show
    // next to the filler.
    QCOMPARE(QDir(full).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"});
}

void Km40ctlStationTest::signalEndsEveryUnitAndKeepsTheReport()
{
    RunningSimulator first(portsDir_, "COM1", {"--model", "KM40A"});
    RunningSimulator second(portsDir_, "COM2", {"--model", "KM40B"});
    QVERIFY(first.isReady() && second.isReady());
    // 500 frames keep both units busy long enough for the signal to arrive in the middle of the
    // spectrum.
    const QString plan =
        writeFile("long.json", R"({"steps": [{"step": "identify"}, {"step": "spectrum", "frames": 500}]})");
    const QString report = path("units.json");
    QElapsedTimer clock;
    bool signalled = false;
    const StationResult run =
        runStation(portsDir_, {"test", "--plan", plan, "-p", "COM1", "-p", "COM2", "--report", report}, {},
                   [&](QProcess &ctl, const QString &line) {
                       // Waits for the spectrum, because the report is to show an identify that
                       // passed before the interruption. The flag keeps later lines from sending
                       // the signal again and restarting the clock.
                       if (!signalled && line.contains("COM2 KM40B: spectrum")) {
                           signalled = true;
                           clock.start();
                           ::kill(pid_t(ctl.processId()), SIGTERM);
                       }
                   });
    QVERIFY(signalled);
    // 128 and the 15 of SIGTERM. km40ctl has to exit with this status by itself: had the signal
    // killed it, runStation would give -1.
    QCOMPARE(run.exitCode, 143);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    const QJsonObject kept = readJson(report);
    for (const QString unit : {"COM1", "COM2"}) {
        const QJsonObject attempt = attemptsOf(kept, unit)[0].toObject();
        QCOMPARE(attempt.value("verdict").toString(), "interrupted");
        QCOMPARE(stepNamed(attempt, "identify").value("verdict").toString(), "pass");
    }
    // Every unit's port was let go: no lock is left.
    QCOMPARE(QDir(lockDirOf(portsDir_)).entryList(QDir::Files), QStringList{});
}

// A unit's test runs in a km40ctl process of its own, a child of the station's. Stopping that
// child makes it go silent without ending, so the station has to notice by time and end it, while
// the other unit finishes.
void Km40ctlStationTest::unitThatHangsIsEndedAndTheOthersGoOn()
{
    RunningSimulator first(portsDir_, "COM1", {"--model", "KM40A"});
    RunningSimulator second(portsDir_, "COM2", {"--model", "KM40B"});
    QVERIFY(first.isReady() && second.isReady());
    // Long enough for the station to give up on the hung unit (15 s of
    // silence with these frames' time-out) while the other still streams.
    const QString plan = writeFile("long.json", R"({"steps": [{"step": "identify"},
        {"step": "spectrum", "frames": 200, "timeoutMs": 2000}]})");
    const QString report = path("units.json");
    // The stopped process's id; 0 until it is found, which also tells the callback whether its
    // work is still to be done.
    qint64 hung = 0;
    const StationResult run = runStation(
        portsDir_, {"test", "--plan", plan, "-p", "COM1", "-p", "COM2", "--report", report}, {},
        [&](QProcess &ctl, const QString &line) {
            // Acts when COM1 has begun its spectrum, so its model is already known to the station
            // when the silence starts.
            if (hung != 0 || !line.startsWith("COM1 KM40A: spectrum"))
                return;
            // The unit's own km40ctl stops as if its driver hung in a read.
            for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
                QFile stat("/proc/" + entry + "/stat");
                QFile cmdline("/proc/" + entry + "/cmdline");
                // Folders that belong to no process have no such files, and a process may end
                // between the listing and the opening; both are passed over.
                if (!stat.open(QIODevice::ReadOnly) || !cmdline.open(QIODevice::ReadOnly))
                    continue;
                // The line begins "pid (name) state parent", so index 3 is the parent's id as long
                // as the name has no blank in it.
                const QList<QByteArray> fields = stat.readAll().split(' ');
                const QList<QByteArray> arguments = cmdline.readAll().split('\0');
                // The station has a child for each unit; COM1 as a whole argument, between two
                // zero bytes, picks the right one. SIGSTOP cannot be caught, so the child freezes
                // with its port open.
                if (fields.size() > 3 && fields[3].toLongLong() == ctl.processId() && arguments.contains("COM1")) {
                    hung = entry.toLongLong();
                    ::kill(pid_t(hung), SIGSTOP);
                }
            }
        });
    // Without a stopped child the checks below would say nothing about a hang.
    QVERIFY(hung != 0);
    QCOMPARE(run.exitCode, 1);
    const QString err = run.err.join(u'\n');
    QVERIFY2(err.contains("km40ctl: COM1 KM40A: the unit's test said nothing for 15 s: ended"), qPrintable(err));
    const QJsonObject kept = readJson(report);
    const QJsonObject ended = attemptsOf(kept, "COM1")[0].toObject();
    QCOMPARE(ended.value("verdict").toString(), "error");
    // The child ended without giving a result. What it had told before is kept: the model is in
    // the report.
    QCOMPARE(ended.value("errorCode").toString(), "no-result");
    QCOMPARE(ended.value("model").toString(), "KM40A");
    QCOMPARE(attemptsOf(kept, "COM2")[0].toObject().value("verdict").toString(), "pass");
}

QTEST_GUILESS_MAIN(Km40ctlStationTest)
#include "tst_km40ctl_station.moc"
