// km40ctl capture end to end: the CSV rows against a known stream (a
// recording km40sim replays), and every way a capture can end: a lost line,
// a stall, a signal, a closed pipe. Whatever ends it, the whole frames so far
// stay in the file and the port is free at once.
#include "tests/km40ctl/SimAndCtl.h"
#include "tests/km40ctl/SyncMarker.h"
#include "tests/support/FileContents.h"

#include "plot/PlotGeometry.h"
#include "sim/PtyLine.h"
#include "tests/support/PortsDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <QScopeGuard>

#include <csignal>

#include <unistd.h>

// Runs km40ctl as a child process against a simulator, or against a pseudo-terminal fed by hand,
// and judges it from outside: exit code, output, the file it leaves and the lock folder. Each test
// sets up its own receiver, so no state passes between tests, and a simulator must report ready
// before km40ctl starts. Where a slot has a `_data` twin, that one runs first and fills the table
// whose columns QFETCH reads by name. CSV results go through rowsOf() and wholeFramesIn(), which
// turn a file into a frame count or -1; raw results are only searched for a marker. The exit codes
// expected are 0 for success, 1 for a receiver or line fault, 4 for an output error and 128 plus
// the signal number.
class Km40ctlCaptureTest : public QObject {
    Q_OBJECT

private slots:
    void csvRowsAreThePlottedSamples_data();
    void csvRowsAreThePlottedSamples();
    void captureEndsOnAFault_data();
    void captureEndsOnAFault();
    void noFrameLeavesTheOldFile_data();
    void noFrameLeavesTheOldFile();
    void shortFrameIsNotWritten();
    void signalKeepsTheWholeFramesAndFreesThePort_data();
    void signalKeepsTheWholeFramesAndFreesThePort();
    void signalDuringACommandGivesNoResult();
    void closedPipeIsAnIoError_data();
    void closedPipeIsAnIoError();
    void fullDiskIsAnIoError_data();
    void fullDiskIsAnIoError();
    void progressOnlyOnATerminal_data();
    void progressOnlyOnATerminal();
    void analyzerThenCaptureInTwoCalls();
    void captureSwitchesToAnalyzerModeFirst();
};

namespace {

// Rows the CSV holds per frame. The frames built below carry SamplesSent samples, two more, and
// that surplus is all a capture may skip before csvRowsAreThePlottedSamples() fails.
constexpr int Plotted = 510;
constexpr int SamplesSent = 512;

// One frame as the receiver sends it: jumper byte, button byte, a spare
// byte, the marker, then `samples` samples made by `sample(k)` for k = 1...
QByteArray frame(std::uint8_t jumperByte, std::uint8_t buttonByte, int samples, int (*sample)(int))
{
    // The status bytes stand before the marker, so a reader that has just found a marker must look
    // back three bytes for them. With 512 samples a frame is 3 + 29 + 512 = 544 bytes.
    QByteArray bytes;
    bytes += char(jumperByte);
    bytes += char(buttonByte);
    bytes += char(0);
    bytes += syncMarker();
    for (int k = 1; k <= samples; ++k)
        bytes += char(sample(k));
    return bytes;
}

// Two frames that tell each other apart and use every byte value, none of
// them forming a marker.
int rampUp(int k)
{
    // The step 7 is odd, so 256 consecutive k give 256 different bytes: k = 1 gives 7, k = 37
    // gives 259 & 0xFF = 3. Neighbours differ by 7, while a marker needs bytes that rise by 1.
    return (k * 7) & 0xFF;
}
int rampDown(int k)
{
    // Falls by 3 per sample and wraps through the mask: k = 85 gives 0, k = 86 gives -3 & 0xFF =
    // 253. A falling sequence cannot be mistaken for rampUp() over more than a byte.
    return (255 - k * 3) & 0xFF;
}

// The CSV's rows after the header, each split into its fields.
QList<QList<QByteArray>> rowsOf(const QByteArray &csv)
{
    QList<QByteArray> lines = csv.split('\n');
    if (lines.isEmpty() || lines.first() != "frame,index,kHz,byte,value,jumperByte,buttonByte,level")
        return {};
    lines.removeFirst();
    if (lines.last().isEmpty())
        lines.removeLast();
    QList<QList<QByteArray>> rows;
    for (const QByteArray &line : lines)
        rows << line.split(',');
    return rows;
}

// Frames wholly written, checked to hold Plotted rows each, numbered 1...
int wholeFramesIn(const QByteArray &csv)
{
    const QList<QList<QByteArray>> rows = rowsOf(csv);
    if (rows.size() % Plotted != 0)
        return -1;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (rows[r].size() != 8 || rows[r][0].toInt() != r / Plotted + 1 || rows[r][1].toInt() != r % Plotted + 1)
            return -1;
    }
    return int(rows.size() / Plotted);
}

