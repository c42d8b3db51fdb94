// The km40sim program: its port link, its printed instructions, its options,
// and that it removes its link however it is stopped.
#include "tests/support/SlaveLine.h"

#include <QtTest>

#include <csignal>
#include <memory>

namespace {

const QString Simulator = QStringLiteral(KM40SIM_PATH);

// A running km40sim and what it printed on start.
struct Started {
    std::unique_ptr<QProcess> process;
    QString slave;
    QString link;
    QString portsDir;
};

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
    while (!out.contains("export KM40_PORTS_DIR=") || !out.endsWith('\n')) {
        if (clock.elapsed() > 5000 || started.process->state() == QProcess::NotRunning)
            return started;
        started.process->waitForReadyRead(100);
        out += started.process->readAllStandardOutput();
    }
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("slave: "))
            started.slave = QString::fromLocal8Bit(line.mid(7));
        else if (line.startsWith("port ") && line.contains(": ") && line.contains(" -> "))
            started.link =
                QString::fromLocal8Bit(line.mid(line.indexOf(": ") + 2, line.indexOf(" -> ") - line.indexOf(": ") - 2));
        else if (line.startsWith("export KM40_PORTS_DIR="))
            started.portsDir = QString::fromLocal8Bit(line.mid(22));
    }
    return started;
}

bool isLinkTo(const QString &link, const QString &target)
{
    return QFileInfo(link).isSymLink() && QFileInfo(link).symLinkTarget() == target;
}

} // namespace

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
    void help();
    void badOptions_data();
    void badOptions();
};

void SimProcessTest::linksItsLineAndSaysWhere()
{
    QTemporaryDir ports;
    const QString dir = ports.filePath(QStringLiteral("made-by-the-simulator"));
    Started sim = start({"--ports-dir", dir, "--port", "COM3", "--model", "KM40C"});
    QVERIFY(sim.process->state() == QProcess::Running);
    QCOMPARE(sim.portsDir, dir);
    QCOMPARE(sim.link, dir + "/com3");
    QVERIFY(sim.slave.startsWith("/dev/pts/"));
    QVERIFY(isLinkTo(sim.link, sim.slave));

    SlaveLine line(sim.link);
    QVERIFY(line.isOpen());
    QCOMPARE(line.exchange("M00\r\n"), QByteArray("M0014\r\n"));
    sim.process->terminate();
    QVERIFY(sim.process->waitForFinished(5000));
}

void SimProcessTest::takesThePortsDirectoryFromTheEnvironment()
{
    QTemporaryDir ports;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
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
    environment.remove("KM40_PORTS_DIR");
    Started sim = start({}, environment);
    QVERIFY(!sim.portsDir.isEmpty());
    QVERIFY(isLinkTo(sim.portsDir + "/com1", sim.slave));
    sim.process->terminate();
    QVERIFY(sim.process->waitForFinished(5000));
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
        QVERIFY(!line.receive(200).isEmpty());
        if (signal == 0)
            sim.process->closeWriteChannel();
        else
            ::kill(pid_t(sim.process->processId()), signal);
        QVERIFY(sim.process->waitForFinished(5000));
    }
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
    QCOMPARE(line.exchange("M00\r\n"), QByteArray("M000A\r\n"));
    QVERIFY(line.waitForHangUp(5000));
    QVERIFY(sim.process->waitForFinished(5000));
    QCOMPARE(sim.process->exitCode(), 0);
    QVERIFY(!QFileInfo(sim.link).isSymLink());
}

void SimProcessTest::replacesAStaleLinkButNotALiveOne()
{
    QTemporaryDir ports;
    const QString link = ports.filePath("com1");
    QVERIFY(QFile::link("/dev/pts/no-such-terminal", link));
    Started first = start({"--ports-dir", ports.path()});
    QVERIFY(isLinkTo(link, first.slave));

    QProcess second;
    second.start(Simulator, {"--ports-dir", ports.path()});
    QVERIFY(second.waitForFinished(5000));
    QCOMPARE(second.exitCode(), 1);
    QVERIFY(second.readAllStandardError().contains("already exists"));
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
    QCOMPARE(line.exchange("M01\r\n"), QByteArray());
    sim.process->terminate();
    QVERIFY(sim.process->waitForFinished(5000));
    const QByteArray log = sim.process->readAllStandardError();
    QVERIFY2(log.contains("<- M00\\r\\n  identify"), log.constData());
    QVERIFY2(log.contains("-> M000A\\r\\n"), log.constData());
    QVERIFY2(log.contains("<- M01\\r\\n  (not understood: no reply)"), log.constData());
}

void SimProcessTest::help()
{
    QProcess process;
    process.start(Simulator, {"--help"});
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray text = process.readAllStandardOutput();
    for (const char *option :
         {"--model", "--ports-dir", "--port", "--analyzer", "--rate", "--samples", "--jumpers", "--button", "--silent",
          "--nak", "--reply-delay", "--garbage", "--stall-after", "--hangup-after", "--verbose"})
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
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().contains("--help"));
}

QTEST_GUILESS_MAIN(SimProcessTest)
#include "tst_sim_process.moc"
