// km40ctl.exe of the Windows package under wine, against km40sim on a
// pseudo-terminal that the prefix takes as a COM port: the commands, their
// output and exit codes as on Linux, a busy port and ports that are none.
#include "tests/km40ctl/SimAndCtl.h"
#include "tests/km40ctl/SyncMarker.h"
#include "tests/wine/WinePrefix.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <optional>

#include <csignal>
#include <sys/types.h>

namespace {

// Frames whose samples are all `sample`: whichever frames a capture gets and
// however its reads are cut, its rows are the same.
QByteArray steadyFrames(std::uint8_t sample, int frames)
{
    // The length 3 is given because the header holds a zero byte, at which a plain C string would
    // end. Its first two bytes come back in the CSV as the status columns 129 (0x81) and 1.
    QByteArray frame = QByteArray("\x81\x01\x00", 3) + syncMarker() + QByteArray(512, char(sample));
    return frame.repeated(frames);
}

} // namespace

// The tests share one prefix, but each makes its own simulator and links COM1 to it anew, so no
// test depends on the ports another left behind.
class WineKm40ctlTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the tests and skips them all if it fails, so they may use
    // prefix_ unchecked.
    void initTestCase();
    void identifyNamesTheModel_data();
    void identifyNamesTheModel();
    void readGivesTheRecordAsJson();
    void writeIsVerified();
    void captureWritesTheRowsOfLinux_data();
    void captureWritesTheRowsOfLinux();
    void interruptKeepsTheWholeFramesAndFreesThePort();
    void busyPortExitsThree();
    void noSuchPortExitsThree_data();
    void noSuchPortExitsThree();

private:
    // km40ctl.exe with `arguments`, its port COM1 the line of `sim`.
    CtlResult runOn(const RunningSimulator &sim, const QStringList &arguments);
    // Leaves the ports as they are linked. Use it instead of runOn() while another program of the
    // prefix must stay alive, since linking ends them all.
    CtlResult run(const QStringList &arguments);

    std::optional<WinePrefix> prefix_;
};

void WineKm40ctlTest::initTestCase()
{
    prefix_.emplace();
    QVERIFY2(prefix_->failure().isEmpty(), qPrintable(prefix_->failure()));
}

CtlResult WineKm40ctlTest::run(const QStringList &arguments)
{
    QProcess ctl;
    prefix_->start(ctl, QStringLiteral("km40ctl"), arguments);
    return finishCtl(ctl);
}

CtlResult WineKm40ctlTest::runOn(const RunningSimulator &sim, const QStringList &arguments)
{
    // If linking fails, km40ctl is not run and the caller gets a default-made result.
    if (!prefix_->linkPorts({{QStringLiteral("COM1"), lineOf(sim.portsDir())}}))
        return {};
    return run(arguments);
}

void WineKm40ctlTest::identifyNamesTheModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("typeCode");
    QTest::newRow("KM40A") << "KM40A" << QByteArray("8");
    QTest::newRow("KM40B") << "KM40B" << QByteArray("10");
    QTest::newRow("KM40C") << "KM40C" << QByteArray("20");
}

void WineKm40ctlTest::identifyNamesTheModel()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, typeCode);
    RunningSimulator sim({"--model", model});
    QVERIFY(sim.isReady());
    const CtlResult result = runOn(sim, {"identify", "-p", "COM1"});
    QCOMPARE(result.exitCode, 0);
    // The Windows program ends its lines with CR LF; they are brought to LF so that the expected
    // text is the one Linux gives.
    QCOMPARE(QByteArray(result.out).replace("\r\n", "\n"),
             "port: COM1\nmodel: " + model.toLatin1() + "\ntypeCode: " + typeCode + '\n');
}

void WineKm40ctlTest::readGivesTheRecordAsJson()
{
    RunningSimulator sim({"--model", "KM40B", "--settings", "1B02"});
    QVERIFY(sim.isReady());
    const CtlResult windows = runOn(sim, {"read", "-p", "COM1", "--json"});
    QCOMPARE(windows.exitCode, 0);
    // The Linux km40ctl asks the same simulator, after runOn() has seen the Windows one to its
    // end. The outputs are compared as JSON objects, so line ends and spacing do not count.
    const CtlResult linux = runCtl(sim.portsDir(), {"read", "-p", "COM1", "--json"});
    QCOMPARE(linux.exitCode, 0);
    const QJsonObject read = QJsonDocument::fromJson(windows.out).object();
    QCOMPARE(read, QJsonDocument::fromJson(linux.out).object());
    QCOMPARE(read.value("record").toString(), QStringLiteral("1B02"));
    QCOMPARE(read.value("model").toString(), QStringLiteral("KM40B"));
}

