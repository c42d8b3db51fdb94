/*
 * Drives a small table of five options through parse() and then store(), and compares what they
 * report. The rows' store functions write to a log instead of setting anything, so the log shows
 * which rows stored, what text they got and in which order. parse() settles the outcome, the error
 * text and the positional arguments without calling a row. The values reach the rows in store(),
 * which can still fail.
 */
#include "cmdline/OptionTable.h"

#include <QTest>

using cmdline::OptionTable;

// The table both command-line programs read their options from: which rows
// store, in which order, and what ends a run.
class OptionTableTest : public QObject {
    Q_OBJECT
private slots:
    void outcomes_data();
    void outcomes();
    void stores_data();
    void stores();
    void firstBadValueEndsTheRun();

private:
    struct Stored {
        QStringList log; // "name=value" in the order the rows stored
    };
    static OptionTable tableInto(Stored &stored);
};

// The rows hold a reference to `stored`, so it must outlive the table; the tests declare it first.
OptionTable OptionTableTest::tableInto(Stored &stored)
{
    // Makes a row's store function from its name. It logs the value before judging it, so a
    // refused value is in the log too. An empty return means accepted, other text is the error.
    const auto into = [&stored](const char *name) {
        return [&stored, name](const QString &value) {
            stored.log << QStringLiteral("%1=%2").arg(QLatin1String(name), value);
            return value == QLatin1String("bad") ? QStringLiteral("--%1: bad").arg(QLatin1String(name)) : QString();
        };
    };
    // The rows differ in what the tests need: `rate` and `seed` have defaults, `dir` has none,
    // `quiet` names no value and so is a switch, and the last flag of `port` makes it repeatable.
    return OptionTable(
        QStringLiteral("A test."), {QStringLiteral("version")},
        {
            {{QStringLiteral("r"), QStringLiteral("rate")},
             QStringLiteral("Rate."),
             QStringLiteral("N"),
             QStringLiteral("7"),
             into("rate")},
            {{QStringLiteral("dir")}, QStringLiteral("Dir."), QStringLiteral("DIR"), QString(), into("dir")},
            {{QStringLiteral("quiet")}, QStringLiteral("Quiet."), QString(), QString(), into("quiet")},
            {{QStringLiteral("seed")}, QStringLiteral("Seed."), QStringLiteral("N"), QStringLiteral("1"), into("seed")},
            {{QStringLiteral("p"), QStringLiteral("port")},
             QStringLiteral("Port."),
             QStringLiteral("NAME"),
             QString(),
             into("port"),
             false,
             true},
        });
}

void OptionTableTest::outcomes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<OptionTable::Outcome>("outcome");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("positional");

    QTest::newRow("nothing") << QStringList{} << OptionTable::Outcome::Run << QString() << QStringList{};
    QTest::newRow("positional") << QStringList{"x", "y"} << OptionTable::Outcome::Run << QString()
                                << QStringList{"x", "y"};
    QTest::newRow("-h") << QStringList{"-h"} << OptionTable::Outcome::ShowHelp << QString() << QStringList{};
    QTest::newRow("--help-all") << QStringList{"--help-all"} << OptionTable::Outcome::ShowHelp << QString()
                                << QStringList{};
    // The refusal of `bad` would come from store(), so parse() answers with the help and leaves no
    // error text.
    QTest::newRow("help beats a bad value")
        << QStringList{"--rate", "bad", "--help"} << OptionTable::Outcome::ShowHelp << QString() << QStringList{};
    QTest::newRow("--version") << QStringList{"--version"} << OptionTable::Outcome::ShowVersion << QString()
                               << QStringList{};
    QTest::newRow("unknown") << QStringList{"--bogus"} << OptionTable::Outcome::Error
                             << QStringLiteral("Unknown option 'bogus'.") << QStringList{};
    QTest::newRow("missing value") << QStringList{"--dir"} << OptionTable::Outcome::Error
                                   << QStringLiteral("Missing value after '--dir'.") << QStringList{};
}

void OptionTableTest::outcomes()
{
    QFETCH(QStringList, arguments);
    QFETCH(OptionTable::Outcome, outcome);
    QFETCH(QString, error);
    QFETCH(QStringList, positional);

    Stored stored;
    OptionTable table = tableInto(stored);
    // The first argument is the program's name, as in argv, and does not count as positional.
    QCOMPARE(table.parse(QStringList{QStringLiteral("prog")} + arguments), outcome);
    QCOMPARE(table.errorText(), error);
    QCOMPARE(table.positionalArguments(), positional);
    QVERIFY(stored.log.isEmpty()); // nothing is stored before store()
}

void OptionTableTest::stores_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("log");

    // `dir`, `quiet` and `port` have no default, so without an argument their functions are not
    // called.
    QTest::newRow("defaults only") << QStringList{} << QStringList{"rate=7", "seed=1"};
    // The log follows the table, not the command line: `--seed` is given first and stored last.
    QTest::newRow("given values, table order")
        << QStringList{"--seed", "5", "--dir", "/d", "-r", "9"} << QStringList{"rate=9", "dir=/d", "seed=5"};
    QTest::newRow("a switch when given") << QStringList{"--quiet"} << QStringList{"rate=7", "quiet=", "seed=1"};
    QTest::newRow("the last of a value given twice")
        << QStringList{"--dir", "/a", "--dir", "/b"} << QStringList{"rate=7", "dir=/b", "seed=1"};
    // `-p` and `--port` are one option, so their values share the order of the command line.
    QTest::newRow("every value of a repeatable option, in order")
        << QStringList{"-p", "COM2", "--port", "COM1", "-p", "COM3"}
        << QStringList{"rate=7", "seed=1", "port=COM2", "port=COM1", "port=COM3"};
}

void OptionTableTest::stores()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, log);

    Stored stored;
    OptionTable table = tableInto(stored);
    QCOMPARE(table.parse(QStringList{QStringLiteral("prog")} + arguments), OptionTable::Outcome::Run);
    QCOMPARE(table.store(), OptionTable::Outcome::Run);
    QCOMPARE(stored.log, log);
}

void OptionTableTest::firstBadValueEndsTheRun()
{
    Stored stored;
    OptionTable table = tableInto(stored);
    // parse() lets the bad values through, as the rows judge them. store() then goes down the
    // table: `rate` logs its default, `dir` refuses, and `seed`, bad as well, is not reached.
    QCOMPARE(table.parse({"prog", "--dir", "bad", "--seed", "bad"}), OptionTable::Outcome::Run);
    QCOMPARE(table.store(), OptionTable::Outcome::Error);
    QCOMPARE(table.errorText(), QStringLiteral("--dir: bad"));
    QCOMPARE(stored.log, (QStringList{"rate=7", "dir=bad"}));
}

QTEST_GUILESS_MAIN(OptionTableTest)
#include "tst_optiontable.moc"
