// The user guide's production-line script, taken from the guide as it stands,
// run end to end by sh against km40sim for each model: the technician's
// step between the jumper tests played by opening the simulator's jumpers
// at the script's prompt.
#include "tests/km40ctl/SimAndCtl.h"
#include "tests/support/FileContents.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTest>

// Takes the shell script out of the guide once, in initTestCase, and runs that same text against a
// fresh simulator for each data row. startScript launches sh in a temporary directory,
// waitForPrompt gathers its stderr up to the jumper prompt, and a newline on stdin lets the script
// go on. One test follows it to the end and checks the files it leaves; the other checks that it
// stops at the step that fails. The tests share no state but script_.
class Km40ctlLineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void scriptSetsAndTestsEveryModel_data();
    void scriptSetsAndTestsEveryModel();
    void scriptStops_data();
    void scriptStops();

private:
    QString script_;
};

namespace {

// Has to match the guide's prompt byte for byte: waitForPrompt compares it with the end of stderr,
// and the passing run with the whole of stderr.
constexpr char Prompt[] = "Open the jumpers J0 and J1 of COM1, then press Enter: ";

// The script of the guide's section "Сценарий для производственной линии".
QString productionLineScript()
{
    const QString guide = QString::fromUtf8(contentsOf(QStringLiteral(KM40CTL_GUIDE_PATH)));
    const qsizetype section = guide.indexOf(QStringLiteral("## Сценарий для производственной линии"));
    const qsizetype start = guide.indexOf(QLatin1String("```sh\n"), section);
    const qsizetype end = guide.indexOf(QLatin1String("\n```\n"), start);
    // One check serves all three searches: a missing heading or fence gives an empty script, which
    // initTestCase rejects before any row runs.
    if (section < 0 || start < 0 || end < 0)
        return {};
    // The opening fence is 6 characters long and end is the newline before the closing fence, so
    // the last line's newline is put back. With start 100 and end 150, the 44 characters from 106
    // on are taken.
    return guide.mid(start + 6, end - start - 6) + u'\n';
}

// Runs `script` on COM1 of `sim` in `workDir`, with km40ctl on the PATH.
bool startScript(QProcess &shell, const QString &script, const RunningSimulator &sim, const QString &workDir)
{
    const QString scriptFile = workDir + QStringLiteral("/line.sh");
    QFile file(scriptFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) != script.toUtf8().size())
        return false;
    // sh opens the file by its name, so the buffered text has to reach the disk first.
    file.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KM40_PORTS_DIR", sim.portsDir());
    environment.insert("KM40_LOCK_DIR", lockDirOf(sim.portsDir()));
    environment.insert("PATH", QFileInfo(KM40CTL_PATH).path() + ":" + environment.value("PATH"));
    // Logging rules inherited from the caller could put extra Qt messages into the stderr that the
    // tests compare.
    environment.remove("QT_LOGGING_RULES");
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(workDir);
    shell.start("sh", {scriptFile, "COM1"});
    return shell.waitForStarted();
}

// Waits until the shell's stderr ends with `text` (or the shell ended).
bool waitForPrompt(QProcess &shell, QByteArray &err, const QByteArray &text)
{
    shell.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    // err keeps growing across reads, so a prompt that arrives in pieces still matches. A shell
    // that ends early breaks the loop, which spares the rows without a prompt the full 20 seconds.
    while (!err.endsWith(text) && clock.elapsed() < 20000 && shell.state() == QProcess::Running) {
        shell.waitForReadyRead(50);
        err += shell.readAllStandardError();
    }
    return err.endsWith(text);
}

// The frame numbers of a capture's CSV, and whether each frame has 510 rows.
QList<int> framesIn(const QByteArray &csv, bool &whole)
{
    QList<QByteArray> lines = csv.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QMap<int, int> rows;
    for (qsizetype i = 1; i < lines.size(); ++i)
        ++rows[lines[i].split(',').first().toInt()];
    // An empty file fails here, but a header without rows passes with no frames, so the caller has
    // to check the count too.
    whole = !lines.isEmpty() && lines.first().startsWith("frame,index,kHz,byte,value,");
    for (const int count : rows)
        whole = whole && count == 510;
    // QMap keeps its keys ascending: the last one is the greatest frame number, whatever the order
    // of the rows.
    return rows.keys();
}

} // namespace

void Km40ctlLineTest::initTestCase()
{
    script_ = productionLineScript();
    QVERIFY2(script_.startsWith("#!/bin/sh\n"), qPrintable(script_));
}

