// km40ctl's command line: which options each command takes, the bash
// completion that offers them (run in bash, per command), and the command
// an unknown one is taken for.
#include "km40ctl/CtlOptions.h"

#include "sim/PtyLine.h"
#include "tests/support/PortsDir.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

// Holds three views of the command line to one another: what CtlOptionsParser lists for a command,
// what it accepts when parsing, and what the bash completion offers. The completion rows take most
// of their expected words from the parser itself, through commands() and optionsOf(), while
// completed() runs the real completion function in a bash process. everyOptionBelongsToItsCommands
// then tries each listed option with each command. The last test covers the suggestion made for a
// mistyped command.
class Km40ctlOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void completionOffersTheCommandsOptions_data();
    void completionOffersTheCommandsOptions();
    void completionOffersThePorts();
    void everyOptionBelongsToItsCommands();
    void nearestCommand_data();
    void nearestCommand();
};

namespace {

// What bash offers for the last of `words` (the word under the cursor, after
// km40ctl and what was typed before it).
QStringList completed(const QStringList &words, const QProcessEnvironment &environment)
{
    QProcess bash;
    bash.setProcessEnvironment(environment);
    // After -c and its script, bash assigns the next argument to $0 and the rest to $@, so $0 is
    // the completion file. The cursor stands on the last word: for km40ctl jum, $# is 2 and
    // COMP_CWORD becomes 1.
    bash.start("bash",
               QStringList{"-c",
                           "source \"$0\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _km40ctl; "
                           "printf '%s\\n' \"${COMPREPLY[@]}\"",
                           KM40CTL_COMPLETION}
                   + words);
    // A marker instead of an empty list: rows that expect no offers would otherwise pass when bash
    // hangs or is missing.
    if (!bash.waitForFinished(10000))
        return {"(bash did not finish)"};
    // With nothing to offer, printf still prints one blank line; skipping empty parts turns it
    // into an empty list. Sorting keeps the order of COMPREPLY out of the comparison.
    QStringList offered = QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    offered.sort();
    return offered;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QStringList startingWith(const QStringList &words, const QString &beginning)
{
    QStringList chosen;
    for (const QString &word : words) {
        if (word.startsWith(beginning))
            chosen << word;
    }
    return sorted(chosen);
}

// A value each option with a value takes.
QString valueFor(const QString &option)
{
    // An option not listed here gets an empty value and is treated as a switch by
    // everyOptionBelongsToItsCommands, so a new option that takes a value needs its entry.
    static const QHash<QString, QString> values{
        {"-p", "COM1"},
        {"--port", "COM1"},
        {"--relay-mode", "trigger"},
        {"--letter", "2"},
        {"--tarvel", "on"},
        {"--arming", "off"},
        {"--silent-alarm", "on"},
        {"--interval", "30"},
        {"--indication", "zones"},
        {"-n", "2"},
        {"--frames", "2"},
        {"--csv", "f.csv"},
        {"--raw", "f.raw"},
        {"--timeout", "300"},
        {"--plan", "plan.json"},
        {"--junit", "units.xml"},
        {"--report", "units.json"},
        {"--station", "line-1"},
        {"--operator", "Petrov"},
        {"--summary", "units.json"},
    };
    return values.value(option);
}

} // namespace

void Km40ctlOptionsTest::completionOffersTheCommandsOptions_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("offered");

    km40ctl::CtlOptionsParser parser;
    const QStringList commands = km40ctl::CtlOptionsParser::commands();
    QTest::newRow("a command") << QStringList{"km40ctl", ""} << sorted(commands + QStringList{"--help", "--version"});
    QTest::newRow("a command, begun") << QStringList{"km40ctl", "jum"} << QStringList{"jumper-test"};
    QTest::newRow("a command after the port") << QStringList{"km40ctl", "-p", "COM1", "s"} << QStringList{"self-test"};
    // The expected words come from the parser, so a command or option added there but not to the
    // completion fails its row without an edit here.
    for (const QString &command : commands) {
        QTest::addRow("%s", qPrintable(command))
            << QStringList{"km40ctl", command, "-"} << sorted(parser.optionsOf(command));
    }
    // COM1 and 2 are values and must not be taken for the command. The typed -- leaves out short
    // options such as -p.
    QTest::newRow("write, after the port and a value")
        << QStringList{"km40ctl", "-p", "COM1", "write", "--letter", "2", "--"}
        << startingWith(parser.optionsOf("write"), "--");
    // read is the file name given to --csv here, though it is also a command: the options offered
    // must still be those of capture.
    QTest::newRow("capture, after a file")
        << QStringList{"km40ctl", "capture", "--csv", "read", "--t"} << QStringList{"--timeout"};
    QTest::newRow("jumper-test, long options")
        << QStringList{"km40ctl", "jumper-test", "--"}
        << QStringList{"--closed", "--json", "--open", "--port", "--quiet", "--verbose"};
    QTest::newRow("ports takes no port") << QStringList{"km40ctl", "ports", "-"}
                                         << QStringList{"--json", "--quiet", "--verbose", "-q", "-v"};
    QTest::newRow("read, no write option") << QStringList{"km40ctl", "read", "--l"} << QStringList{};
    QTest::newRow("test, after a plan") << QStringList{"km40ctl", "test", "--plan", "read", "--s"}
                                        << QStringList{"--station", "--summary"};
    // A station's name is free text, so nothing is offered, not even the command's options.
    QTest::newRow("test, a station's name") << QStringList{"km40ctl", "test", "--station", ""} << QStringList{};
    // A value from a fixed list is completed by its beginning: t leaves out until-reset.
    QTest::newRow("a relay mode") << QStringList{"km40ctl", "write", "--relay-mode", "t"}
                                  << QStringList{"three-seconds", "trigger", "two-minutes"};
    QTest::newRow("a switch") << QStringList{"km40ctl", "write", "--tarvel", ""} << QStringList{"off", "on"};
    QTest::newRow("a number of frames") << QStringList{"km40ctl", "capture", "-n", ""} << QStringList{};
}