void WineKm40ctlTest::writeIsVerified()
{
    RunningSimulator sim({"--model", "KM40B"});
    QVERIFY(sim.isReady());
    const CtlResult written =
        runOn(sim,
              {"write", "-p", "COM1", "--letter", "3", "--relay-mode", "trigger", "--arming", "off", "--tarvel", "off",
               "--interval", "30", "--silent-alarm", "on", "--indication", "partitions"});
    QVERIFY2(written.exitCode == 0, written.err.constData());
    // A second process reads back from the same simulator, so the values checked are those the
    // receiver holds, not an echo of the write's arguments.
    const CtlResult read = run({"read", "-p", "COM1", "--json"});
    QCOMPARE(read.exitCode, 0);
    const QJsonObject settings = QJsonDocument::fromJson(read.out).object().value("settings").toObject();
    QCOMPARE(settings.value("letter").toInt(), 3);
    QCOMPARE(settings.value("relayMode").toString(), QStringLiteral("trigger"));
    QCOMPARE(settings.value("interval").toInt(), 30);
    QCOMPARE(settings.value("silentAlarm").toBool(), true);
    QCOMPARE(settings.value("indication").toString(), QStringLiteral("partitions"));
}

void WineKm40ctlTest::captureWritesTheRowsOfLinux_data()
{
    QTest::addColumn<int>("sample");
    QTest::newRow("00h-7Fh: below zero") << 0x20;
    QTest::newRow("80h-FFh: above zero") << 0xE0;
}

void WineKm40ctlTest::captureWritesTheRowsOfLinux()
{
    QFETCH(int, sample);
    QTemporaryDir dir;
    const QString recording = dir.filePath("steady.raw");
    {
        // The block closes the file, which flushes the frames to disk before the simulator is
        // given its path.
        QFile file(recording);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(steadyFrames(std::uint8_t(sample), 4));
    }
    // Not in analyzer mode at first: --analyzer switches it.
    RunningSimulator sim({"--replay", recording});
    QVERIFY(sim.isReady());
    const QString windowsCsv = dir.filePath("Спектр windows.csv");
    const CtlResult windows =
        runOn(sim, {"capture", "-p", "COM1", "--analyzer", "-n", "3", "--csv", WinePrefix::windowsPath(windowsCsv)});
    QVERIFY2(windows.exitCode == 0, windows.err.constData());
    // No --analyzer here: this capture relies on the Windows one before it having switched the
    // simulator, so the two cannot trade places.
    const CtlResult linux =
        runCtl(sim.portsDir(), {"capture", "-p", "COM1", "-n", "3", "--csv", dir.filePath("linux.csv")});
    QCOMPARE(linux.exitCode, 0);

    QFile written(windowsCsv);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray csv = written.readAll();
    QFile expected(dir.filePath("linux.csv"));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    // Compared byte for byte, so the line ends must match those of Linux too.
    QCOMPARE(csv, expected.readAll());
    const QList<QByteArray> lines = csv.trimmed().split('\n');
    // One heading line and 510 rows for each of the 3 frames: 1531 lines.
    QCOMPARE(lines.size(), 1 + 3 * 510);
    // The sample 0x20 (32) must give -32, and 0xE0 (224) must give 255 - 224 = 31.
    const int value = sample <= 0x7F ? -sample : 255 - sample;
    // The first frame's last row: index, kHz, byte, value, the status bytes (then the level).
    const QByteArray lastOfFirst =
        "1,510,23.906250," + QByteArray::number(sample) + ',' + QByteArray::number(value) + ",129,1,";
    QVERIFY2(lines.value(510).startsWith(lastOfFirst), lines.value(510).constData());
    // No hidden file named after the CSV may stay beside it. QDir::Hidden is needed, as names with
    // a leading dot are not listed otherwise.
    QVERIFY(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(".Спектр").isEmpty());
}