bool noLockLeft(const QString &portsDir)
{
    // The System and Hidden filters make odd entries count too, such as a dangling link or a dot
    // file. A lock folder that does not exist lists nothing and so passes as free.
    return QDir(lockDirOf(portsDir)).entryList(QDir::Files | QDir::System | QDir::Hidden).isEmpty();
}

} // namespace

void Km40ctlCaptureTest::csvRowsAreThePlottedSamples_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("file") << "frames.csv";
    QTest::newRow("standard output") << "-";
}

void Km40ctlCaptureTest::csvRowsAreThePlottedSamples()
{
    QFETCH(QString, output);

    QTemporaryDir dir;
    const QString recording = dir.filePath("known.raw");
    {
        QFile file(recording);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The replay keeps whole frames: from the first marker to the last.
        file.write(frame(0x81, 0x01, SamplesSent, rampUp) + frame(0x42, 0x06, SamplesSent, rampDown)
                   + frame(0x81, 0x01, SamplesSent, rampUp));
    }
    RunningSimulator sim({"--analyzer", "--replay", recording, "--rate", "0"});
    QVERIFY(sim.isReady());
    const QString csvFile = output == "-" ? output : dir.filePath(output);
    const CtlResult result = runCtl(sim.portsDir(), {"capture", "-n", "4", "--csv", csvFile});
    QCOMPARE(result.exitCode, 0);
    const QByteArray csv = output == "-" ? result.out : contentsOf(csvFile);

    QCOMPARE(wholeFramesIn(csv), 4);
    const QList<QList<QByteArray>> rows = rowsOf(csv);
    for (int f = 0; f < 4; ++f) {
        // Each frame is one of the two sent, with its own status bytes; its
        // samples come in the order sent. The capture scans a read from its
        // second byte on (as the windows do), so a few samples may be missing.
        const bool up = rows[f * Plotted][5].toInt() == 0x81;
        const auto sent = up ? rampUp : rampDown;
        int next = 1;
        for (int k = 1; k <= Plotted; ++k) {
            const QList<QByteArray> &row = rows[f * Plotted + k - 1];
            const int byte = row[3].toInt();
            while (next <= SamplesSent && sent(next) != byte)
                ++next;
            QVERIFY2(next <= SamplesSent, qPrintable(QStringLiteral("frame %1 row %2").arg(f + 1).arg(k)));
            ++next;
            QCOMPARE(row[2], QByteArray::number(k * 24.0 / 512, 'f', 6));
            // The value is what the plot's height stands for.
            const auto sample = std::uint8_t(byte);
            QCOMPARE(row[4].toInt(), sample <= 0x7F ? -int(sample) : 255 - int(sample));
            QCOMPARE(int(std::lround(row[4].toInt() * plot::PlotScale)), plot::PlotGeometry::sampleHeight(sample));
            QCOMPARE(row[5].toInt(), up ? 0x81 : 0x42);
            QCOMPARE(row[6].toInt(), up ? 0x01 : 0x06);
            // The level, higher for stronger, as the console's axis reads it
            // and as the windows' exports write it.
            QCOMPARE(row[7].toInt(), plot::PlotGeometry(320, 350).levelScale().level(sample));
            QCOMPARE(row[7].toInt(), 78 - row[4].toInt());
        }
    }
    QCOMPARE(rows[509][2], QByteArray("23.906250"));
}

