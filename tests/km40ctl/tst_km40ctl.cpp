// km40ctl end to end: each command against km40sim, its output, its exit
// status, and the port refusals; the raw recording and its replay.
#include "tests/km40ctl/SimAndCtl.h"
#include "tests/km40ctl/SyncMarker.h"
#include "tests/support/FileContents.h"

#include "seriallink/SerialPort.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

// Nearly every test starts a simulator in a temporary port directory of its own, runs km40ctl
// there and compares exit status, stdout and stderr. The tests of a held port open it in this very
// process, for which they set KM40_PORTS_DIR and KM40_LOCK_DIR with qputenv. Those values outlast
// the test; runCtl is not misled by them, since it sets both variables anew for each child.
class Km40ctlTest : public QObject {
    Q_OBJECT

private slots:
    void commandGivesItsOutputAndExitStatus_data();
    void commandGivesItsOutputAndExitStatus();
    void readAsJsonHasTheModelsFields_data();
    void readAsJsonHasTheModelsFields();
    void failureAsJsonIsOneObject_data();
    void failureAsJsonIsOneObject();
    void busyPortIsRefused();
    void portsListsFreeAndBusyPorts();
    void portByDevicePath_data();
    void portByDevicePath();
    void refusedPortHintsOnce();
    void helpGivesExitCodesAndOneNamePerField();
    void tooFewDescriptorsFailBeforeThePort();
    void captureWritesTheBytesAsReceived();
    void replayedRecordingGivesTheSameFrames();

private:
    // Records `frames` frames off the simulated receiver into `file`.
    static void record(const RunningSimulator &sim, int frames, const QString &file);
};

namespace {

// The whole frames of a recording, each from its status bytes to the next
// frame's: the parts between its first and its last sync marker.
QList<QByteArray> wholeFrames(const QByteArray &recording)
{
    // The marker is the fixed point of a frame: three status bytes stand before it and the samples
    // follow it.
    const QByteArray marker = syncMarker();
    QList<qsizetype> starts;
    // The search begins at offset 3 because a marker nearer to the beginning lacks some of its
    // status bytes. Markers at 10 and 1000, say, give the starts 7 and 997.
    for (qsizetype at = recording.indexOf(marker, 3); at >= 0; at = recording.indexOf(marker, at + 1))
        starts << at - 3;
    QList<QByteArray> frames;
    // The last start only closes the frame before it, as nothing shows whether its own frame is
    // complete. The starts 7 and 997 thus give one frame of 990 bytes, and a recording with fewer
    // than two usable markers gives an empty list.
    for (qsizetype i = 0; i + 1 < starts.size(); ++i)
        frames << recording.mid(starts[i], starts[i + 1] - starts[i]);
    return frames;
}

} // namespace

