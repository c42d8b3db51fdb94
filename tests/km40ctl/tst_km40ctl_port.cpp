// km40ctl and the port it is given: runs started together on one free port
// leave exactly one holding it, and a port or file name never forges a line
// of the output.
#include "tests/km40ctl/SimAndCtl.h"
#include "tests/support/FreePorts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <array>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

class Km40ctlPortTest : public QObject {
    Q_OBJECT

private slots:
    void runsStartedTogetherLeaveOneHolder_data();
    void runsStartedTogetherLeaveOneHolder();
    void namesCannotForgeLines_data();
    void namesCannotForgeLines();
};

void Km40ctlPortTest::runsStartedTogetherLeaveOneHolder_data()
{
    QTest::addColumn<bool>("lockFiles");
    QTest::newRow("with lock files") << true;
    // The user may not write to the lock folder: the file lock decides.
    QTest::newRow("without lock files") << false;
}

void Km40ctlPortTest::runsStartedTogetherLeaveOneHolder()
{
    QFETCH(bool, lockFiles);
    // Silent receivers: the run that gets a port holds it for the time-outs
    // of its command (exit 1), long past the other's start.
    constexpr int Pairs = 100;
    const std::array<const char *, 4> names{"COM1", "COM2", "COM3", "COM4"};
    FreePorts ports{names[0], names[1], names[2], names[3]};
    QStringList runner;
    if (!lockFiles) {
        if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
            QSKIP("running km40ctl as another user needs root and setpriv");
        // Everybody may use the ports; the lock folder stays root's alone.
        const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(ports.dir.path(), open));
        QVERIFY(QDir().mkpath(lockDirOf(ports.dir.path())));
        for (const char *name : names)
            QVERIFY(QFile::setPermissions(ports.line(name).slavePath(), open | QFile::WriteGroup | QFile::WriteOther));
        runner = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    // Many open devices, as on a busy machine, make each look for a port's
    // other holders take a while: runs started together then meet there
    // often, where they otherwise seldom do.
    std::vector<int> openDevices;
    for (int i = 0; i < 2000; ++i)
        openDevices.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const auto closeDevices = qScopeGuard([&openDevices] {
        for (const int fd : openDevices)
            ::close(fd);
    });
    int pairsRun = 0;
    while (pairsRun < Pairs) {
        // One pair on each port at a time, each pair started back to back.
        std::vector<std::array<std::unique_ptr<QProcess>, 2>> pairs(names.size());
        for (std::size_t port = 0; port < names.size(); ++port) {
            for (std::unique_ptr<QProcess> &run : pairs[port]) {
                run = std::make_unique<QProcess>();
                startCtl(*run, ports.dir.path(), {"identify", "-p", names[port]}, runner);
            }
        }
        for (std::size_t port = 0; port < names.size(); ++port, ++pairsRun) {
            const qint64 firstPid = pairs[port][0]->processId();
            const qint64 secondPid = pairs[port][1]->processId();
            const CtlResult first = finishCtl(*pairs[port][0]);
            const CtlResult second = finishCtl(*pairs[port][1]);
            const QByteArray both = "pair " + QByteArray::number(pairsRun) + ": " + first.err + " / " + second.err;
            QVERIFY2((first.exitCode == 1) != (second.exitCode == 1), both.constData());
            const CtlResult &loser = first.exitCode == 1 ? second : first;
            const qint64 winnerPid = first.exitCode == 1 ? firstPid : secondPid;
            QVERIFY2(loser.exitCode == 3, both.constData());
            // The one that stayed out names the one that has the port.
            QVERIFY2(loser.err.contains("busy") && loser.err.contains("km40ctl (PID " + QByteArray::number(winnerPid)),
                     both.constData());
        }
    }
    if (!lockFiles)
        QVERIFY(QDir(lockDirOf(ports.dir.path())).isEmpty());
}

void Km40ctlPortTest::namesCannotForgeLines_data()
{
    // A name as a script may pass it on, and as the output shows it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("line break") << QStringLiteral("com1\nmodel: KM40A") << QStringLiteral("com1\\x0amodel: KM40A");
    QTest::newRow("carriage return") << QStringLiteral("com1\rmodel: KM40A") << QStringLiteral("com1\\x0dmodel: KM40A");
    QTest::newRow("escape sequence, a line up and erased")
        << QStringLiteral("com1\x1b[1A\x1b[2Kmodel: KM40A") << QStringLiteral("com1\\x1b[1A\\x1b[2Kmodel: KM40A");
    QTest::newRow("text turned around") << QStringLiteral("com1\u202eA04MK :ledom")
                                        << QStringLiteral("com1\\u202eA04MK :ledom");
    QTest::newRow("backslash, as an escape would read") << QStringLiteral("com1\\x0a") << QStringLiteral("com1\\\\x0a");
}

void Km40ctlPortTest::namesCannotForgeLines()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);

    RunningSimulator sim({"--model", "KM40C"});
    QVERIFY(sim.isReady());
    const QString dir = sim.portsDir();
    const QString path = dir + "/" + name;
    QVERIFY(QFile::link(QFileInfo(dir + "/com1").symLinkTarget(), path));

    // The result: three lines, the name escaped in the first.
    const CtlResult identified = runCtl(dir, {"identify", "-p", path});
    QCOMPARE(identified.exitCode, 0);
    QCOMPARE(QString::fromUtf8(identified.out), "port: " + dir + "/" + shown + "\nmodel: KM40C\ntypeCode: 20\n");

    // A refusal: one line on stderr.
    QVERIFY(QFile::remove(path));
    const CtlResult refused = runCtl(dir, {"identify", "-p", path});
    QCOMPARE(refused.exitCode, 3);
    QVERIFY2(refused.err.startsWith("km40ctl: " + (dir + "/" + shown).toUtf8()), refused.err.constData());
    QCOMPARE(refused.err.count('\n'), 1);
    QVERIFY(refused.err.endsWith('\n') && !refused.err.contains('\r') && !refused.err.contains('\x1b'));

    // A file name: in a capture's summary, and in the error that names it.
    RunningSimulator streaming({"--analyzer"});
    QVERIFY(streaming.isReady());
    const QString file = streaming.portsDir() + "/" + name;
    const CtlResult captured = runCtl(streaming.portsDir(), {"capture", "--csv", file});
    QCOMPARE(captured.exitCode, 0);
    QVERIFY(QFileInfo(file).isFile());
    const QStringList lines = QString::fromUtf8(captured.out).split('\n');
    QCOMPARE(lines.size(), 6); // port, frames, format, file, bytes, and the end of the last
    QCOMPARE(lines[3], "file: " + streaming.portsDir() + "/" + shown);
    const CtlResult noFolder = runCtl(streaming.portsDir(), {"capture", "--csv", file + "/f.csv"});
    QCOMPARE(noFolder.exitCode, 4);
    QCOMPARE(noFolder.err.count('\n'), 1);
}

QTEST_GUILESS_MAIN(Km40ctlPortTest)
#include "tst_km40ctl_port.moc"