void WineKm40ctlTest::interruptKeepsTheWholeFramesAndFreesThePort()
{
    // Wine gives a console program a Unix SIGINT as the console's Ctrl+C.
    RunningSimulator sim({"--analyzer", "--model", "KM40B"});
    QVERIFY(sim.isReady());
    QVERIFY(prefix_->linkPorts({{QStringLiteral("COM1"), lineOf(sim.portsDir())}}));
    QTemporaryDir dir;
    const QString csv = dir.filePath("frames.csv");
    QProcess capture;
    // The frame count is far more than the test waits for, so the capture ends by the signal and
    // not by itself.
    prefix_->start(capture, QStringLiteral("km40ctl"),
                   {"capture", "-p", "COM1", "-n", "100000", "-v", "--csv", WinePrefix::windowsPath(csv)});
    QVERIFY(capture.waitForStarted(10000));
    QByteArray log;
    // Each try adds what has newly arrived to the log. The wait also ends when the program does,
    // so an early exit fails at the next check with its log instead of using up the 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(
        (log += capture.readAllStandardError()).count("RX") > 20 || capture.state() != QProcess::Running, 30000);
    QVERIFY2(capture.state() == QProcess::Running, log.constData());
    ::kill(pid_t(capture.processId()), SIGINT);
    const CtlResult ended = finishCtl(capture);
    // 128 + 2, the shell's exit code for a program ended by SIGINT.
    QCOMPARE(ended.exitCode, 130);

    QFile written(csv);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = written.readAll().trimmed().split('\n');
    QVERIFY(lines.size() > 1);
    // Without the heading, the rows must be a multiple of 510: 1021 lines are two whole frames,
    // while 1100 would mean a frame cut short.
    QCOMPARE((lines.size() - 1) % 510, 0);
    // run(), not runOn(): linking again would end the prefix's programs and so free a port that
    // was still held. Only exit code 3 is ruled out; whether identify succeeds is not tested here.
    const CtlResult next = run({"identify", "-p", "COM1"});
    QVERIFY2(next.exitCode != 3, next.err.constData()); // the port was let go
}

void WineKm40ctlTest::busyPortExitsThree()
{
    RunningSimulator sim({"--analyzer"});
    QVERIFY(sim.isReady());
    QVERIFY(prefix_->linkPorts({{QStringLiteral("COM1"), lineOf(sim.portsDir())}}));
    QProcess holder;
    // The CSV goes to the null device, as only the hold on the port matters.
    prefix_->start(holder, QStringLiteral("km40ctl"), {"capture", "-p", "COM1", "-n", "100000", "-v", "--csv", "NUL"});
    QVERIFY(holder.waitForStarted(10000));
    // It holds the port once its reads show in its wire log.
    QByteArray log;
    QTRY_VERIFY_WITH_TIMEOUT(
        (log += holder.readAllStandardError()).contains("RX") || holder.state() != QProcess::Running, 30000);
    QVERIFY2(holder.state() == QProcess::Running, log.constData());

    // runOn() would end the holder while linking, and the port would be free.
    const CtlResult second = run({"identify", "-p", "COM1"});
    QCOMPARE(second.exitCode, 3);
    // A port that does not exist also gives exit code 3, so the message has to tell the two apart.
    QVERIFY2(second.err.contains("busy"), second.err.constData());
    holder.kill();
    holder.waitForFinished(5000);
}

void WineKm40ctlTest::noSuchPortExitsThree_data()
{
    QTest::addColumn<QString>("port");
    QTest::newRow("a COM port that is not there") << "COM7";
    QTest::newRow("the null device") << "NUL";
    QTest::newRow("a printer port") << "LPT1";
    // The port text is C:\ab, an ordinary path on the prefix's C: drive; the test looks for it
    // afterwards as drive_c/ab.
    QTest::newRow("a file") << "C:\\ab";
    QTest::newRow("a device path") << "\\\\.\\C:";
}

void WineKm40ctlTest::noSuchPortExitsThree()
{
    QFETCH(QString, port);
    RunningSimulator sim({});
    QVERIFY(sim.isReady());
    const CtlResult result = runOn(sim, {"identify", "-p", port});
    QCOMPARE(result.exitCode, 3);
    QVERIFY(result.out.isEmpty());
    // Trying a path as a port must not create a file there. This matters for the row "a file" and
    // holds trivially for the others.
    QVERIFY(!QFileInfo::exists(prefix_->path() + "/drive_c/ab"));
}

QTEST_GUILESS_MAIN(WineKm40ctlTest)
#include "tst_wine_km40ctl.moc"
