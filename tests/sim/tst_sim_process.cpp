// The km40sim program: its port link, its printed instructions, its options,
// and that it removes its link however it is stopped.
#include "tests/support/SlaveLine.h"

#include "sim/AnalyzerStream.h"

#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The build passes the program's path in as a macro, so the tests run that binary and not one
// found through PATH.
const QString Simulator = QStringLiteral(KM40SIM_PATH);

// A running km40sim and what it printed on start.
struct Started {
    // A QProcess can't be copied or moved, so it is held by pointer to let Started be returned by
    // value. Destroying it kills a child that still runs, which cleans up when a failed check
    // leaves a test early.
    std::unique_ptr<QProcess> process;
    // This and the strings below stay empty when the program did not get as far as its export
    // line.
    QString slave;
    QString link;
    QString exportLine;
    QString portsDir; // as a shell reads the export line
};

// What a shell makes of `line` pasted into it: the port directory it exports.
QString exportedBy(const QString &line)
{
    // A real shell judges the quoting, not a second parser written here. printf %s adds no line
    // break, so the output is the exact value. When the shell fails, the text returned is no path,
    // and a comparison with the expected directory shows it.
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), line + QStringLiteral("; printf %s \"$KM40_PORTS_DIR\"")});
    if (!shell.waitForFinished(5000) || shell.exitCode() != 0)
        return QStringLiteral("(the shell refused the line)");
    return QString::fromLocal8Bit(shell.readAllStandardOutput());
}

// A field of /proc/<pid>/status in kB (VmRSS, VmHWM), or -1.
qint64 kilobytesOf(qint64 pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon is part of the match so that a longer field name with the same start is not
        // taken. From "VmRSS:   5120 kB" the trimmed rest is "5120 kB", and its first word gives
        // 5120.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

int markerCount(const QByteArray &bytes)
{
    // Just whole markers count, so one cut off at either end of the bytes is left out.
    return int(bytes.count(sim::AnalyzerStream::syncMarker()));
}

// Runs `command` (a km40sim replaying at full pace) until it has served some
// frames to a program on its line, and gives its memory peak (VmHWM) in kB;
// -1 with `failure` set when it served nothing.
qint64 peakWhileServing(const QStringList &command, qint64 frameBytes, QString &failure)
{
    QTemporaryDir ports;
    ::chmod(QFile::encodeName(ports.path()).constData(), 0777);
    QProcess sim;
    // Under AddressSanitizer, freed blocks wait in a quarantine of up to
    // 256 MB, which would count here as the program's own memory.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Options already set by the caller are kept, with the new ones joined on after a colon.
    const QString asanOptions = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (asanOptions.isEmpty() ? QString() : asanOptions + u':')
                           + QStringLiteral("quarantine_size_mb=0:thread_local_quarantine_size_kb=0"));
    sim.setProcessEnvironment(environment);
    sim.start(command.first(), command.mid(1) + QStringList{"--ports-dir", ports.path(), "--analyzer", "--rate", "0"});
    if (!sim.waitForStarted(5000)) {
        failure = QStringLiteral("km40sim did not start");
        return -1;
    }
    const QString link = ports.filePath("com1");
    // The port link is the sign that the program is ready. The wait also ends after 5 s or when
    // the program has stopped, as it does on a refused file. qWait() runs the event loop, without
    // which sim.state() would not notice the exit.
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo(link).isSymLink() && clock.elapsed() < 5000 && sim.state() == QProcess::Running)
        QTest::qWait(20);
    qint64 peak = -1;
    // Without a link nothing was served, and what the program wrote to its error output becomes
    // the failure text.
    if (!QFileInfo(link).isSymLink()) {
        failure = QString::fromLocal8Bit(sim.readAllStandardError());
    } else {
        SlaveLine line(link);
        // The first call collects data for the marker check. The second keeps the line busy for up
        // to another second, so that the peak covers steady serving and not just the start.
        const QByteArray bytes = line.receive(3000, 3 * frameBytes);
        line.receive(1000);
        // Two markers show that frames really arrived. For a recording holding a single marker
        // they also show that it was played more than once. The peak has to be read now, while the
        // process is alive, because its /proc entry goes away with it.
        if (markerCount(bytes) >= 2)
            peak = kilobytesOf(sim.processId(), "VmHWM");
        else
            failure = QStringLiteral("%1 bytes served").arg(bytes.size());
    }
    sim.terminate();
    sim.waitForFinished(5000);
    return peak;
}