void Km40ctlLineTest::scriptSetsAndTestsEveryModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QJsonObject>("settings");

    const QJsonObject common{{"letter", 2}, {"relayMode", "trigger"}};
    QJsonObject km40a = common;
    km40a.insert("tarvel", false);
    km40a.insert("arming", false);
    QJsonObject km40b = common;
    km40b.insert("silentAlarm", true);
    km40b.insert("interval", 30);
    km40b.insert("indication", "zones");
    QTest::newRow("KM40A") << "KM40A" << km40a;
    QTest::newRow("KM40B") << "KM40B" << km40b;
    QTest::newRow("KM40C") << "KM40C" << km40a;
}

void Km40ctlLineTest::scriptSetsAndTestsEveryModel()
{
    QFETCH(QString, model);
    QFETCH(QJsonObject, settings);

    // Not set as the script sets it: settings 2E0F, all the other way.
    RunningSimulator sim({"--model", model, "--settings", "2E0F"});
    QVERIFY(sim.isReady());
    QTemporaryDir work;
    QProcess shell;
    QVERIFY(startScript(shell, script_, sim, work.path()));
    QByteArray err;
    // The closed-jumper test runs before the prompt, so opening the jumpers any earlier would make
    // the script stop there.
    QVERIFY2(waitForPrompt(shell, err, Prompt), err.constData());
    // The technician opens the jumpers, then presses Enter.
    QVERIFY(sim.tell("open"));
    shell.write("\n");
    QVERIFY(shell.waitForFinished(30000));
    err += shell.readAllStandardError();
    QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
    QVERIFY2(shell.exitCode() == 0, err.constData());
    QCOMPARE(err, QByteArray(Prompt));

    const QJsonObject read = QJsonDocument::fromJson(contentsOf(work.filePath("settings-COM1.json"))).object();
    QCOMPARE(read.value("model").toString(), model);
    // Whole objects are compared, so a setting too many fails as surely as a missing or wrong one.
    QCOMPARE(read.value("settings").toObject(), settings);
    bool whole = false;
    const QList<int> frames = framesIn(contentsOf(work.filePath("spectrum-COM1.csv")), whole);
    QCOMPARE(frames.size(), 20);
    // With 20 distinct numbers counted from 1, a skipped frame would push the last one past 20.
    QCOMPARE(frames.last(), 20);
    QVERIFY(whole);
}

void Km40ctlLineTest::scriptStops_data()
{
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<bool>("prompted");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");

    // prompted tells whether the script gets as far as the jumper prompt; err is only the
    // beginning of what it must say.
    QTest::newRow("an unknown model") << QStringList{"--model", "21"} << false << 1
                                      << "km40ctl: COM1: unknown model: the receiver reports type code 21";
    QTest::newRow("a silent receiver") << QStringList{"--silent"} << false << 1
                                       << "km40ctl: COM1: no reply to the identify command (00h)";
    QTest::newRow("jumpers open on arrival") << QStringList{"--jumper-test", "0x01"} << false << 1
                                             << "km40ctl: COM1: the closed-jumper test failed: J1 reads open";
    QTest::newRow("jumpers left closed") << QStringList{} << true << 1
                                         << "km40ctl: COM1: the open-jumper test failed: J0 and J1 read closed";
}

void Km40ctlLineTest::scriptStops()
{
    QFETCH(QStringList, simulator);
    QFETCH(bool, prompted);
    QFETCH(int, exitCode);
    QFETCH(QString, err);

    RunningSimulator sim(simulator);
    QVERIFY(sim.isReady());
    QTemporaryDir work;
    QProcess shell;
    QVERIFY(startScript(shell, script_, sim, work.path()));
    QByteArray said;
    QCOMPARE(waitForPrompt(shell, said, Prompt), prompted);
    if (prompted)
        shell.write("\n"); // the jumpers left as they came
    // waitForFinished returns false for a process that has already ended, so the state is asked
    // first.
    QVERIFY(shell.state() == QProcess::NotRunning || shell.waitForFinished(30000));
    said += shell.readAllStandardError();
    QCOMPARE(shell.exitCode(), exitCode);
    // stdin is a pipe and echoes nothing, so the error follows the prompt directly on the same
    // line.
    if (prompted)
        said.remove(0, int(qstrlen(Prompt)));
    QVERIFY2(QString::fromUtf8(said).startsWith(err), said.constData());
    // It stopped where it failed: no capture was made.
    QVERIFY(!QFileInfo::exists(work.filePath("spectrum-COM1.csv")));
}

// The Q_OBJECT class is defined in this .cpp, so moc's output is included below it.
QTEST_GUILESS_MAIN(Km40ctlLineTest)
#include "tst_km40ctl_line.moc"