// Each row holds the simulator's arguments, km40ctl's arguments and what must come of them. `out`
// has to match to the byte, while `err` is only the beginning of stderr, so a row may stop in the
// middle of a message. An empty `err` leaves stderr unchecked, except with exit status 3. The
// statuses in the rows: 0 done, 1 trouble with the receiver, 2 a wrong command line, 3 the port, 4
// the output file.
void Km40ctlTest::commandGivesItsOutputAndExitStatus_data()
{
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // The record 2E0F is what the read row below sees decoded: relay mode three-seconds, letter 4,
    // silent alarm on, interval 20, indication by partitions.
    const QStringList km40b{"--model", "KM40B", "--settings", "2E0F"};
    const QStringList km40bWrite{"write", "--arming", "off", "--tarvel", "off"};
    QTest::newRow("identify") << QStringList{"--model", "KM40C"} << QStringList{"identify"} << 0
                              << "port: COM1\nmodel: KM40C\ntypeCode: 20\n"
                              << "";
    // identify still prints the type code it got, though the run ends with status 1. With read, in
    // the next row, the same trouble leaves stdout empty.
    QTest::newRow("identify, unknown model")
        << QStringList{"--model", "5"} << QStringList{"identify"} << 1 << "port: COM1\nmodel: unknown\ntypeCode: 5\n"
        << "km40ctl: COM1: unknown model: the receiver reports type code 5; known are 8 (KM40A), 10 (KM40B) and 20 "
           "(KM40C)\n";
    // The type code is given in hexadecimal and reported in decimal: 0x15 is 21. The expected text
    // stops at the semicolon, before the list of known models.
    QTest::newRow("read, unknown model") << QStringList{"--model", "0x15"} << QStringList{"read"} << 1 << ""
                                         << "km40ctl: COM1: unknown model: the receiver reports type code 21;";
    QTest::newRow("identify, silent receiver")
        << QStringList{"--silent"} << QStringList{"identify"} << 1 << ""
        << "km40ctl: COM1: no reply to the identify command (00h): the receiver is silent\n";
    // With -q the result goes unprinted, and the exit status alone tells the outcome.
    QTest::newRow("identify, quiet") << km40b << QStringList{"identify", "-q"} << 0 << ""
                                     << "";
    QTest::newRow("read") << km40b << QStringList{"read", "-p", "COM1"} << 0
                          << "port: COM1\nmodel: KM40B\ntypeCode: 10\nrecord: 2E0F\nrelayMode: three-seconds\n"
                             "letter: 4\nsilentAlarm: on\ninterval: 20\nindication: partitions\n"
                          << "";
    // The same first byte 2E as in the row above gives the same relay mode and letter, but a KM40A
    // reads the rest of the record as tarvel and arming.
    QTest::newRow("read, KM40A") << QStringList{"--model", "KM40A", "--settings", "2E00"} << QStringList{"read"} << 0
                                 << "port: COM1\nmodel: KM40A\ntypeCode: 8\nrecord: 2E00\nrelayMode: three-seconds\n"
                                    "letter: 4\ntarvel: off\narming: on\n"
                                 << "";
    QTest::newRow("read, refused acknowledgement")
        << QStringList{"--nak"} << QStringList{"read"} << 1 << ""
        << "km40ctl: COM1: the receiver refused the identify command (00h): it answered 'N'\n";
    QTest::newRow("analyzer") << km40b << QStringList{"analyzer"} << 0
                              << "port: COM1\nstatus: Режим анализатора включен\nstatusCode: analyzer-mode\n"
                              << "";
    QTest::newRow("self-test") << km40b << QStringList{"self-test"} << 0
                               << "port: COM1\nselfTest: pass\nstatus: Тест аппаратуры\nstatusCode: hardware-test\n"
                               << "";
    // Silence is no test result, so no selfTest line appears. An 'N', in the next row, is an
    // answer, and there stdout says "selfTest: fail" beside the message on stderr.
    QTest::newRow("self-test, silent receiver")
        << QStringList{"--silent"} << QStringList{"self-test"} << 1 << ""
        << "km40ctl: COM1: no reply to the hardware test command (09h): the receiver is silent\n";
    QTest::newRow("self-test, answered 'N'")
        << QStringList{"--nak"} << QStringList{"self-test"} << 1 << "port: COM1\nselfTest: fail\n"
        << "km40ctl: COM1: the receiver refused the hardware test command (09h): it answered 'N'\n";
    // Bit 0 of the jumper byte is J0 and bit 1 is J1, set when the jumper is closed. The simulator
    // answers 00000011 unless told otherwise, which is both closed.
    QTest::newRow("jumper-test --closed, jumpers closed")
        << km40b << QStringList{"jumper-test", "--closed"} << 0
        << "port: COM1\nclosedJumpersTest: pass\nclosedJumpersBits: 00000011\n"
        << "";
    QTest::newRow("jumper-test --open, jumpers closed")
        << km40b << QStringList{"jumper-test", "--open"} << 1
        << "port: COM1\nopenJumpersTest: fail\nopenJumpersBits: 00000011\nopenJumpersDiffering: J0 J1\n"
        << "km40ctl: COM1: the open-jumper test failed: J0 and J1 read closed, open expected (jumper byte "
           "00000011)\n";
    // 0x06 is 00000110: bit 0 is clear, so J0 is open as wanted, and bit 1 is set, so J1 differs.
    // Bit 2 is set too but belongs to neither jumper and must not be reported. The message has one
    // jumper and so says "reads", not "read".
    QTest::newRow("jumper-test --open, J1 closed")
        << QStringList{"--jumper-test", "0x06"} << QStringList{"jumper-test", "--open"} << 1
        << "port: COM1\nopenJumpersTest: fail\nopenJumpersBits: 00000110\nopenJumpersDiffering: J1\n"
        << "km40ctl: COM1: the open-jumper test failed: J1 reads closed, open expected (jumper byte 00000110)\n";
    // 0x04 has bits 0 and 1 clear, so the test passes although the byte is not zero: only the two
    // jumper bits count.
    QTest::newRow("jumper-test --open, jumpers open")
        << QStringList{"--jumper-test", "0x04"} << QStringList{"jumper-test", "--open"} << 0
        << "port: COM1\nopenJumpersTest: pass\nopenJumpersBits: 00000100\n"
        << "";
    // Without --closed or --open both tests run, and the second runs even though the first failed.
    // The byte 00000001 fails each in its own way: J1 is open where closed is expected, J0 closed
    // where open is expected. Each failure has its own line on stderr.
    QTest::newRow("jumper-test, both tests")
        << QStringList{"--jumper-test", "0x01"} << QStringList{"jumper-test"} << 1
        << "port: COM1\nclosedJumpersTest: fail\nclosedJumpersBits: 00000001\nclosedJumpersDiffering: J1\n"
           "openJumpersTest: fail\nopenJumpersBits: 00000001\nopenJumpersDiffering: J0\n"
        << "km40ctl: COM1: the closed-jumper test failed: J1 reads open, closed expected (jumper byte 00000001)\n"
           "km40ctl: COM1: the open-jumper test failed: J0 reads closed, open expected (jumper byte 00000001)\n";
    QTest::newRow("write, letter out of range") << km40b << km40bWrite + QStringList{"--letter", "5"} << 2 << ""
                                                << "km40ctl: --letter takes 1, 2, 3 or 4\n";
    QTest::newRow("write, letter not a number") << km40b << km40bWrite + QStringList{"--letter", "x"} << 2 << ""
                                                << "km40ctl: --letter takes 1, 2, 3 or 4\n";
    // --relay is accepted as another spelling, but the message names the option --relay-mode. The
    // expected text breaks off within the list of the console's texts.
    QTest::newRow("write, unknown relay mode")
        << km40b << QStringList{"write", "--relay", "Всегда"} << 2 << ""
        << "km40ctl: --relay-mode takes one of: until-reset, two-minutes, three-seconds, trigger (or the console's "
           "texts: До сброса, ";
    QTest::newRow("write, interval not in minutes") << km40b << QStringList{"write", "--interval", "45"} << 2 << ""
                                                    << "km40ctl: --interval takes minutes: 60, 40, 30, 20\n";
    QTest::newRow("no command") << km40b << QStringList{} << 2 << ""
                                << "km40ctl: one command expected: ports, identify, read, write, analyzer, capture, "
                                   "adc, jumper-test, self-test, test\n";
    QTest::newRow("unknown option") << km40b << QStringList{"read", "--bogus"} << 2 << ""
                                    << "km40ctl: Unknown option 'bogus'.\n";
    QTest::newRow("unknown command, a letter left out")
        << km40b << QStringList{"identfy"} << 2 << ""
        << "km40ctl: unknown command 'identfy': did you mean 'identify'?\n";
    QTest::newRow("unknown command, letters swapped")
        << km40b << QStringList{"slef-test", "-p", "COM1"} << 2 << ""
        << "km40ctl: unknown command 'slef-test': did you mean 'self-test'?\n";
    // 'jumper' is five characters short of 'jumper-test', so a count of typing slips would hardly
    // match it; the beginning of a command's name has to be enough for the suggestion.
    QTest::newRow("unknown command, its beginning")
        << km40b << QStringList{"jumper", "--closed"} << 2 << ""
        << "km40ctl: unknown command 'jumper': did you mean 'jumper-test'?\n";
    // With no command near enough, the message lists them all instead of suggesting a poor match.
    QTest::newRow("unknown command, near none")
        << km40b << QStringList{"frobnicate"} << 2 << ""
        << "km40ctl: unknown command 'frobnicate'; the commands: ports, identify, read, write, analyzer, capture, "
           "adc, jumper-test, self-test, test\n";
    // An option that the command has no use for is an error, not something to ignore, so a
    // mistaken call ends with status 2 here and in the similar rows below.
    QTest::newRow("ports, a port") << km40b << QStringList{"ports", "-p", "COM1"} << 2 << ""
                                   << "km40ctl: --port does not apply to ports\n";
    QTest::newRow("read, a jumper test's option") << km40b << QStringList{"read", "--open"} << 2 << ""
                                                  << "km40ctl: --open does not apply to read (only to jumper-test)\n";
    QTest::newRow("switch neither on nor off") << km40b << QStringList{"write", "--tarvel", "maybe"} << 2 << ""
                                               << "km40ctl: --tarvel takes on or off\n";
    QTest::newRow("capture, no frames") << km40b << QStringList{"capture", "-n", "0", "--csv", "/dev/null"} << 2 << ""
                                        << "km40ctl: -n takes a number of frames from 1 on\n";
    QTest::newRow("read, a write option") << km40b << QStringList{"read", "--letter", "2"} << 2 << ""
                                          << "km40ctl: --letter does not apply to read (only to write)\n";
    // The option is typed as -n, but the message uses its long name --frames.
    QTest::newRow("read, a capture option") << km40b << QStringList{"read", "-n", "3"} << 2 << ""
                                            << "km40ctl: --frames does not apply to read (only to capture)\n";
    QTest::newRow("identify, a capture file") << km40b << QStringList{"identify", "--csv", "f"} << 2 << ""
                                              << "km40ctl: --csv does not apply to identify (only to capture)\n";
    QTest::newRow("adc, a write option") << km40b << QStringList{"adc", "--arming", "on"} << 2 << ""
                                         << "km40ctl: --arming does not apply to adc (only to write)\n";
    QTest::newRow("two ports for one") << km40b << QStringList{"read", "-p", "COM1", "-p", "COM2"} << 2 << ""
                                       << "km40ctl: -p is given 2 times: only test takes several ports\n";
    QTest::newRow("empty port name") << km40b << QStringList{"read", "-p", ""} << 2 << ""
                                     << "km40ctl: the port name is empty\n";
    QTest::newRow("capture without a file") << km40b << QStringList{"capture", "-n", "2"} << 2 << ""
                                            << "km40ctl: capture writes either --csv FILE or --raw FILE\n";
    // The argument contains a real escape character, while the message must spell it as the four
    // characters \x1b. Printed raw, the sequence would act on the user's terminal.
    QTest::newRow("device path with control characters")
        << km40b << QStringList{"identify", "-p", "/nonexistent\x1b[2J/tty"} << 3 << ""
        << "km40ctl: /nonexistent\\x1b[2J/tty (/nonexistent\\x1b[2J/tty): missing";
    // The message contains the path of the temporary port directory, which the table cannot know.
    // `err` therefore stays empty, and the test looks for the word "missing" instead.
    QTest::newRow("missing port") << km40b << QStringList{"identify", "-p", "COM9"} << 3 << ""
                                  << "";
    // This simulator runs without --analyzer and so sends no stream. A timeout of 300 keeps the
    // row short, and "1 of 1" shows that one frame is asked for when -n is left out.
    QTest::newRow("capture, no stream") << km40b << QStringList{"capture", "--timeout", "300", "--csv", "/dev/null"}
                                        << 1 << ""
                                        << "km40ctl: COM1: no analyzer stream (frame 1 of 1 did not come)\n";
    // Both the output folder and the port COM9 are missing. Status 4 rather than 3 shows that the
    // output file is dealt with before the port.
    QTest::newRow("capture, output folder missing")
        << km40b << QStringList{"capture", "--csv", "/nonexistent-km40/f.csv", "-p", "COM9"} << 4 << ""
        << "km40ctl: /nonexistent-km40/f.csv: No such file or directory\n";
}