// Starts the program and waits until it has printed its export line, then takes the slave, the
// link and the directory from the output. After 5 s, or if the program ends first, the result
// holds the process and empty strings, so the caller's own checks fail.
Started start(const QStringList &arguments,
              const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    Started started;
    started.process = std::make_unique<QProcess>();
    started.process->setProcessEnvironment(environment);
    started.process->start(Simulator, arguments);
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    // Output comes in pieces of any size. The final line break is required too, or a directory cut
    // in the middle could be taken for the whole.
    while (!out.contains("export KM40_PORTS_DIR=") || !out.endsWith('\n')) {
        if (clock.elapsed() > 5000 || started.process->state() == QProcess::NotRunning)
            return started;
        started.process->waitForReadyRead(100);
        out += started.process->readAllStandardOutput();
    }
    // From a line such as "port COM3: /tmp/x/com3 -> /dev/pts/4" the link is the part between the
    // first ": " and the " -> ", here "/tmp/x/com3".
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("slave: "))
            started.slave = QString::fromLocal8Bit(line.mid(7));
        else if (line.startsWith("port ") && line.contains(": ") && line.contains(" -> "))
            started.link =
                QString::fromLocal8Bit(line.mid(line.indexOf(": ") + 2, line.indexOf(" -> ") - line.indexOf(": ") - 2));
    }
    // The last line; a folder's line break, quoted, may run it over two.
    const qsizetype exportAt = out.indexOf("export KM40_PORTS_DIR=");
    // chopped(1) drops the line break that the loop above has made sure is there.
    started.exportLine = QString::fromLocal8Bit(out.mid(exportAt).chopped(1));
    started.portsDir = exportedBy(started.exportLine);
    return started;
}

// isSymLink() looks at the link itself and is true even when its target is gone. exists() follows
// the link and would be false for a dangling one, so the tests that expect a link to be removed
// ask isSymLink() as well.
bool isLinkTo(const QString &link, const QString &target)
{
    return QFileInfo(link).isSymLink() && QFileInfo(link).symLinkTarget() == target;
}

} // namespace

// These tests treat the simulator as a separate program: start() runs it, a SlaveLine talks to it
// through the link as a terminal program would, and a signal or the end of its input stops it.
// Nothing in its memory can be seen, so the checks rest on replies, printed text, exit codes, the
// file system and /proc. Port directories are temporary, so a run meets no link left by another.
class SimProcessTest : public QObject {
    Q_OBJECT

private slots:
    void linksItsLineAndSaysWhere();
    void takesThePortsDirectoryFromTheEnvironment();
    void makesATemporaryPortsDirectoryOfItsOwn();
    void removesItsLinkWhenStopped_data();
    void removesItsLinkWhenStopped();
    void hangUpFaultClosesTheLineAndExits();
    void replacesAStaleLinkButNotALiveOne();
    void logsFramesWhenVerbose();
    void jumpersChangeWhileItRuns_data();
    void jumpersChangeWhileItRuns();
    void exportLineIsShellQuoted_data();
    void exportLineIsShellQuoted();
    void analyzerModeHeldInBoundedMemoryWhileTheLineIsClosed();
    void replayTakesOnlyWhatItCanServe_data();
    void replayTakesOnlyWhatItCanServe();
    void help();
    void badOptions_data();
    void badOptions();
};

