// The start-up decisions that come before any window: what the command line
// asks for, and whether the environment offers a display at all.
#include "appstart/CommandLine.h"
#include "appstart/DisplayCheck.h"

#include <QtTest>

#include <map>

using appstart::CommandLine;

namespace {

// Made-up values: the expected strings in helpAndVersionTexts() spell them out, so the two have to
// change together.
const appstart::ProgramIdentity Identity{"km40-test", "9.8.7", "A test program."};

using Environment = std::map<QByteArray, QString>;

// Looks names up in the row's map and not in the process environment, so a row gives the same
// answer on a desktop and on a machine with no display. A name missing from the map gives a null
// string and one set to "" an empty one; isEmpty() holds for both.
QString missingDisplay(const Environment &environment)
{
    return appstart::missingDisplayReason([&](const char *name) {
        const auto found = environment.find(QByteArray(name));
        return found == environment.end() ? QString() : found->second;
    });
}

} // namespace

// QFETCH needs both types known to the meta-type system, and the macro has to stand outside any
// namespace. The alias also keeps the comma of std::map out of the macro's argument, which would
// be split there.
Q_DECLARE_METATYPE(CommandLine::Request)
Q_DECLARE_METATYPE(Environment)

class ProgramStartTest : public QObject {
    Q_OBJECT

private slots:
    void commandLineRequests_data();
    void commandLineRequests();
    void helpAndVersionTexts();
    void displayFromTheEnvironment_data();
    void displayFromTheEnvironment();
};

void ProgramStartTest::commandLineRequests_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Request>("request");
    QTest::addColumn<QStringList>("ignored");

    using R = CommandLine::Request;
    QTest::newRow("none") << QStringList{} << R::Run << QStringList{};
    QTest::newRow("--help") << QStringList{"--help"} << R::Help << QStringList{};
    QTest::newRow("-h") << QStringList{"-h"} << R::Help << QStringList{};
    QTest::newRow("--version") << QStringList{"--version"} << R::Version << QStringList{};
    // The later request is dropped without being listed as ignored.
    QTest::newRow("first request wins") << QStringList{"--version", "--help"} << R::Version << QStringList{};
    // A request counts at any position, and what stands before it is still reported.
    QTest::newRow("help among others") << QStringList{"COM3", "--help"} << R::Help << QStringList{"COM3"};
    // Qt's own options are not the program's: they are ignored, not obeyed.
    QTest::newRow("Qt options") << QStringList{"-style", "fusion", "-reverse"} << R::Run
                                << QStringList{"-style", "fusion", "-reverse"};
    // Only the exact spelling matches: case, the number of dashes and an added value all matter,
    // and -v is no short form although -h is.
    QTest::newRow("near misses") << QStringList{"--Help", "-help", "--version=1", "-v"} << R::Run
                                 << QStringList{"--Help", "-help", "--version=1", "-v"};
}

void ProgramStartTest::commandLineRequests()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Request, request);
    QFETCH(QStringList, ignored);

    const CommandLine commandLine(arguments);
    QCOMPARE(commandLine.request(), request);
    QCOMPARE(commandLine.ignoredArguments(), ignored);
}

void ProgramStartTest::helpAndVersionTexts()
{
    const QString help = CommandLine::helpText(Identity);
    // The opening and the last line are pinned word for word; what lies between only has to
    // mention the option and the variable.
    QVERIFY(help.startsWith(QStringLiteral("Usage: km40-test [--help | --version]\nA test program.\n")));
    QVERIFY(help.contains(QStringLiteral("--version")));
    QVERIFY(help.contains(QStringLiteral("KM40_PORTS_DIR")));
    QVERIFY(help.endsWith(QStringLiteral("See km40-test(1).\n")));
    QCOMPARE(CommandLine::versionText(Identity), QStringLiteral("km40-test 9.8.7\n"));
    // Each argument gets its own quotes, so "a b" still reads as one argument.
    QCOMPARE(
        CommandLine::ignoredText(Identity, {"-style", "a b"}),
        QStringLiteral("km40-test: ignoring '-style' 'a b' (the program reads no options; see km40-test --help)\n"));
}

void ProgramStartTest::displayFromTheEnvironment_data()
{
    QTest::addColumn<Environment>("environment");
    QTest::addColumn<bool>("hasDisplay");

    QTest::newRow("nothing") << Environment{} << false;
    QTest::newRow("empty DISPLAY") << Environment{{"DISPLAY", ""}} << false;
    QTest::newRow("X11") << Environment{{"DISPLAY", ":0"}} << true;
    QTest::newRow("Wayland") << Environment{{"WAYLAND_DISPLAY", "wayland-0"}} << true;
    // A named platform is judged by its own variable: WAYLAND_DISPLAY does not help xcb.
    QTest::newRow("xcb without DISPLAY") << Environment{{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "w"}} << false;
    QTest::newRow("xcb with DISPLAY") << Environment{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":1"}} << true;
    QTest::newRow("wayland without WAYLAND_DISPLAY")
        << Environment{{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":1"}} << false;
    // One usable entry is enough: wayland fails for want of WAYLAND_DISPLAY, then xcb finds
    // DISPLAY.
    QTest::newRow("list, the second can start")
        << Environment{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":1"}} << true;
    QTest::newRow("platform options") << Environment{{"QT_QPA_PLATFORM", "XCB:foo=1"}, {"DISPLAY", ":1"}} << true;
    QTest::newRow("offscreen needs none") << Environment{{"QT_QPA_PLATFORM", "offscreen"}} << true;
    QTest::newRow("vnc needs none") << Environment{{"QT_QPA_PLATFORM", "vnc:size=800x600"}} << true;
    // A lone space counts as no platform named, and with neither display variable set the answer
    // is no.
    QTest::newRow("blank platform: the default") << Environment{{"QT_QPA_PLATFORM", " "}} << false;
}

void ProgramStartTest::displayFromTheEnvironment()
{
    QFETCH(Environment, environment);
    QFETCH(bool, hasDisplay);

    const QString reason = missingDisplay(environment);
    // An empty reason is how a present display is reported. The text looked for below is also part
    // of WAYLAND_DISPLAY, so naming either variable passes.
    QCOMPARE(reason.isEmpty(), hasDisplay);
    if (!hasDisplay)
        QVERIFY2(reason.contains(QStringLiteral("DISPLAY")), qPrintable(reason));
}

// Runs on a QCoreApplication, so the test itself needs no display.
QTEST_GUILESS_MAIN(ProgramStartTest)
#include "tst_programstart.moc"