void Km40ctlTest::commandGivesItsOutputAndExitStatus()
{
    QFETCH(QStringList, simulator);
    QFETCH(QStringList, command);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    // A new simulator for each row means a new port directory, so no row meets a lock, a link or a
    // receiver state left by another.
    RunningSimulator sim(simulator);
    QVERIFY(sim.isReady());
    const CtlResult result = runCtl(sim.portsDir(), command);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(QString::fromUtf8(result.out), out);
    // Only the beginning is compared, which lets rows leave out long or changing endings. A row
    // with an empty `err` and status 3 must at least say that the port is missing.
    if (!err.isEmpty())
        QVERIFY2(QString::fromUtf8(result.err).startsWith(err), result.err.constData());
    else if (exitCode == 3)
        QVERIFY(result.err.contains("missing"));
}

// The names stand in alphabetical order because QJsonObject::keys() returns them sorted; a new
// field has to be put in its sorted place.
void Km40ctlTest::readAsJsonHasTheModelsFields_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("KM40A") << "KM40A" << QStringList{"arming", "letter", "relayMode", "tarvel"};
    QTest::newRow("KM40B") << "KM40B" << QStringList{"indication", "interval", "letter", "relayMode", "silentAlarm"};
}

void Km40ctlTest::readAsJsonHasTheModelsFields()
{
    QFETCH(QString, model);
    QFETCH(QStringList, fields);

    // Both models get the same record, so the difference in the settings object comes from the
    // model alone.
    RunningSimulator sim({"--model", model, "--settings", "2E0F"});
    QVERIFY(sim.isReady());
    const CtlResult result = runCtl(sim.portsDir(), {"read", "--json"});
    QCOMPARE(result.exitCode, 0);
    // Output that is not JSON parses to an empty object, and the comparison of the keys below then
    // fails.
    const QJsonObject json = QJsonDocument::fromJson(result.out).object();
    QCOMPARE(json.keys(), (QStringList{"model", "port", "record", "settings", "typeCode"}));
    QCOMPARE(json.value("model").toString(), model);
    QCOMPARE(json.value("port").toString(), "COM1");
    QCOMPARE(json.value("record").toString(), "2E0F");
    const QJsonObject settings = json.value("settings").toObject();
    // Comparing the whole list catches a field of the other model as well as a missing one.
    QCOMPARE(settings.keys(), fields);
    // Relay mode and letter are the settings the two models have in common, and 2E0F gives both
    // the same values: three-seconds and 4.
    QCOMPARE(settings.value("relayMode").toString(), "three-seconds");
    QCOMPARE(settings.value("letter").toInt(), 4);
}