void SimProcessTest::linksItsLineAndSaysWhere()
{
    QTemporaryDir ports;
    // The directory does not exist yet, so the program has to make it before it can place the
    // link. The port name COM3 becomes the lower-case file name com3.
    const QString dir = ports.filePath(QStringLiteral("made-by-the-simulator"));
    Started sim = start({"--ports-dir", dir, "--port", "COM3", "--model", "KM40C"});
    QVERIFY(sim.process->state() == QProcess::Running);
    QCOMPARE(sim.portsDir, dir);
    QCOMPARE(sim.link, dir + "/com3");
    QVERIFY(sim.slave.startsWith("/dev/pts/"));
    QVERIFY(isLinkTo(sim.link, sim.slave));

    SlaveLine line(sim.link);
    QVERIFY(line.isOpen());
    // The reply repeats the command and adds the type code as two hex digits. KM40C has code 20,
    // which is 14; the default model's 10 gives the "M000A" seen in later tests.
    QCOMPARE(line.exchange("M00\r\n"), QByteArray("M0014\r\n"));
    sim.process->terminate();
    QVERIFY(sim.process->waitForFinished(5000));
}

void SimProcessTest::takesThePortsDirectoryFromTheEnvironment()
{
    QTemporaryDir ports;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No --ports-dir is given below, so the variable is the one source for the directory.
    environment.insert("KM40_PORTS_DIR", ports.path());
    Started sim = start({}, environment);
    QCOMPARE(sim.portsDir, ports.path());
    QVERIFY(isLinkTo(ports.filePath("com1"), sim.slave));
    sim.process->terminate();
    QVERIFY(sim.process->waitForFinished(5000));
    QVERIFY(!QFileInfo(ports.filePath("com1")).isSymLink());
    QVERIFY(QFileInfo(ports.path()).isDir()); // not its own: it stays
}

void SimProcessTest::makesATemporaryPortsDirectoryOfItsOwn()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A variable inherited from the shell that runs the tests would otherwise choose the
    // directory, and this case would not be reached.
    environment.remove("KM40_PORTS_DIR");
    Started sim = start({}, environment);
    QVERIFY(!sim.portsDir.isEmpty());
    QVERIFY(isLinkTo(sim.portsDir + "/com1", sim.slave));
    sim.process->terminate();
    QVERIFY(sim.process->waitForFinished(5000));
    // Here the directory itself must go, not just the link in it, because the program made it for
    // this run.
    QVERIFY(!QFileInfo::exists(sim.portsDir));
}

void SimProcessTest::removesItsLinkWhenStopped_data()
{
    QTest::addColumn<int>("signal"); // 0: end of input
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("end of input") << 0;
}

void SimProcessTest::removesItsLinkWhenStopped()
{
    QFETCH(int, signal);
    QTemporaryDir ports;
    Started sim = start({"--ports-dir", ports.path(), "--analyzer"});
    QVERIFY(isLinkTo(sim.link, sim.slave));
    {
        // Stopped while a program has the line open and the stream runs.
        SlaveLine line(sim.link);
        // No command was sent, so receiving anything shows that --analyzer started the stream by
        // itself.
        QVERIFY(!line.receive(200).isEmpty());
        if (signal == 0)
            sim.process->closeWriteChannel();
        else
            ::kill(pid_t(sim.process->processId()), signal);
        // The wait is inside the block so that the line is still open while the program shuts
        // down. After the block the SlaveLine is gone.
        QVERIFY(sim.process->waitForFinished(5000));
    }
    // QProcess reports a death by signal as CrashExit. NormalExit with code 0 therefore means that
    // the program caught the signal and ended by its own path, where the link is removed.
    QCOMPARE(sim.process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process->exitCode(), 0);
    QVERIFY(!QFileInfo(sim.link).isSymLink());
}

void SimProcessTest::hangUpFaultClosesTheLineAndExits()
{
    QTemporaryDir ports;
    Started sim = start({"--ports-dir", ports.path(), "--hangup-after", "0.5"});
    SlaveLine line(sim.link);
    QVERIFY(line.isOpen());
    // The exchange comes first to show that the line worked, so that the hang-up after it is a
    // change and not a line that was dead from the start.
    QCOMPARE(line.exchange("M00\r\n"), QByteArray("M000A\r\n"));
    QVERIFY(line.waitForHangUp(5000));
    QVERIFY(sim.process->waitForFinished(5000));
    // A hang-up asked for by option counts as a normal end, with the link removed as for a signal.
    QCOMPARE(sim.process->exitCode(), 0);
    QVERIFY(!QFileInfo(sim.link).isSymLink());
}

