// tools/demo.sh: it runs a program against a simulated receiver in a
// temporary port directory, and however the program or the script ends, no
// simulator of that run and no directory is left behind.
#include "tests/support/SlaveLine.h"

#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

// Processes whose command line contains `text`.
QList<qint64> processesMentioning(const QString &text)
{
    QList<qint64> pids;
    const QByteArray needle = text.toLocal8Bit();
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == qint64(::getpid()))
            continue;
        QFile cmdline("/proc/" + entry + "/cmdline");
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().replace('\0', ' ').contains(needle))
            pids.append(pid);
    }
    return pids;
}

bool processExists(qint64 pid)
{
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace

class DemoCleanupTest : public QObject {
    Q_OBJECT

private slots:
    void cleansUp_data();
    void cleansUp();
};

void DemoCleanupTest::cleansUp_data()
{
    QTest::addColumn<QString>("mode"); // what the stand-in program does
    QTest::addColumn<int>("signal"); // what the test sends the script (0: nothing)
    QTest::addColumn<int>("exitCode"); // the script's
    QTest::newRow("program closes") << "exit0" << 0 << 0;
    QTest::newRow("program fails") << "exit3" << 0 << 3;
    QTest::newRow("script terminated") << "wait" << int(SIGTERM) << 143;
    QTest::newRow("Ctrl-C") << "wait" << int(SIGINT) << 130;
}

void DemoCleanupTest::cleansUp()
{
    QFETCH(QString, mode);
    QFETCH(int, signal);
    QFETCH(int, exitCode);

    QTemporaryDir work;
    QTemporaryDir tmp; // the script's temporary directory goes here
    const QString report = work.filePath("report");
    const QString program = work.filePath("program.sh");
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "{ echo \"$KM40_PORTS_DIR\"; echo $$; } > \"$REPORT.part\"\n"
                 "mv \"$REPORT.part\" \"$REPORT\"\n"
                 "case \"$MODE\" in\n"
                 "  exit0) sleep 0.3; exit 0 ;;\n"
                 "  exit3) sleep 0.3; exit 3 ;;\n"
                 "  *) exec sleep 60 ;;\n"
                 "esac\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess demo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KM40_DEMO_PROGRAM", program);
    environment.insert("REPORT", report);
    environment.insert("MODE", mode);
    environment.insert("TMPDIR", tmp.path());
    demo.setProcessEnvironment(environment);
    // Its own process group, so that Ctrl-C can be played to the whole group.
    demo.setChildProcessModifier([] { ::setpgid(0, 0); });
    demo.start("/bin/bash", {QStringLiteral(DEMO_SCRIPT), QStringLiteral(BUILD_DIR), "rxpanel"});
    QVERIFY(demo.waitForStarted());

    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(report), 10000);
    QFile reported(report);
    QVERIFY(reported.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = reported.readAll().split('\n');
    const QString portsDir = QString::fromLocal8Bit(lines.value(0));
    const qint64 programPid = lines.value(1).toLongLong();
    QVERIFY(portsDir.startsWith(tmp.path()));
    const QList<qint64> simulators = processesMentioning(portsDir);
    QCOMPARE(simulators.size(), 1);

    if (mode == "wait") {
        // The program ran against a KM40B on COM1.
        SlaveLine line(portsDir + "/com1");
        QVERIFY(line.isOpen());
        QCOMPARE(line.exchange("M00\r\n"), QByteArray("M000A\r\n"));
        line.close();
        ::kill(signal == SIGINT ? -pid_t(demo.processId()) : pid_t(demo.processId()), signal);
    }
    QVERIFY(demo.waitForFinished(20000));
    QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(demo.exitCode(), exitCode);

    QVERIFY(!QFileInfo::exists(portsDir));
    QVERIFY(!processExists(simulators.first()));
    QVERIFY(!processExists(programPid));
    QVERIFY(processesMentioning(portsDir).isEmpty());
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(DemoCleanupTest)
#include "tst_demo_cleanup.moc"