// The rows pair each kind of failure with its errorCode, which is finer than the exit status:
// no-reply, refused and unknown-model all end with 1. `fields` has to be complete, since the test
// accepts no field beyond it and the three that every failure has.
void Km40ctlTest::failureAsJsonIsOneObject_data()
{
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errorCode");
    // Fields beside error, errorCode and exitCode: what the run found.
    QTest::addColumn<QJsonObject>("fields");

    const QStringList km40b{"--model", "KM40B"};
    QTest::newRow("silent receiver") << QStringList{"--silent"} << QStringList{"identify"} << 1 << "no-reply"
                                     << QJsonObject{{"port", "COM1"}};
    QTest::newRow("answered 'N'") << QStringList{"--nak"} << QStringList{"read"} << 1 << "refused"
                                  << QJsonObject{{"port", "COM1"}};
    QTest::newRow("unknown model") << QStringList{"--model", "5"} << QStringList{"identify"} << 1 << "unknown-model"
                                   << QJsonObject{{"port", "COM1"}, {"model", "unknown"}, {"typeCode", 5}};
    QTest::newRow("self-test answered 'N'") << QStringList{"--nak"} << QStringList{"self-test"} << 1 << "refused"
                                            << QJsonObject{{"port", "COM1"}, {"selfTest", "fail"}};
    // In JSON the differing jumpers are an array, ["J0","J1"], where the text output has them in
    // one line as "J0 J1".
    QTest::newRow("jumper test failed") << km40b << QStringList{"jumper-test", "--open"} << 1 << "jumper-test-failed"
                                        << QJsonObject{{"port", "COM1"},
                                                       {"openJumpersTest", "fail"},
                                                       {"openJumpersBits", "00000011"},
                                                       {"openJumpersDiffering", QJsonArray{"J0", "J1"}}};
    // Whether --interval fits can be told only after the receiver has named its model. This usage
    // error with status 2 therefore carries port, model and typeCode, unlike the two rows after
    // it, which fail on the command line alone.
    QTest::newRow("option of another model")
        << QStringList{"--model", "KM40C"} << QStringList{"write", "--interval", "30"} << 2 << "not-for-model"
        << QJsonObject{{"port", "COM1"}, {"model", "KM40C"}, {"typeCode", 20}};
    QTest::newRow("unknown command") << km40b << QStringList{"identfy"} << 2 << "unknown-command"
                                     << QJsonObject{{"suggestion", "identify"}};
    QTest::newRow("unknown option") << km40b << QStringList{"read", "--bogus"} << 2 << "usage" << QJsonObject{};
    QTest::newRow("missing port") << km40b << QStringList{"read", "-p", "COM9"} << 3 << "port-missing"
                                  << QJsonObject{{"port", "COM9"}};
    // `frame` is the number of the frame that did not come, counted from 1.
    QTest::newRow("no stream") << km40b << QStringList{"capture", "--timeout", "300", "--csv", "/dev/null"} << 1
                               << "no-stream" << QJsonObject{{"port", "COM1"}, {"frame", 1}};
    QTest::newRow("output folder missing")
        << km40b << QStringList{"capture", "--csv", "/nonexistent-km40/f.csv"} << 4 << "output-file" << QJsonObject{};
}