void SimProcessTest::replacesAStaleLinkButNotALiveOne()
{
    QTemporaryDir ports;
    const QString link = ports.filePath("com1");
    // This link points at a terminal that does not exist, as one left behind by a killed run
    // would. The first program has to replace it.
    QVERIFY(QFile::link("/dev/pts/no-such-terminal", link));
    Started first = start({"--ports-dir", ports.path()});
    QVERIFY(isLinkTo(link, first.slave));

    // The second program finds the same link, but now its terminal exists. It must give up with
    // code 1, not the 2 used for bad arguments.
    QProcess second;
    second.start(Simulator, {"--ports-dir", ports.path()});
    QVERIFY(second.waitForFinished(5000));
    QCOMPARE(second.exitCode(), 1);
    QVERIFY(second.readAllStandardError().contains("already exists"));
    // The link still names the first program's terminal, so the second neither replaced it nor
    // removed it on its way out.
    QVERIFY(isLinkTo(link, first.slave));

    first.process->terminate();
    QVERIFY(first.process->waitForFinished(5000));
}

void SimProcessTest::logsFramesWhenVerbose()
{
    QTemporaryDir ports;
    Started sim = start({"--ports-dir", ports.path(), "-v"});
    SlaveLine line(sim.link);
    QCOMPARE(line.exchange("M00\r\n"), QByteArray("M000A\r\n"));
    // M01 gets no answer, so the exchange comes back empty. The log is then the one place where
    // the frame shows.
    QCOMPARE(line.exchange("M01\r\n"), QByteArray());
    sim.process->terminate();
    QVERIFY(sim.process->waitForFinished(5000));
    // The log is read after the program has ended, so that no line is still on its way.
    const QByteArray log = sim.process->readAllStandardError();
    // The doubled backslashes match the two characters \r and \n as text: the log prints control
    // bytes in escaped form and keeps each frame on one line.
    QVERIFY2(log.contains("<- M00\\r\\n  identify"), log.constData());
    QVERIFY2(log.contains("-> M000A\\r\\n"), log.constData());
    QVERIFY2(log.contains("<- M01\\r\\n  (not understood: no reply)"), log.constData());
}

void SimProcessTest::jumpersChangeWhileItRuns_data()
{
    QTest::addColumn<QByteArray>("input"); // empty: the signal
    QTest::addColumn<int>("signal");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("said");

    QTest::newRow("open, typed") << QByteArray("open\n") << 0 << QByteArray("M0A00\r\n")
                                 << QByteArray("km40sim: jumper test byte 0x00 (J0 open, J1 open)\n");
    // In 0x81 bit 0 is set and bit 1 is clear, hence J0 closed and J1 open. Bit 7 belongs to
    // neither jumper but must still appear in the reply.
    QTest::newRow("a whole byte, typed") << QByteArray("jumper-test 0x81\n") << 0 << QByteArray("M0A81\r\n")
                                         << QByteArray("km40sim: jumper test byte 0x81 (J0 closed, J1 open)\n");
    QTest::newRow("SIGUSR1 opens") << QByteArray() << int(SIGUSR1) << QByteArray("M0A00\r\n")
                                   << QByteArray("km40sim: jumper test byte 0x00 (J0 open, J1 open)\n");
}