void Km40ctlCaptureTest::captureEndsOnAFault_data()
{
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<QString>("format");
    // A regular expression, not plain text, hence the escaped brackets. The test puts the program
    // name and the port in front of it.
    QTest::addColumn<QString>("err");
    // Least number of whole frames the CSV must hold; -1 sets no minimum but still demands that no
    // frame is cut. The raw rows don't use it.
    QTest::addColumn<int>("framesKept");

    QTest::newRow("hang-up, csv") << QStringList{"--hangup-after", "1"} << "--csv"
                                  << "line lost \\(frame " << -1;
    QTest::newRow("hang-up, raw") << QStringList{"--hangup-after", "1"} << "--raw"
                                  << "line lost \\(frame " << -1;
    // The stall can fall between two frames or inside one, and each case has its own message, so
    // both are accepted.
    QTest::newRow("stall, csv") << QStringList{"--stall-after", "6"} << "--csv"
                                << "(no analyzer stream|frame \\d+ of 100000 ended short)" << 1;
    QTest::newRow("stall, raw") << QStringList{"--stall-after", "6"} << "--raw"
                                << "no analyzer stream \\(frame " << -1;
}

void Km40ctlCaptureTest::captureEndsOnAFault()
{
    QFETCH(QStringList, simulator);
    QFETCH(QString, format);
    QFETCH(QString, err);
    QFETCH(int, framesKept);

    RunningSimulator sim(QStringList{"--analyzer"} + simulator);
    QVERIFY(sim.isReady());
    QTemporaryDir dir;
    const QString file = dir.filePath("out");
    // The frame count is far out of reach, so only the simulated fault can end the run.
    const CtlResult result = runCtl(sim.portsDir(), {"capture", "-n", "100000", "--timeout", "1500", format, file});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(QRegularExpression("^km40ctl: COM1: " + err).match(QString::fromUtf8(result.err)).hasMatch(),
             result.err.constData());
    QVERIFY(noLockLeft(sim.portsDir()));
    if (format == "--csv") {
        // -1, a cut or misnumbered frame, fails both branches below, since neither accepts a
        // negative count.
        const int kept = wholeFramesIn(contentsOf(file));
        if (framesKept >= 0)
            QVERIFY2(kept >= framesKept, QByteArray::number(kept).constData());
        else
            QVERIFY(kept >= 0);
    } else {
        // Raw output has no rows to count; a marker in the file shows that stream bytes reached it
        // before the fault.
        QVERIFY(contentsOf(file).contains(syncMarker()));
    }
}

void Km40ctlCaptureTest::noFrameLeavesTheOldFile_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("csv") << "--csv";
    QTest::newRow("raw") << "--raw";
}

void Km40ctlCaptureTest::noFrameLeavesTheOldFile()
{
    QFETCH(QString, format);

    RunningSimulator sim({}); // not in analyzer mode: no stream
    QVERIFY(sim.isReady());
    QTemporaryDir dir;
    const QString file = dir.filePath("old");
    {
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old\n");
    }
    const CtlResult result = runCtl(sim.portsDir(), {"capture", "--timeout", "300", format, file});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(contentsOf(file), QByteArray("old\n"));
    // The folder must hold the old file and nothing else; hidden files are listed too, so a
    // temporary file left behind would show.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old"});
}

