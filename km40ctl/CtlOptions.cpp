/*
 * Parses the command line into a CtlRequest and words what is wrong with it. options() describes
 * each option once, with the commands it belongs to and a store that checks and keeps its value;
 * rows() wraps those stores for the OptionTable, and optionsOf() lists the same entries by
 * command. parse() first has the table take the arguments apart, then sets the command, and only
 * then lets table.store() fill request_. Rules that span several options come last, because they
 * need the whole request. failure() turns a refusal into a Failure with its code.
 */
#include "km40ctl/CtlOptions.h"

#include "km40ctl/SettingsFields.h"

#include "protocol/SettingsRecord.h"

#include <algorithm>
#include <vector>

namespace km40ctl {

using cmdline::OptionTable;

namespace {

// The help text is written by hand: a new command or exit status has to be added here as well as
// in its enumeration.
const QString Description =
    QStringLiteral("The KM40 receiver console for scripts and production lines.\n"
                   "Commands: ports, identify, read, write, analyzer, capture, adc, jumper-test, self-test, test.\n"
                   "jumper-test runs the closed-jumper test (--closed) or the open-jumper test (--open);\n"
                   "without either it runs both, one after the other, on the jumpers as they are.\n"
                   "test runs a test plan (--plan) on every receiver named with -p, or found with --all,\n"
                   "all at once, and keeps a JUnit file (--junit) and a JSON record a unit (--report);\n"
                   "test --summary REPORT prints a report's yield.\n"
                   "\n"
                   "Exit status:\n"
                   "  0    done, and verified where the receiver reads it back; test: every unit passed\n"
                   "  1    the receiver did not confirm (no reply, or it answered otherwise),\n"
                   "       is of an unknown model, a check failed, a written field reads back\n"
                   "       different, a frame did not come whole, or the line was lost\n"
                   "  2    the command line is not acceptable (nothing was sent), or an option\n"
                   "       does not apply to the connected model (nothing was written)\n"
                   "  3    the port is missing, busy, or refused to this user (test: no unit failed\n"
                   "       a step, but a unit's port was; or --all found no receiver)\n"
                   "  4    an output file or standard output could not be written,\n"
                   "       or too few file descriptors are free to start\n"
                   "  129, 130, 143  ended by SIGHUP, SIGINT, SIGTERM (output so far kept, port freed)\n"
                   "With --json a failure prints one object too: error, errorCode, exitCode.");

// Exact words only: "ON" or "1" gives nothing, which the caller turns into an error.
std::optional<bool> onOff(const QString &text)
{
    if (text == QLatin1String("on"))
        return true;
    if (text == QLatin1String("off"))
        return false;
    return std::nullopt;
}

// The edits that turn one word into the other: letters inserted, removed,
// replaced, or two neighbours swapped.
qsizetype editDistance(const QString &from, const QString &to)
{
    // One row and one column more than there are letters: index 0 stands for the empty beginning
    // of a word.
    const qsizetype rows = from.size() + 1;
    const qsizetype columns = to.size() + 1;
    std::vector<qsizetype> d(std::size_t(rows * columns));
    // The table is one flat vector, row after row. Cell (i, j) holds the edits that turn the first
    // i letters of from into the first j letters of to.
    const auto at = [&d, columns](qsizetype i, qsizetype j) -> qsizetype & { return d[std::size_t(i * columns + j)]; };
    // From i letters to none takes i removals, and from none to j letters takes j insertions; the
    // other cells build on these edges.
    for (qsizetype i = 0; i < rows; ++i)
        at(i, 0) = i;
    for (qsizetype j = 0; j < columns; ++j)
        at(0, j) = j;
    for (qsizetype i = 1; i < rows; ++i) {
        for (qsizetype j = 1; j < columns; ++j) {
            const qsizetype replaced = from[i - 1] == to[j - 1] ? 0 : 1;
            // The cheapest of three ways: remove a letter of from, insert a letter of to, or
            // replace one by the other, which costs nothing when the letters agree.
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + replaced});
            // Two neighbours swapped count as one edit instead of two replacements: "raed" to
            // "read" gives 1, taken from cell (1, 1) plus one. The bounds keep i - 2 and j - 2
            // from going below zero.
            if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1])
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
        }
    }
    return at(rows - 1, columns - 1);
}

} // namespace