void SimProcessTest::jumpersChangeWhileItRuns()
{
    QFETCH(QByteArray, input);
    QFETCH(int, signal);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, said);

    QTemporaryDir ports;
    Started sim = start({"--ports-dir", ports.path()});
    SlaveLine line(sim.link);
    // By default the jumpers are closed: the closed-jumper test passes.
    QCOMPARE(line.exchange("M0A\r\n"), QByteArray("M0A03\r\n"));
    if (signal != 0)
        ::kill(pid_t(sim.process->processId()), signal);
    else
        sim.process->write(input);
    // kill() and write() return before the program has acted. Waiting for its printed line makes
    // sure that the change is done before the next M0A asks for it. start() has already read the
    // opening text, so `out` can be compared whole.
    QElapsedTimer clock;
    clock.start();
    QByteArray out;
    while (!out.endsWith('\n') && clock.elapsed() < 5000) {
        sim.process->waitForReadyRead(100);
        out += sim.process->readAllStandardOutput();
    }
    QCOMPARE(out, said);
    QCOMPARE(line.exchange("M0A\r\n"), reply);
    if (signal == SIGUSR1) {
        // SIGUSR2 closes them again.
        ::kill(pid_t(sim.process->processId()), SIGUSR2);
        // Any output is enough here: it shows that SIGUSR2 was handled, and the reply below tells
        // the new state.
        QVERIFY(sim.process->waitForReadyRead(5000));
        QCOMPARE(line.exchange("M0A\r\n"), QByteArray("M0A03\r\n"));
    }
    // A line it does not understand says so and changes nothing.
    const QByteArray before = line.exchange("M0A\r\n");
    // waitForReadyRead() watches the current read channel alone. The message comes on standard
    // error, so without this switch the wait would miss it.
    sim.process->setReadChannel(QProcess::StandardError);
    sim.process->write("shut\n");
    QVERIFY(sim.process->waitForReadyRead(5000));
    QVERIFY(sim.process->readAllStandardError().startsWith("km40sim: 'shut' is not understood"));
    QCOMPARE(line.exchange("M0A\r\n"), before);
    // Closing the input stops the program, which also shows that the line it rejected did not end
    // its reading.
    sim.process->closeWriteChannel();
    QVERIFY(sim.process->waitForFinished(5000));
    QCOMPARE(sim.process->exitCode(), 0);
}

void SimProcessTest::exportLineIsShellQuoted_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "ports-1.0_a";
    QTest::newRow("blanks") << "my ports  dir";
    // Without quotes the shell would split at the blanks and export just the part up to "my". The
    // two blanks in a row also show that none are merged.
    QTest::newRow("single quotes") << "it's 'here'";
    QTest::newRow("double quotes and a backslash") << "\"ports\" \\ dir";
    // Double quotes would not do for this row: the shell still expands a dollar and backticks
    // inside them.
    QTest::newRow("dollar, backticks, a glob") << "$HOME `id` $(id) *";
    QTest::newRow("a line break") << "two\nlines";
}

void SimProcessTest::exportLineIsShellQuoted()
{
    QFETCH(QString, folder);
    QTemporaryDir ports;
    const QString dir = ports.filePath(folder);
    // The program gets its arguments directly, with no shell between, so the folder name arrives
    // unchanged and the quoting tested is the program's own.
    Started sim = start({"--ports-dir", dir});
    QVERIFY(sim.process->state() == QProcess::Running);
    // Pasted into a shell, the line exports the folder itself.
    QCOMPARE(sim.portsDir, dir);
    QVERIFY(isLinkTo(dir + "/com1", sim.slave));
    if (folder == QLatin1String("ports-1.0_a"))
        QCOMPARE(sim.exportLine, "export KM40_PORTS_DIR=" + dir); // nothing to quote
    sim.process->terminate();
    QVERIFY(sim.process->waitForFinished(5000));
}