void Km40ctlCaptureTest::shortFrameIsNotWritten()
{
    // A receiver that sends one whole frame and half of the next, then stops.
    PortsDir ports;
    sim::PtyLine line;
    QVERIFY(line.linkAs(ports.path(), "COM1"));
    QTemporaryDir dir;
    const QString csvFile = dir.filePath("frames.csv");
    QProcess ctl;
    // Started without waiting for the end, unlike runCtl(), because the stream has to be sent
    // while the program is running. finishCtl() collects the result later.
    startCtl(ctl, ports.path(), {"capture", "-n", "3", "--timeout", "2000", "--csv", csvFile});
    QVERIFY(ctl.waitForStarted());
    // Streams until the program has purged and read the first frame: the
    // stream goes on as long as the program takes it.
    QByteArray stream;
    for (int n = 0; n < 4; ++n)
        stream += frame(0x81, 0, SamplesSent, rampUp);
    // The fifth frame stops after 200 of its samples. Together with the four whole frames of 544
    // bytes that makes 2176 + 232 = 2408 bytes, sent in one go and followed by silence.
    stream += frame(0x81, 0, 200, rampDown);
    // Bytes sent any earlier would be lost to the purge.
    QTest::qWait(600); // the port opened and purged
    line.send(stream);
    const CtlResult result = finishCtl(ctl);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("ended short") || result.err.contains("did not come"), result.err.constData());
    // At least one frame must have been kept, and fewer than the three asked for, in line with
    // exit code 1. A half-written frame would give -1 and fail the lower bound.
    const int kept = wholeFramesIn(contentsOf(csvFile));
    QVERIFY2(kept >= 1 && kept < 3, QByteArray::number(kept).constData());
}

void Km40ctlCaptureTest::signalKeepsTheWholeFramesAndFreesThePort_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("format");
    QTest::newRow("SIGINT, csv") << int(SIGINT) << "--csv";
    QTest::newRow("SIGTERM, csv") << int(SIGTERM) << "--csv";
    QTest::newRow("SIGHUP, csv") << int(SIGHUP) << "--csv";
    QTest::newRow("SIGINT, raw") << int(SIGINT) << "--raw";
}

void Km40ctlCaptureTest::signalKeepsTheWholeFramesAndFreesThePort()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, format);

    // km40sim stays on the line's other end all along.
    RunningSimulator sim({"--analyzer"});
    QVERIFY(sim.isReady());
    QTemporaryDir dir;
    const QString file = dir.filePath("frames");
    QProcess ctl;
    startCtl(ctl, sim.portsDir(), {"capture", "-n", "1000", format, file});
    QVERIFY(ctl.waitForStarted());
    // Long enough for a first whole frame to arrive, which the checks below need, and far too
    // short for 1000 frames at the default rate.
    QTest::qWait(1500);
    QCOMPARE(::kill(pid_t(ctl.processId()), signalNumber), 0);
    const CtlResult result = finishCtl(ctl);
    // The shell's convention for a death by signal: SIGHUP (1) gives 129, SIGINT (2) gives 130,
    // SIGTERM (15) gives 143.
    QCOMPARE(result.exitCode, 128 + signalNumber);
    // With the simulator still alive, a hang-up of the line cannot be what ended the capture.
    QVERIFY(sim.isRunning());

    if (format == "--csv")
        QVERIFY(wholeFramesIn(contentsOf(file)) >= 1);
    else
        QVERIFY(contentsOf(file).contains(syncMarker()));
    QVERIFY(noLockLeft(sim.portsDir()));
    // Free at once for the next run.
    const CtlResult next = runCtl(sim.portsDir(), {"capture", "-n", "1", "--csv", dir.filePath("next.csv")});
    QCOMPARE(next.exitCode, 0);
}

