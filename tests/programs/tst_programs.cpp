// The built programs as a user starts them: --help and --version answer
// without a display, and no display is a clear message and exit code 1.
#include "tests/programs/ProgramRuns.h"

#include <QtTest>

using namespace programs;

// Runs each program to its end and checks exit code, standard output and standard error.
class ProgramsTest : public QObject {
    Q_OBJECT

private slots:
    void helpAndVersionWithoutDisplay_data();
    void helpAndVersionWithoutDisplay();
    void noDisplayIsAClearRefusal_data();
    void noDisplayIsAClearRefusal();
};

void ProgramsTest::helpAndVersionWithoutDisplay_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expectedStart");
    QTest::addColumn<QString>("display");

    for (const Program *program : {&Console, &Monitor}) {
        const QString command = QString::fromLatin1(program->command);
        // Just the beginning of the output is compared, so more help text may follow this line.
        // The newline at the end makes the whole first line count, and in the version row below it
        // keeps a longer version number from matching.
        const QString usage = QStringLiteral("Usage: %1 [--help | --version]\n").arg(command);
        const QString version = QStringLiteral("%1 %2\n").arg(command, KM40_VERSION);
        QTest::addRow("%s --help", program->command)
            << program->path << command << QStringList{"--help"} << usage << "";
        QTest::addRow("%s -h", program->command) << program->path << command << QStringList{"-h"} << usage << "";
        QTest::addRow("%s --version", program->command)
            << program->path << command << QStringList{"--version"} << version << "";
        // Arguments the program doesn't know come first here, and --help must still be found
        // behind them.
        QTest::addRow("%s ignored then --help", program->command)
            << program->path << command << QStringList{"-style", "fusion", "--help"} << usage << "";
        // A display that is set but not there: never even tried.
        QTest::addRow("%s --help, display set", program->command)
            << program->path << command << QStringList{"--help"} << usage << ":4093";
        QTest::addRow("%s --version, display set", program->command)
            << program->path << command << QStringList{"--version"} << version << ":4093";
    }
}

void ProgramsTest::helpAndVersionWithoutDisplay()
{
    QFETCH(QString, path);
    QFETCH(QString, command);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expectedStart);
    QFETCH(QString, display);

    QProcessEnvironment environment = withoutDisplay();
    // An empty column leaves DISPLAY unset, which isn't the same as setting it to an empty value.
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    const Run result = run(path, arguments, environment);
    // Checked first, because exit status and code say something about the program only if it ended
    // by itself and wasn't killed at the time limit.
    QVERIFY(result.finished);
    QCOMPARE(result.status, QProcess::NormalExit);
    QCOMPARE(result.code, 0);
    QVERIFY2(result.out.startsWith(expectedStart), qPrintable(result.out));
    // Standard error must be empty, so even a warning printed beside the right answer fails the
    // test.
    QCOMPARE(result.err, QString());
}

void ProgramsTest::noDisplayIsAClearRefusal_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("expectedReason");

    // Adds the same case once for each program, with the program's command in the row name to keep
    // the names distinct.
    const auto rows = [](const char *name, QStringList variables, const char *reason) {
        for (const Program *program : {&Console, &Monitor}) {
            QTest::addRow("%s, %s", program->command, name)
                << program->path << QString::fromLatin1(program->command) << variables << QString::fromLatin1(reason);
        }
    };
    rows("no display at all", {}, "no display");
    // Asking for the xcb platform by name doesn't supply a display, so the reason is the same as
    // with nothing set.
    rows("xcb without DISPLAY", {"QT_QPA_PLATFORM=xcb"}, "no display");
    // Set, but nothing listens there: Qt itself finds out.
    rows("unreachable DISPLAY", {"DISPLAY=:4093"}, "cannot open a window");
    // The display isn't the cause here: Qt has no platform plugin of that name to load.
    rows("unknown platform", {"QT_QPA_PLATFORM=nosuchplatform"}, "cannot open a window");
}

void ProgramsTest::noDisplayIsAClearRefusal()
{
    QFETCH(QString, path);
    QFETCH(QString, command);
    QFETCH(QStringList, variables);
    QFETCH(QString, expectedReason);

    QProcessEnvironment environment = withoutDisplay();
    // Splits at the first equals sign: "DISPLAY=:4093" gives the name DISPLAY and the value
    // ":4093". A value with further equals signs stays whole.
    for (const QString &variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    // Started without arguments, so the program really tries to open its window and must give up
    // by itself within the time run() allows.
    const Run result = run(path, {}, environment);
    QVERIFY(result.finished);
    QCOMPARE(result.status, QProcess::NormalExit); // no abort, no core
    QCOMPARE(result.code, 1);
    // The refusal belongs on standard error, so standard output stays empty.
    QCOMPARE(result.out, QString());
    // The message starts with the command, as in "km40-monitor: no display"; what follows the
    // reason is left open.
    QVERIFY2(result.err.startsWith(command + QStringLiteral(": ") + expectedReason), qPrintable(result.err));
    // This phrase and the next come from Qt's own message for a platform plugin that can't be
    // loaded. They would show that Qt's text reached the user beside the program's.
    QVERIFY2(!result.err.contains(QStringLiteral("Reinstalling")), qPrintable(result.err));
    QVERIFY2(!result.err.contains(QStringLiteral("Available platform plugins")), qPrintable(result.err));
    // Counts newlines, so the whole message may take two lines at most.
    QVERIFY2(result.err.count(QLatin1Char('\n')) <= 2, qPrintable(result.err));
}

// The test itself runs without a display, so it works on a machine that has none.
QTEST_GUILESS_MAIN(ProgramsTest)
#include "tst_programs.moc"