// Analyzer mode outlives the line, but while nobody has it open nothing
// piles up, in the line or in the simulator, and the log says so once.
void SimProcessTest::analyzerModeHeldInBoundedMemoryWhileTheLineIsClosed()
{
    QTemporaryDir ports;
    // With rate 0 the stream is not slowed down, which makes any pile-up grow fast enough to see.
    // -v is needed for the log lines checked below.
    Started sim = start({"--ports-dir", ports.path(), "--rate", "0", "-v"});
    const qint64 pid = sim.process->processId();
    {
        SlaveLine line(sim.link);
        // The reply to M0B comes first and the stream follows on the same line, so just the start
        // is compared. Leaving the block closes the line while the stream runs.
        QVERIFY(line.exchange("M0B\r\n", 300).startsWith("M0B\r\n"));
    }
    // The program needs a moment to notice that the line was closed and to write its message.
    QTest::qWait(200);
    // Reading also empties the buffer, so the later read shows just what was logged during the two
    // seconds.
    const QByteArray logBefore = sim.process->readAllStandardError();
    QVERIFY2(logBefore.contains("analyzer stream held until the line is opened again"), logBefore.constData());
    const qint64 rssClosed = kilobytesOf(pid, "VmRSS");
    QVERIFY(rssClosed > 0);
    // As fast as a reader takes it, two seconds would be hundreds of megabytes.
    QTest::qWait(2000);
    const qint64 rssLater = kilobytesOf(pid, "VmRSS");
    // Up to 4096 kB of growth is let through, since a process's resident size moves a little by
    // itself.
    QVERIFY2(rssLater - rssClosed < 4096, qPrintable(QStringLiteral("%1 -> %2 kB").arg(rssClosed).arg(rssLater)));
    QCOMPARE(sim.process->readAllStandardError(), QByteArray()); // nothing logged while closed

    // No new M0B is sent: opening the line again must be enough to let the stream go on.
    SlaveLine line(sim.link);
    // Reading may start in the middle of a frame. A stretch of 5 * 544 = 2720 bytes then still
    // holds at least four whole markers, though not always five.
    QVERIFY(markerCount(line.receive(3000, 5 * 544)) >= 4);
    sim.process->terminate();
    QVERIFY(sim.process->waitForFinished(5000));
}

void SimProcessTest::replayTakesOnlyWhatItCanServe_data()
{
    // The kind picks the file that the test builds, and the refusal is a part of the expected
    // error text.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal"); // empty: served
    QTest::newRow("recording") << "recording"
                               << "";
    QTest::newRow("part of one frame, with its marker") << "part with marker"
                                                        << "";
    QTest::newRow("large sparse file, frames at both ends") << "sparse recording"
                                                            << "";
    QTest::newRow("empty") << "empty"
                           << "the file is empty";
    QTest::newRow("truncated: part of one frame, no marker") << "part without marker"
                                                             << "no sync marker";
    QTest::newRow("large sparse file, no marker") << "sparse"
                                                  << "no sync marker";
    QTest::newRow("missing") << "missing"
                             << "No such file or directory";
    QTest::newRow("unreadable") << "unreadable"
                                << "Permission denied";
    QTest::newRow("directory") << "directory"
                               << "a directory, not a regular file";
    QTest::newRow("FIFO without a writer") << "fifo"
                                           << "a FIFO, not a regular file";
    QTest::newRow("/dev/zero") << "/dev/zero"
                               << "a character device, not a regular file";
}