void Km40ctlCaptureTest::signalDuringACommandGivesNoResult()
{
    RunningSimulator sim({"--model", "KM40B", "--settings", "2E0F"});
    QVERIFY(sim.isReady());
    QProcess ctl;
    startCtl(ctl, sim.portsDir(), {"write", "--letter", "1", "--arming", "on", "--tarvel", "on"});
    QVERIFY(ctl.waitForStarted());
    // The signal comes once the port is held: while the settings are read.
    QElapsedTimer waited;
    waited.start();
    // A file in the lock folder is the sign that km40ctl holds the port. Polling every 5 ms
    // catches it early in the command, and the 5 s limit keeps a failed start from hanging the
    // test.
    while (noLockLeft(sim.portsDir()) && waited.elapsed() < 5000)
        QTest::qWait(5);
    // Tells a lock that was seen from a wait that ran out, and also fails if the command had
    // already finished and let go.
    QVERIFY(!noLockLeft(sim.portsDir()));
    QCOMPARE(::kill(pid_t(ctl.processId()), SIGTERM), 0);
    const CtlResult result = finishCtl(ctl);
    QCOMPARE(result.exitCode, 128 + SIGTERM);
    QVERIFY(result.out.isEmpty());
    QVERIFY(noLockLeft(sim.portsDir()));
    // Stopped before the write: the receiver keeps its settings.
    QVERIFY(runCtl(sim.portsDir(), {"read"}).out.contains("record: 2E0F\n"));
}

void Km40ctlCaptureTest::closedPipeIsAnIoError_data()
{
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<QString>("command");
    QTest::newRow("read --json") << QStringList{} << "read --json";
    QTest::newRow("capture --csv -") << QStringList{"--analyzer"} << "capture -n 50 --csv -";
}

void Km40ctlCaptureTest::closedPipeIsAnIoError()
{
    QFETCH(QStringList, simulator);
    QFETCH(QString, command);

    RunningSimulator sim(simulator);
    QVERIFY(sim.isReady());
    // The reader is gone before km40ctl writes a byte.
    QProcess shell;
    // km40ctl is a grandchild here, started by bash, so the port and lock folders reach it through
    // the shell's inherited environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KM40_PORTS_DIR", sim.portsDir());
    environment.insert("KM40_LOCK_DIR", lockDirOf(sim.portsDir()));
    shell.setProcessEnvironment(environment);
    // The argument after the script becomes $0, so the program path needs no quoting inside it.
    // `true` exits without reading, and PIPESTATUS[0], a bash feature, passes on km40ctl's exit
    // code instead of that of `true`.
    shell.start("bash", {"-c", QStringLiteral("\"$0\" %1 | true; exit ${PIPESTATUS[0]}").arg(command), KM40CTL_PATH});
    const CtlResult result = finishCtl(shell);
    QCOMPARE(result.exitCode, 4);
    QVERIFY2(result.err.contains("km40ctl: standard output: Broken pipe") || result.err.contains("Broken pipe"),
             result.err.constData());
    QVERIFY(noLockLeft(sim.portsDir()));
    QVERIFY(runCtl(sim.portsDir(), {"ports"}).out.endsWith("\tfree\n"));
}

void Km40ctlCaptureTest::fullDiskIsAnIoError_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("csv: the old file stays") << "--csv";
    QTest::newRow("raw: what was written stays") << "--raw";
}

void Km40ctlCaptureTest::fullDiskIsAnIoError()
{
    QFETCH(QString, format);

    if (::geteuid() != 0)
        QSKIP("mounting a small tmpfs needs root");
    QTemporaryDir dir;
    // Any result but 0 skips the test, including the negative ones QProcess gives when mount
    // cannot be started.
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", dir.path()}) != 0)
        QSKIP("no tmpfs can be mounted here");
    // Declared after `dir`, so it runs before the folder is removed, and it also runs when a
    // failed check returns early.
    const auto unmount = qScopeGuard([&dir] { QProcess::execute("umount", {dir.path()}); });
    const QString file = dir.filePath("out");
    {
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old\n");
    }
    RunningSimulator sim({"--analyzer", "--rate", "0"});
    QVERIFY(sim.isReady());
    const CtlResult result = runCtl(sim.portsDir(), {"capture", "-n", "100000", format, file});
    QCOMPARE(result.exitCode, 4);
    // The message must name the output file, not the port: the fault lies with the disk.
    QVERIFY2(result.err.startsWith("km40ctl: " + file.toUtf8() + ": No space left on device"), result.err.constData());
    QVERIFY(noLockLeft(sim.portsDir()));
    const QByteArray kept = contentsOf(file);
    if (format == "--csv") {
        // The old content must survive untouched, so a CSV that could not be completed for lack of
        // space does not replace the file.
        QCOMPARE(kept, QByteArray("old\n"));
    } else {
        // Raw data goes straight into the file, over the old four bytes. A size above 4096 shows
        // that a good part of the stream was written before the disk filled.
        QVERIFY(kept.size() > 4096);
        QVERIFY(kept.contains(syncMarker()));
    }
}