QStringList CtlOptionsParser::commands()
{
    QStringList names;
    for (const Command command : allCommands())
        names << commandName(command);
    return names;
}

QString CtlOptionsParser::nearestCommand(const QString &word)
{
    // A beginning of one command alone ("jumper"), else the command within
    // two edits ("identfy"), the nearest first.
    const QStringList all = commands();
    QStringList begun;
    std::copy_if(all.cbegin(), all.cend(), std::back_inserter(begun),
                 [&word](const QString &command) { return command.startsWith(word, Qt::CaseInsensitive); });
    // An empty word begins every command and is no match. Nor is "a", which begins both analyzer
    // and adc; it goes on to the distances, where adc wins with 2.
    if (begun.size() == 1 && !word.isEmpty())
        return begun.first();
    QString nearest;
    // One more than the two edits allowed. The strict comparison below keeps the earlier command
    // on a tie and leaves nearest empty when none is close enough.
    qsizetype nearestDistance = 3;
    for (const QString &command : all) {
        const qsizetype distance = editDistance(word.toLower(), command);
        if (distance < nearestDistance) {
            nearest = command;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// Builds the table anew at each call. The stores hold references into request_, so they must not
// outlive this parser. A store returns an empty text when it accepts a value and the error text
// when it refuses it.
QList<CtlOptionsParser::CommandOption> CtlOptionsParser::options()
{
    // An option of one command given to another is refused, not ignored.
    const auto store = [](Command command, OptionTable::Store into) {
        // Ties the option to a single command; rows() reads this list to refuse it elsewhere.
        return CommandOptionStore{{command}, std::move(into)};
    };
    // The optional keeps three states apart, on, off and not given, so a switch left out does not
    // read as off.
    const auto writeSwitch = [store](const QString &name, std::optional<bool> &target) {
        return store(Command::Write, [name, &target](const QString &value) {
            target = onOff(value);
            return target ? QString() : QStringLiteral("--%1 takes on or off").arg(name);
        });
    };
    const auto positiveInto = [](int &target, const QString &error) {
        // toInt() also fails on a number that does not fit an int, so "abc", "0", "-3" and
        // "3000000000" all get the error text.
        return [&target, error](const QString &value) {
            bool valid = false;
            target = value.toInt(&valid);
            return valid && target >= 1 ? QString() : error;
        };
    };
    // Shared by --relay-mode and the hidden --relay, so both take the same words and fill the same
    // field.
    const auto relayMode = store(Command::Write, [this](const QString &value) {
        request_.settings.relayMode = relayModeFromText(value);
        return request_.settings.relayMode
            ? QString()
            : QStringLiteral("--relay-mode takes one of: %1 (or the console's texts: %2)")
                  .arg(relayModeNames().join(u", "), protocol::relayModeTexts().join(u", "));
    });
    // An empty name is refused because parse() takes an empty csvFile or rawFile for an option not
    // given. A "-" is stored like any other name.
    const auto captureFile = [store](const QString &name, QString &target) {
        return store(Command::Capture, [name, &target](const QString &value) {
            target = value;
            return value.isEmpty() ? QStringLiteral("--%1 names no file").arg(name) : QString();
        });
    };
    // For options without a value: being present is enough, so the text passed in is ignored.
    const auto switchInto = [](bool &target) {
        return [&target](const QString &) {
            target = true;
            return QString();
        };
    };
    // Refuses empty text for the same reason as captureFile: checkTestOptions() reads an empty
    // field as an option left out.
    const auto testText = [store](const QString &name, QString &target) {
        return store(Command::Test, [name, &target](const QString &value) {
            target = value;
            return value.isEmpty() ? QStringLiteral("--%1 is empty").arg(name) : QString();
        });
    };
    // Every command but ports takes -p, test included.
    QList<Command> onPort = allCommands();
    onPort.removeOne(Command::Ports);
    return {
        {{QStringLiteral("p"), QStringLiteral("port")},
         QStringLiteral("The port: a COM name or a device path (default COM1); test: usb:SERIAL too, and "
                        "several -p."),
         QStringLiteral("name"),
         {onPort,
          [this](const QString &value) {
              // port keeps the last value given and ports collects them all, so that parse() can
              // refuse several for any command but test. The two flags that close this entry are
              // hidden and repeatable, in that order.
              request_.port = value;
              request_.ports << value;
              return value.isEmpty() ? QStringLiteral("the port name is empty") : QString();
          }},
         false,
         true},
        {{QStringLiteral("json")},
         QStringLiteral("Print the result as one JSON object (keys as in the text output), and a failure too."),
         QString(),
         {allCommands(), switchInto(request_.json)}},
        {{QStringLiteral("q"), QStringLiteral("quiet")},
         QStringLiteral("Print nothing but errors (and what --json or '-' asks for)."),
         QString(),
         {allCommands(), switchInto(request_.quiet)}},
        {{QStringLiteral("v"), QStringLiteral("verbose")},
         QStringLiteral("Log every byte on the line to stderr (the wire log)."),
         QString(),
         {allCommands(), switchInto(request_.verbose)}},
        {{QStringLiteral("relay-mode")},
         QStringLiteral("write: relay mode until-reset, two-minutes, three-seconds or trigger."),
         QStringLiteral("mode"),
         relayMode},
        {{QStringLiteral("relay")}, QString(), QStringLiteral("mode"), relayMode, true},
        {{QStringLiteral("letter")},
         QStringLiteral("write: frequency letter 1-4."),
         QStringLiteral("n"),
         store(Command::Write,
               [this](const QString &value) {
                   // Kept and compared as text: "3" passes, "03" and "5" do not.
                   request_.settings.letter = value;
                   const QStringList letters{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                             QStringLiteral("4")};
                   return letters.contains(value) ? QString() : QStringLiteral("--letter takes 1, 2, 3 or 4");
               })},
        {{QStringLiteral("tarvel")},
         QStringLiteral("write: Тарвел mode on|off (required on a KM40B, which does not report it)."),
         QStringLiteral("on|off"),
         writeSwitch(QStringLiteral("tarvel"), request_.settings.tarvel)},
        {{QStringLiteral("arming")},
         QStringLiteral("write: arming indication on|off (required on a KM40B, which does not report it)."),
         QStringLiteral("on|off"),
         writeSwitch(QStringLiteral("arming"), request_.settings.arming)},
        {{QStringLiteral("silent-alarm")},
         QStringLiteral("write (KM40B only): silent alarm on loss of link on|off."),
         QStringLiteral("on|off"),
         writeSwitch(QStringLiteral("silent-alarm"), request_.settings.silentAlarm)},
        {{QStringLiteral("interval")},
         QStringLiteral("write (KM40B only): link check interval in minutes: 60, 40, 30 or 20."),
         QStringLiteral("minutes"),
         store(Command::Write,
               [this](const QString &value) {
                   request_.settings.interval = value;
                   // The accepted values come from the protocol's own list, which the error text
                   // quotes too, so the two cannot drift apart.
                   return protocol::intervalTexts().contains(value)
                       ? QString()
                       : QStringLiteral("--interval takes minutes: %1").arg(protocol::intervalTexts().join(u", "));
               })},
        {{QStringLiteral("indication")},
         QStringLiteral("write (KM40B only): state indication by partitions|zones."),
         QStringLiteral("by"),
         store(Command::Write,
               [this](const QString &by) {
                   // Both words are checked first, since the assignment below would take any other
                   // word for zones.
                   if (by != QLatin1String("partitions") && by != QLatin1String("zones"))
                       return QStringLiteral("--indication takes partitions or zones");
                   request_.settings.byPartitions = by == QLatin1String("partitions");
                   return QString();
               })},
        {{QStringLiteral("n"), QStringLiteral("frames")},
         QStringLiteral("capture: how many frames (default 1)."),
         QStringLiteral("count"),
         store(Command::Capture,
               positiveInto(request_.frames, QStringLiteral("-n takes a number of frames from 1 on")))},
        {{QStringLiteral("csv")},
         QStringLiteral("capture: the frames' spectrum as CSV ('-': standard output)."),
         QStringLiteral("file"),
         captureFile(QStringLiteral("csv"), request_.csvFile)},
        {{QStringLiteral("raw")},
         QStringLiteral("capture: the bytes as received, for km40sim --replay ('-': standard output)."),
         QStringLiteral("file"),
         captureFile(QStringLiteral("raw"), request_.rawFile)},
        {{QStringLiteral("timeout")},
         QStringLiteral("capture: milliseconds each frame may take, from its purge to its end (default 5000)."),
         QStringLiteral("ms"),
         store(Command::Capture,
               positiveInto(request_.timeoutMs, QStringLiteral("--timeout takes milliseconds from 1 on")))},
        {{QStringLiteral("analyzer")},
         QStringLiteral("capture: switch the receiver into analyzer mode first."),
         QString(),
         store(Command::Capture, switchInto(request_.analyzer))},
        {{QStringLiteral("closed")},
         QStringLiteral("jumper-test: the closed-jumper test alone (J0 and J1 closed)."),
         QString(),
         store(Command::JumperTest, switchInto(request_.closedJumpersTest))},
        {{QStringLiteral("open")},
         QStringLiteral("jumper-test: the open-jumper test alone (J0 and J1 open)."),
         QString(),
         store(Command::JumperTest, switchInto(request_.openJumpersTest))},
        {{QStringLiteral("plan")},
         QStringLiteral("test: the test plan, a JSON file (man km40ctl, PLAN)."),
         QStringLiteral("file"),
         testText(QStringLiteral("plan"), request_.planFile)},
        {{QStringLiteral("all")},
         QStringLiteral("test: every free port on which a receiver answers identify."),
         QString(),
         store(Command::Test, switchInto(request_.allPorts))},
        {{QStringLiteral("no-prompt")},
         QStringLiteral("test: no operator's prompt before the jumper tests (a fixture sets the jumpers)."),
         QString(),
         store(Command::Test, switchInto(request_.noPrompt))},
        {{QStringLiteral("junit")},
         QStringLiteral("test: write a JUnit XML file: a test suite a unit, a test case a step."),
         QStringLiteral("file"),
         testText(QStringLiteral("junit"), request_.junitFile)},
        {{QStringLiteral("report")},
         QStringLiteral("test: add each unit's attempt to this JSON report (made when missing)."),
         QStringLiteral("file"),
         testText(QStringLiteral("report"), request_.reportFile)},
        {{QStringLiteral("station")},
         QStringLiteral("test: the test station's name, kept in the reports."),
         QStringLiteral("name"),
         testText(QStringLiteral("station"), request_.station)},
        {{QStringLiteral("operator")},
         QStringLiteral("test: the operator's name, kept in the reports."),
         QStringLiteral("name"),
         testText(QStringLiteral("operator"), request_.operatorName)},
        {{QStringLiteral("summary")},
         QStringLiteral("test: print the yield of a JSON report (units, passed, failed by step); nothing is tested."),
         QStringLiteral("report"),
         testText(QStringLiteral("summary"), request_.summaryFile)},
        {{QStringLiteral("unit")},
         QString(),
         QStringLiteral("sha256"),
         testText(QStringLiteral("unit"), request_.unitPlanDigest),
         true},
    };
}

// Turns each option into a table row whose store first checks that the option belongs to the
// command, then calls the option's own store.
QList<OptionTable::Row> CtlOptionsParser::rows()
{
    QList<OptionTable::Row> rows;
    for (const CommandOption &option : options()) {
        // The last name is the long one: messages say --port even when -p was typed.
        const QString name = option.names.constLast();
        const QList<Command> commands = option.store.commands;
        const OptionTable::Store into = option.store.into;
        // name, commands and into are copied, because the list from options() is gone when the
        // table calls this. request_.command is read at the call, not here, so parse() must set it
        // before table.store().
        const auto checked = [this, name, commands, into](const QString &value) {
            if (!commands.contains(request_.command)) {
                const QString command = commandName(request_.command);
                // With several commands to name, the message leaves them out: "--port does not
                // apply to ports", but "--csv does not apply to read (only to capture)".
                if (commands.size() > 1)
                    return QStringLiteral("--%1 does not apply to %2").arg(name, command);
                return QStringLiteral("--%1 does not apply to %2 (only to %3)")
                    .arg(name, command, commandName(commands.first()));
            }
            return into(value);
        };
        rows.append(
            {option.names, option.description, option.valueName, QString(), checked, option.hidden, option.repeatable});
    }
    return rows;
}

// Lists the options that a command takes, in the form typed. An unknown command gives an empty
// list, and hidden options are left out.
QStringList CtlOptionsParser::optionsOf(const QString &command)
{
    const std::optional<Command> named = commandNamed(command);
    QStringList names;
    for (const CommandOption &option : options()) {
        if (option.hidden || !named || !option.store.commands.contains(*named))
            continue;
        // A one-letter name gets one dash, a longer one two: n and frames become -n and --frames.
        for (const QString &name : option.names)
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    }
    return names;
}

CtlOptionsParser::Outcome CtlOptionsParser::parse(const QStringList &arguments)
{
    // Not Qt's -v for the version: -v turns the wire log on.
    OptionTable table(Description, {QStringLiteral("version")}, rows());
    table.addPositional(QStringLiteral("command"), commands().join(QStringLiteral(", ")));
    // Taken before the parse, so the help text is there even when the arguments are refused.
    help_ = table.helpText();

    const Outcome outcome = table.parse(arguments);
    if (outcome != Outcome::Run) {
        error_ = table.errorText();
        return outcome;
    }
    const QStringList positional = table.positionalArguments();
    const std::optional<Command> command = positional.size() == 1 ? commandNamed(positional.first()) : std::nullopt;
    if (positional.size() == 1 && !command) {
        // Kept for failure(), which then reports unknown-command instead of usage.
        unknownCommand_ = true;
        suggestion_ = nearestCommand(positional.first());
        if (!suggestion_.isEmpty())
            return failed(
                QStringLiteral("unknown command '%1': did you mean '%2'?").arg(positional.first(), suggestion_));
        return failed(QStringLiteral("unknown command '%1'; the commands: %2")
                          .arg(positional.first(), commands().join(QStringLiteral(", "))));
    }
    if (positional.size() != 1)
        return failed(QStringLiteral("one command expected: %1").arg(commands().join(QStringLiteral(", "))));
    // command holds a value here, since both failing cases returned above. It has to be set before
    // store(), whose checks compare each option with it.
    request_.command = *command;
    if (table.store() != Outcome::Run)
        return failed(table.errorText());

    // The comparison is true when both names are empty or both are given, so exactly one passes:
    // --csv alone is accepted, --csv with --raw is not.
    if (request_.capturing() && request_.csvFile.isEmpty() == request_.rawFile.isEmpty())
        return failed(QStringLiteral("capture writes either --csv FILE or --raw FILE"));
    if (request_.command != Command::Test && request_.ports.size() > 1)
        return failed(QStringLiteral("-p is given %1 times: only test takes several ports").arg(request_.ports.size()));
    if (request_.command == Command::Test)
        return checkTestOptions();
    return Outcome::Run;
}

CtlOptionsParser::Outcome CtlOptionsParser::checkTestOptions()
{
    const CtlRequest &r = request_;
    // A summary only reads a report, so it is settled first and needs no plan; the options listed
    // here, which belong to a real run, are refused, not ignored.
    if (!r.summaryFile.isEmpty()) {
        if (!r.planFile.isEmpty() || !r.ports.isEmpty() || r.allPorts || r.noPrompt || !r.junitFile.isEmpty()
            || !r.reportFile.isEmpty() || !r.station.isEmpty() || !r.operatorName.isEmpty())
            return failed(QStringLiteral("test --summary REPORT reads a report and tests nothing: it takes no "
                                         "--plan, -p, --all, --no-prompt, --junit, --report, --station or --operator"));
        return Outcome::Run;
    }
    if (r.planFile.isEmpty())
        return failed(QStringLiteral("test needs --plan FILE (or --summary REPORT)"));
    // A unit of an --all run is started with its port.
    if (r.allPorts && !r.ports.isEmpty() && r.unitPlanDigest.isEmpty())
        return failed(QStringLiteral("--all takes every free port: give either -p or --all"));
    // A unit run covers a single receiver, so exactly one -p must come with the digest; none fails
    // as well as two.
    if (!r.unitPlanDigest.isEmpty() && r.ports.size() != 1)
        return failed(QStringLiteral("--unit tests the one port given with -p"));
    // The first condition keeps two absent options, both empty, from counting as the same file.
    if (!r.junitFile.isEmpty() && r.junitFile == r.reportFile)
        return failed(QStringLiteral("--junit and --report name the same file"));
    return Outcome::Run;
}

// Gives the last refusal as a Failure for output. The suggestion field appears only when
// nearestCommand() found a word to offer.
Failure CtlOptionsParser::failure() const
{
    Result details;
    if (!suggestion_.isEmpty())
        details.add(QStringLiteral("suggestion"), suggestion_);
    // The code lets a script tell a wrong command word from the other refusals.
    return {unknownCommand_ ? QStringLiteral("unknown-command") : QStringLiteral("usage"), errorText(), details};
}

} // namespace km40ctl