void Km40ctlTest::failureAsJsonIsOneObject()
{
    QFETCH(QStringList, simulator);
    QFETCH(QStringList, command);
    QFETCH(int, exitCode);
    QFETCH(QString, errorCode);
    QFETCH(QJsonObject, fields);

    RunningSimulator sim(simulator);
    QVERIFY(sim.isReady());
    // --json goes at the end of every row's command, so that the rows read like those of the text
    // output.
    const CtlResult result = runCtl(sim.portsDir(), command + QStringList{"--json"});
    QCOMPARE(result.exitCode, exitCode);
    QJsonParseError parsed;
    const QJsonObject json = QJsonDocument::fromJson(result.out, &parsed).object();
    QVERIFY2(parsed.error == QJsonParseError::NoError, result.out.constData());
    // The default -1 makes an absent or non-numeric exitCode differ from every expected status;
    // without it the value would turn into 0.
    QCOMPARE(json.value("exitCode").toInt(-1), exitCode);
    QCOMPARE(json.value("errorCode").toString(), errorCode);
    // The error is the message on stderr, where it stands as well.
    const QString error = json.value("error").toString();
    QVERIFY(!error.isEmpty());
    QVERIFY2(QString::fromUtf8(result.err).startsWith("km40ctl: " + error + "\n"), result.err.constData());
    // keys() is sorted, so the expected names must be sorted as well once the three common ones
    // are added. A surplus field fails here just as a missing one does.
    QStringList keys = fields.keys() + QStringList{"error", "errorCode", "exitCode"};
    keys.sort();
    QCOMPARE(json.keys(), keys);
    // The values are compared as JSON values, so the type counts too: typeCode must be the number
    // 5, not the string "5".
    for (auto field = fields.begin(); field != fields.end(); ++field)
        QCOMPARE(json.value(field.key()), field.value());
}