void Km40ctlCaptureTest::progressOnlyOnATerminal_data()
{
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("shown");
    // Progress needs both a terminal on stderr and no -q; the other two rows each take away one of
    // these.
    QTest::newRow("stderr a terminal") << true << QStringList{} << true;
    QTest::newRow("stderr a terminal, -q") << true << QStringList{"-q"} << false;
    QTest::newRow("stderr a pipe") << false << QStringList{} << false;
}

void Km40ctlCaptureTest::progressOnlyOnATerminal()
{
    QFETCH(bool, terminal);
    QFETCH(QStringList, options);
    QFETCH(bool, shown);

    RunningSimulator sim({"--analyzer"});
    QVERIFY(sim.isReady());
    QTemporaryDir dir;
    // At the line's real rate, 30 frames take well over a second.
    const QStringList capture = QStringList{"capture", "-n", "30", "--csv", dir.filePath("f.csv")} + options;
    CtlResult result;
    if (terminal) {
        // script(1) runs the command on a terminal of its own.
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KM40_PORTS_DIR", sim.portsDir());
        environment.insert("KM40_LOCK_DIR", lockDirOf(sim.portsDir()));
        shell.setProcessEnvironment(environment);
        // -e makes script return the command's own exit code, -q drops its start and end messages,
        // and the typescript goes to /dev/null. The command is one string for a shell, so no
        // argument may contain spaces.
        shell.start("script", {"-qec", QString(KM40CTL_PATH) + " " + capture.join(' '), "/dev/null"});
        result = finishCtl(shell);
        result.err = result.out; // the terminal carries both
    } else {
        result = runCtl(sim.portsDir(), capture);
    }
    QCOMPARE(result.exitCode, 0);
    // The carriage return redraws the line in place; the last state drawn must be the full count.
    // The CSV must be complete whether or not progress was shown.
    QCOMPARE(result.err.contains("\rframe 30/30"), shown);
    QCOMPARE(wholeFramesIn(contentsOf(dir.filePath("f.csv"))), 30);
}

void Km40ctlCaptureTest::analyzerThenCaptureInTwoCalls()
{
    RunningSimulator sim({"--model", "KM40B"});
    QVERIFY(sim.isReady());
    // The mode has to outlast this process: the capture below opens the port anew and is not given
    // --analyzer.
    QCOMPARE(runCtl(sim.portsDir(), {"analyzer", "-q"}).exitCode, 0);
    QTemporaryDir dir;
    const CtlResult result = runCtl(sim.portsDir(), {"capture", "-n", "2", "--csv", dir.filePath("f.csv")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(wholeFramesIn(contentsOf(dir.filePath("f.csv"))), 2);
}

void Km40ctlCaptureTest::captureSwitchesToAnalyzerModeFirst()
{
    RunningSimulator sim({"--model", "KM40B"});
    QVERIFY(sim.isReady());
    QTemporaryDir dir;
    // The simulator starts outside analyzer mode, so frames can only come if the --analyzer option
    // switches it. The JSON summary goes to standard output while the rows go to the file.
    const CtlResult result =
        runCtl(sim.portsDir(), {"capture", "--analyzer", "-n", "2", "--json", "--csv", dir.filePath("f.csv")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(wholeFramesIn(contentsOf(dir.filePath("f.csv"))), 2);
    QVERIFY2(result.out.contains("\"frames\": 2"), result.out.constData());
}

QTEST_GUILESS_MAIN(Km40ctlCaptureTest)
#include "tst_km40ctl_capture.moc"