void Km40ctlOptionsTest::completionOffersTheCommandsOptions()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    QCOMPARE(completed(words, QProcessEnvironment::systemEnvironment()), offered);
}

void Km40ctlOptionsTest::completionOffersThePorts()
{
    PortsDir ports;
    sim::PtyLine line;
    QVERIFY(line.linkAs(ports.path(), "COM3"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Puts the directory of KM40CTL_PATH first, so a km40ctl started from the completion is that
    // one and not an installed one.
    environment.insert("PATH", QFileInfo(KM40CTL_PATH).path() + ":" + environment.value("PATH"));
    // The port is completed both after a command and before any command, by the short and the long
    // option. An additional port in the offer would fail the comparison.
    QCOMPARE(completed({"km40ctl", "identify", "-p", ""}, environment), QStringList{"COM3"});
    QCOMPARE(completed({"km40ctl", "--port", "C"}, environment), QStringList{"COM3"});
}

void Km40ctlOptionsTest::everyOptionBelongsToItsCommands()
{
    // Each command accepts the options it lists, and refuses every other.
    const QStringList commands = km40ctl::CtlOptionsParser::commands();
    QStringList everyOption;
    for (const QString &command : commands)
        everyOption += km40ctl::CtlOptionsParser().optionsOf(command);
    // Options shared by several commands, such as --port, are tried once per command.
    everyOption.removeDuplicates();
    for (const QString &command : commands) {
        const QStringList own = km40ctl::CtlOptionsParser().optionsOf(command);
        for (const QString &option : everyOption) {
            QStringList arguments{"km40ctl", command, option};
            if (const QString value = valueFor(option); !value.isEmpty())
                arguments << value;
            // An output file is added unless the option tried is one itself, so that a refusal is
            // due to the option and not to a missing file: capture --frames 2 becomes capture
            // --frames 2 --csv -.
            if (command == QLatin1String("capture") && option != QLatin1String("--csv")
                && option != QLatin1String("--raw"))
                arguments << "--csv"
                          << "-";
            // Likewise for test, which gets a plan unless the option tried is --plan or --summary:
            // test --station line-1 --plan plan.json.
            if (command == QLatin1String("test") && option != QLatin1String("--plan")
                && option != QLatin1String("--summary"))
                arguments << "--plan"
                          << "plan.json";
            // A new parser for each pair, so nothing parsed before can affect the outcome.
            km40ctl::CtlOptionsParser parser;
            const bool accepted = parser.parse(arguments) == km40ctl::CtlOptionsParser::Outcome::Run;
            // Checks both directions: a listed option that is refused fails, and so does an
            // unlisted one that is accepted, such as --letter with read.
            QVERIFY2(accepted == own.contains(option),
                     qPrintable(QStringLiteral("%1 %2: %3").arg(command, option, parser.errorText())));
        }
    }
}

void Km40ctlOptionsTest::nearestCommand_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("meant"); // empty: none is near

    QTest::newRow("a letter left out") << "identfy"
                                       << "identify";
    QTest::newRow("two letters swapped") << "idnetify"
                                         << "identify";
    QTest::newRow("a letter too many") << "portss"
                                       << "ports";
    QTest::newRow("a letter wrong") << "wrute"
                                    << "write";
    // Counted as edits this would be four wrong letters, too many to match, so case has to be
    // ignored.
    QTest::newRow("capitals") << "READ"
                              << "read";
    // Five characters short of the full name, beyond the reach of edits: a beginning counts as
    // near by itself.
    QTest::newRow("the beginning of one") << "jumper"
                                          << "jumper-test";
    QTest::newRow("the beginning of one, short") << "sel"
                                                 << "self-test";
    // The 3 becomes e and the s goes: two edits are still near.
    QTest::newRow("two edits") << "captur3s"
                               << "capture";
    // a, u and e are missing: three edits are too many, even though capture is the closest.
    QTest::newRow("three edits") << "cptr"
                                 << "";
    QTest::newRow("nothing like any") << "frobnicate"
                                      << "";
}

void Km40ctlOptionsTest::nearestCommand()
{
    QFETCH(QString, typed);
    QFETCH(QString, meant);
    // QString compares null and empty as equal, so either result means that no command is near.
    QCOMPARE(km40ctl::CtlOptionsParser::nearestCommand(typed), meant);
}

QTEST_GUILESS_MAIN(Km40ctlOptionsTest)
#include "tst_km40ctl_options.moc"