void Km40ctlTest::busyPortIsRefused()
{
    RunningSimulator sim({});
    QVERIFY(sim.isReady());
    // This process must look for COM1 in the simulator's directory and keep its lock where the
    // child will look, so both variables are set before the port is opened.
    qputenv("KM40_PORTS_DIR", sim.portsDir().toLocal8Bit());
    qputenv("KM40_LOCK_DIR", lockDirOf(sim.portsDir()).toLocal8Bit());
    seriallink::SerialPort holder;
    QCOMPARE(holder.open("COM1"), seriallink::OpenRefusal::None);

    const CtlResult result = runCtl(sim.portsDir(), {"read"});
    QCOMPARE(result.exitCode, 3);
    // The device path stands in parentheses in the message; only its end is compared, because the
    // directory is temporary.
    QVERIFY2(result.err.contains("com1): busy"), result.err.constData());
    QVERIFY(result.out.isEmpty());

    // A script reads who holds it.
    const CtlResult json = runCtl(sim.portsDir(), {"read", "--json"});
    QCOMPARE(json.exitCode, 3);
    const QJsonObject failure = QJsonDocument::fromJson(json.out).object();
    QCOMPARE(failure.value("errorCode").toString(), "port-busy");
    QCOMPARE(failure.value("exitCode").toInt(), 3);
    QCOMPARE(failure.value("port").toString(), "COM1");
    const QJsonObject holderJson = failure.value("holder").toObject();
    // The holder is this test itself, hence its own process number and the name of its executable.
    // Renaming the executable means changing the name here and in portsListsFreeAndBusyPorts().
    QCOMPARE(holderJson.value("pid").toInteger(), QCoreApplication::applicationPid());
    QCOMPARE(holderJson.value("program").toString(), "tst_km40ctl");
}

void Km40ctlTest::portsListsFreeAndBusyPorts()
{
    RunningSimulator sim({});
    QVERIFY(sim.isReady());
    const QString device = sim.portsDir() + "/com1";
    // This run has to come before the port is opened below, as it expects the port to be free. The
    // line is name, device and state, separated by tabs.
    QCOMPARE(runCtl(sim.portsDir(), {"ports"}).out, ("COM1\t" + device + "\tfree\n").toUtf8());

    qputenv("KM40_PORTS_DIR", sim.portsDir().toLocal8Bit());
    qputenv("KM40_LOCK_DIR", lockDirOf(sim.portsDir()).toLocal8Bit());
    seriallink::SerialPort holder;
    holder.open("COM1");
    const CtlResult text = runCtl(sim.portsDir(), {"ports"});
    QCOMPARE(text.exitCode, 0);
    const QString holderText = QStringLiteral("busy (tst_km40ctl PID %1)").arg(QCoreApplication::applicationPid());
    QCOMPARE(text.out, ("COM1\t" + device + "\t" + holderText + "\n").toUtf8());

    // The same holder as in the text line, here split into `pid` and `program`, with the state
    // reduced to the plain word "busy".
    const CtlResult json = runCtl(sim.portsDir(), {"ports", "--json"});
    const QJsonArray ports = QJsonDocument::fromJson(json.out).object().value("ports").toArray();
    QCOMPARE(ports.size(), 1);
    const QJsonObject port = ports.first().toObject();
    QCOMPARE(port.value("name").toString(), "COM1");
    QCOMPARE(port.value("device").toString(), device);
    QCOMPARE(port.value("state").toString(), "busy");
    QCOMPARE(port.value("holder").toObject().value("pid").toInteger(), QCoreApplication::applicationPid());
    QCOMPARE(port.value("holder").toObject().value("program").toString(), "tst_km40ctl");
}