void SimProcessTest::replayTakesOnlyWhatItCanServe()
{
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    // QTemporaryDir gives access to its owner alone. Other users must be able to pass through it,
    // so that the "unreadable" case is refused by the file's own mode and not by the directory's.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    QString path = dir.filePath("replay.raw");
    sim::AnalyzerStream stream;
    QByteArray frames;
    for (int i = 0; i < 4; ++i)
        frames += stream.nextFrame(i);
    // Writes the bytes at the start and, when a size is given, once more at the very end. The gap
    // between is a hole that reads as zeros and takes almost no disk space, so a 1 GB file is made
    // at once.
    const auto write = [&path](const QByteArray &bytes, qint64 size = -1) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        if (size >= 0) {
            QVERIFY(file.resize(size));
            QVERIFY(file.seek(size - bytes.size()));
            QCOMPARE(file.write(bytes), bytes.size());
        }
    };
    const qint64 gigabyte = qint64(1) << 30;
    QStringList command{Simulator};
    // The two partial files are cut from the first 544-byte frame, whose marker is at 3 to 31. The
    // first 200 bytes include it. Bytes 40 to 339 start after it and end long before the next one
    // at 547.
    if (kind == "recording")
        write(frames);
    else if (kind == "part with marker")
        write(frames.left(200));
    else if (kind == "sparse recording")
        write(frames, gigabyte);
    else if (kind == "empty")
        write({});
    else if (kind == "part without marker")
        write(frames.mid(40, 300));
    else if (kind == "sparse")
        write(QByteArray(100, '\x40'), gigabyte);
    else if (kind == "directory")
        path = dir.path();
    else if (kind == "fifo")
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (kind == "/dev/zero")
        path = kind;
    else if (kind == "unreadable") {
        // The content is a good recording, so the missing permission is the one reason left to
        // refuse it.
        write(frames);
        QVERIFY(QFile::setPermissions(path, {}));
        if (::geteuid() == 0) // root reads anything: as the user nobody
            command = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", Simulator};
    } else
        QCOMPARE(kind, QString("missing"));
    // A failed check inside the lambda leaves just the lambda. Without this test the function
    // would go on with a file that was not made.
    if (QTest::currentTestFailed())
        return;

    if (!refusal.isEmpty()) {
        // At once, with one line, and before any port link appears.
        QTemporaryDir ports;
        QProcess sim;
        sim.start(command.first(), command.mid(1) + QStringList{"--ports-dir", ports.path(), "--replay", path});
        // The limit matters for the odd kinds: opening a FIFO to read normally waits for a writer,
        // and /dev/zero has no end, so a plain attempt to read them could hang.
        QVERIFY(sim.waitForFinished(5000));
        // Code 2 is the one that bad options give too, as the file is checked together with the
        // arguments.
        QCOMPARE(sim.exitCode(), 2);
        const QByteArray error = sim.readAllStandardError();
        QCOMPARE(error.count('\n'), 1);
        QVERIFY2(error.startsWith("km40sim: --replay: " + QFile::encodeName(path) + ": "), error.constData());
        QVERIFY2(error.contains(refusal.toUtf8()), error.constData());
        // A refused file must leave no link, or another program could open a port that nobody
        // serves.
        QVERIFY(!QFileInfo(ports.filePath("com1")).isSymLink());
        return;
    }
    // Served from disk: beside the same program serving a recording of a
    // few frames (the reference, measured in the same run and build), the
    // 1 GB file costs no memory of its size.
    const QString reference = dir.filePath("reference.raw");
    {
        QFile file(reference);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(frames), frames.size());
    }
    QString failure;
    // The reference goes through the same function with the same amount of data asked for, so the
    // file is the one difference between the two peaks.
    const qint64 referencePeak = peakWhileServing({Simulator, "--replay", reference}, frames.size(), failure);
    QVERIFY2(referencePeak > 0, qPrintable(failure));
    const qint64 peak = peakWhileServing(command + QStringList{"--replay", path}, frames.size(), failure);
    QVERIFY2(peak > 0, qPrintable(failure));
    // The difference is limited, not the peak itself, because a build with a sanitizer needs far
    // more memory in both runs. 16 * 1024 kB is 16 MB, while a file of 1 GB held in memory would
    // add about 1048576 kB.
    QVERIFY2(peak - referencePeak < 16 * 1024,
             qPrintable(QStringLiteral("%1 kB against %2 kB").arg(peak).arg(referencePeak)));
}

void SimProcessTest::help()
{
    QProcess process;
    // No port directory is given, because the program is expected to print its help and end
    // without opening a line.
    process.start(Simulator, {"--help"});
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray text = process.readAllStandardOutput();
    // The option is also the failure message, so a missing one is named.
    for (const char *option : {"--model", "--ports-dir", "--port", "--analyzer", "--rate", "--samples", "--jumpers",
                               "--button", "--silent", "--nak", "--reply-delay", "--garbage", "--stall-after",
                               "--hangup-after", "--hangup-after-frames", "--forget-writes", "--verbose"})
        QVERIFY2(text.contains(option), option);
}

void SimProcessTest::badOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown option") << QStringList{"--frobnicate"};
    QTest::newRow("bad model") << QStringList{"--model", "KM99"};
}

void SimProcessTest::badOptions()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    process.start(Simulator, arguments);
    QVERIFY(process.waitForFinished(5000));
    // Wrong usage ends with 2, and the error text has to point the user to --help.
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().contains("--help"));
}

QTEST_GUILESS_MAIN(SimProcessTest)
#include "tst_sim_process.moc"