// The first row uses the link the simulator makes itself; for the second the test has to make both
// the folders and the link.
void Km40ctlTest::portByDevicePath_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("the port folder's link") << "com1";
    QTest::newRow("a by-id style link") << "serial/by-id/usb-KM40_Receiver_0042-if00";
}

void Km40ctlTest::portByDevicePath()
{
    QFETCH(QString, link);

    RunningSimulator sim({"--model", "KM40C"});
    QVERIFY(sim.isReady());
    const QString com1 = sim.portsDir() + "/com1";
    const QString path = sim.portsDir() + "/" + link;
    // The new link leads straight to the simulator's terminal and not to com1, so the two names
    // share nothing but the device. The folders come first because QFile::link() does not create
    // them.
    if (link != "com1") {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(QFile::link(QFileInfo(com1).symLinkTarget(), path));
    }
    const CtlResult result = runCtl(sim.portsDir(), {"identify", "-p", path});
    QCOMPARE(result.exitCode, 0);
    // The port is reported as the user gave it, by its path, and not translated back to COM1.
    QCOMPARE(result.out, ("port: " + path + "\nmodel: KM40C\ntypeCode: 20\n").toUtf8());
    // The same rules as for a COM name: held under one name, busy under the other.
    qputenv("KM40_PORTS_DIR", sim.portsDir().toLocal8Bit());
    qputenv("KM40_LOCK_DIR", lockDirOf(sim.portsDir()).toLocal8Bit());
    seriallink::SerialPort holder;
    holder.open("COM1");
    // The port was opened as COM1 and is asked for by its path. Status 3 shows that the lock goes
    // by the device behind the names.
    QCOMPARE(runCtl(sim.portsDir(), {"identify", "-p", path}).exitCode, 3);
}

void Km40ctlTest::refusedPortHintsOnce()
{
    // Only root can start a program under another user's number, so the test is skipped for anyone
    // else.
    if (::geteuid() != 0)
        QSKIP("running km40ctl as another user needs root");
    if (QStandardPaths::findExecutable("setpriv").isEmpty())
        QSKIP("setpriv is not installed");
    RunningSimulator sim({});
    QVERIFY(sim.isReady());
    // The folder lets everybody in; the terminal itself is root's alone.
    QVERIFY(QFile::setPermissions(sim.portsDir(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                      | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
    QProcess ctl;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KM40_PORTS_DIR", sim.portsDir());
    ctl.setProcessEnvironment(environment);
    // The child runs as user and group 65534 with its supplementary groups cleared; a group kept
    // from root could otherwise still open the terminal.
    ctl.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", KM40CTL_PATH, "identify"});
    const CtlResult result = finishCtl(ctl);
    QCOMPARE(result.exitCode, 3);
    // The hint with the usermod command must appear exactly once. The next check wants the refusal
    // itself as the last line of stderr, so the hint has to come before it.
    QCOMPARE(result.err.count("usermod"), 1);
    QVERIFY2(result.err.endsWith("com1): refused: Permission denied\n"), result.err.constData());
}

void Km40ctlTest::helpGivesExitCodesAndOneNamePerField()
{
    // --help needs neither a receiver nor a port, so no simulator is started and the temporary
    // folder serves as the port directory.
    const CtlResult result = runCtl(QDir::tempPath(), {"--help"});
    QCOMPARE(result.exitCode, 0);
    const QString help = QString::fromUtf8(result.out);
    // 129, 130 and 143 follow the shell's custom of 128 plus the signal number: SIGHUP is 1,
    // SIGINT 2 and SIGTERM 15.
    for (const char *line : {"  0    done", "  1    the receiver did not confirm", "  2    the command line",
                             "  3    the port is missing", "  4    an output file", "  129, 130, 143"})
        QVERIFY2(help.contains(QLatin1String(line)), line);
    // Each option is looked for together with its placeholder, so a changed value name in the help
    // fails as well.
    for (const char *option : {"--relay-mode <mode>", "--letter <n>", "--tarvel <on|off>", "--arming <on|off>",
                               "--silent-alarm <on|off>", "--interval <minutes>", "--indication <by>"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    QVERIFY(help.contains("link check interval in minutes"));
    // The old spelling works but is not offered.
    QVERIFY(!help.contains("--relay <"));
}

void Km40ctlTest::tooFewDescriptorsFailBeforeThePort()
{
    RunningSimulator sim({});
    QVERIFY(sim.isReady());
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KM40_PORTS_DIR", sim.portsDir());
    environment.insert("KM40_LOCK_DIR", lockDirOf(sim.portsDir()));
    shell.setProcessEnvironment(environment);
    // The limit is set in a shell that then becomes km40ctl through exec, so finishCtl() sees the
    // program's own exit status and output. "$0" is the argument after the script, the program's
    // path, quoted so that spaces in it do no harm. -v turns on the wire log, without which the
    // check for " TX " below would prove nothing.
    shell.start("bash", {"-c", "ulimit -n 12 && exec \"$0\" read -v", KM40CTL_PATH});
    const CtlResult result = finishCtl(shell);
    QCOMPARE(result.exitCode, 4);
    QVERIFY2(result.err.startsWith("km40ctl: too few file descriptors: "), result.err.constData());
    // Not a byte went on the line: the wire log has nothing.
    QVERIFY(!result.err.contains(" TX "));
    // No lock file is left in the folder either.
    QVERIFY(QDir(lockDirOf(sim.portsDir())).isEmpty());
}

void Km40ctlTest::captureWritesTheBytesAsReceived()
{
    // --analyzer has the simulator stream from the beginning, as capture is the only command run
    // here.
    RunningSimulator sim({"--analyzer"});
    QVERIFY(sim.isReady());
    QTemporaryDir out;
    const QString rawFile = out.filePath("stream.raw");
    QCOMPARE(runCtl(sim.portsDir(), {"capture", "-n", "2", "--raw", rawFile}).exitCode, 0);

    QFile file(rawFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    const QByteArray marker = syncMarker();
    // Two frames from their first marker on need at least two markers.
    QVERIFY2(raw.count(marker) >= 2, QByteArray::number(raw.size()).constData());
}

// A failed QCOMPARE marks the test as failed but returns only from this function, and the caller
// carries on. Callers therefore check the frames they read back before they use them.
void Km40ctlTest::record(const RunningSimulator &sim, int frames, const QString &file)
{
    QCOMPARE(runCtl(sim.portsDir(), {"capture", "-n", QString::number(frames), "--raw", file}).exitCode, 0);
}

void Km40ctlTest::replayedRecordingGivesTheSameFrames()
{
    QTemporaryDir out;
    const QString fieldFile = out.filePath("field.raw");
    const QString labFile = out.filePath("lab.raw");
    {
        // The block ends the first simulator before the replay starts, so the second one has
        // nothing but the recorded file to go by.
        RunningSimulator field({"--analyzer", "--button-toggle", "0.1"});
        QVERIFY(field.isReady());
        record(field, 4, fieldFile);
    }
    const QList<QByteArray> recorded = wholeFrames(contentsOf(fieldFile));
    // Four captured frames must give at least three whole ones, since the last marker found only
    // ends the frame before it. The check also stops the test when the recording failed, before
    // its size is used as a divisor.
    QVERIFY(recorded.size() >= 3);

    RunningSimulator lab({"--analyzer", "--replay", fieldFile});
    // With three whole frames recorded, the next capture asks for 2 * 3 + 2 = 8, enough to go
    // through the recording more than once even after the cut frames at both ends are dropped.
    QVERIFY(lab.isReady());
    // More frames than recorded: the replay loops.
    record(lab, 2 * int(recorded.size()) + 2, labFile);
    const QList<QByteArray> replayed = wholeFrames(contentsOf(labFile));
    // More whole frames than were recorded means that at least one came a second time, so the
    // passage from the end of the recording back to its beginning is among those compared.
    QVERIFY(replayed.size() > recorded.size());

    // Frame after frame as recorded, from wherever the capture came in.
    const qsizetype first = recorded.indexOf(replayed.first());
    // -1 means that the frame is not in the recording at all; it must not get into the index
    // below.
    QVERIFY(first >= 0);
    // The index wraps at the end of the recording. With three recorded frames and `first` at 1,
    // the frames expected are 1, 2, 0, 1, 2 and so on.
    for (qsizetype i = 0; i < replayed.size(); ++i)
        QCOMPARE(replayed[i], recorded[(first + i) % recorded.size()]);
}

// The tests use processes, files and a serial port but no widgets, so a core application is enough
// and no display is needed.
QTEST_GUILESS_MAIN(Km40ctlTest)
#include "tst_km40ctl.moc"
