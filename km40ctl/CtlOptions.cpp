/*
 * Turns the command line into a CtlRequest in two passes. parse() builds the option table, lets it
 * read the arguments, checks that exactly one known command was named and puts that into request_;
 * then table.store() runs the stores from rows(), which write the values into request_. The
 * command has to be set before the stores run, because those made by onlyFor compare against it. A
 * store answers with an empty string when it accepts the value and with the error text when it
 * does not.
 */
#include "km40ctl/CtlOptions.h"

#include "km40ctl/SettingsFields.h"

#include "protocol/SettingsRecord.h"

namespace km40ctl {

using cmdline::OptionTable;

namespace {

// Shared by the command list and the onlyFor guards, so the two can't drift apart in spelling.
const QString Write = QStringLiteral("write");
const QString Capture = QStringLiteral("capture");

// The status list is written by hand: exitFor and finalStatus, among others, choose the codes, so
// a change there has to be made here too.
const QString Description =
    QStringLiteral("The KM40 receiver console for scripts and production lines.\n"
                   "Commands: ports, identify, read, write, analyzer, capture, adc, jumper-test, self-test.\n"
                   "\n"
                   "Exit status:\n"
                   "  0    done, and verified where the receiver reads it back\n"
                   "  1    the receiver did not confirm, answered otherwise, a check failed,\n"
                   "       a written field reads back different, a frame did not come whole,\n"
                   "       or the line was lost\n"
                   "  2    the command line is not acceptable (nothing was sent)\n"
                   "  3    the port is missing, busy, or refused to this user\n"
                   "  4    an output file or standard output could not be written,\n"
                   "       or too few file descriptors are free to start\n"
                   "  129, 130, 143  ended by SIGHUP, SIGINT, SIGTERM (output so far kept, port freed)");

// Exact, lower-case match: "On" or "1" gives no value, which the caller reports as an error.
std::optional<bool> onOff(const QString &text)
{
    if (text == QLatin1String("on"))
        return true;
    if (text == QLatin1String("off"))
        return false;
    return std::nullopt;
}

} // namespace

// Used for the help, the error text and the check in parse(). A new name also needs a branch in
// CtlCommands::runOnPort, or it falls through to SettingsCommands.
QStringList CtlOptionsParser::commands()
{
    return {QStringLiteral("ports"),    QStringLiteral("identify"),
            QStringLiteral("read"),     Write,
            QStringLiteral("analyzer"), Capture,
            QStringLiteral("adc"),      QStringLiteral("jumper-test"),
            QStringLiteral("self-test")};
}

// The stores hold this and references into request_, so they must not outlive the parser; the
// table in parse() is a local and does not.
QList<OptionTable::Row> CtlOptionsParser::rows()
{
    // An option of one command given to another is refused, not ignored.
    const auto onlyFor = [this](const QString &command, const QString &name, OptionTable::Store store) {
        // Copies of the names and the store are captured because the lambda runs after rows() has
        // returned.
        return [this, command, name, store](const QString &value) {
            // request_.command is read when the store runs, as it is still unset while the table
            // is built. For "read --letter 2" the text is "--letter does not apply to read (only
            // to write)".
            if (request_.command != command)
                return QStringLiteral("--%1 does not apply to %2 (only to %3)").arg(name, request_.command, command);
            return store(value);
        };
    };
    const auto writeSwitch = [onlyFor](const QString &name, std::optional<bool> &target) {
        return onlyFor(Write, name, [name, &target](const QString &value) {
            target = onOff(value);
            // Tests whether a value is present, not what it is: "off" stores false and is
            // accepted, "maybe" stores nothing and is refused.
            return target ? QString() : QStringLiteral("--%1 takes on or off").arg(name);
        });
    };
    const auto positiveInto = [](int &target, const QString &error) {
        return [&target, error](const QString &value) {
            bool valid = false;
            // Written before the check, so a refused value replaces the default: "12x" and numbers
            // too big for int leave 0, and a plain 0 converts but fails the lower bound.
            target = value.toInt(&valid);
            return valid && target >= 1 ? QString() : error;
        };
    };
    // One store serves both --relay-mode and --relay, so errors for either name --relay-mode.
    const auto relayMode = onlyFor(Write, QStringLiteral("relay-mode"), [this](const QString &value) {
        request_.relayMode = relayModeFromText(value);
        // As with the switches, presence decides, so a mode whose number is 0 would be accepted as
        // well.
        return request_.relayMode ? QString()
                                  : QStringLiteral("--relay-mode takes one of: %1 (or the console's texts: %2)")
                                        .arg(relayModeNames().join(u", "), rxpanel::relayModeTexts().join(u", "));
    });
    const auto captureFile = [onlyFor](const QString &name, QString &target) {
        return onlyFor(Capture, name, [name, &target](const QString &value) {
            target = value;
            // Just the empty name is refused; "-" passes and stands for standard output.
            return value.isEmpty() ? QStringLiteral("--%1 names no file").arg(name) : QString();
        });
    };
    return {
        {{QStringLiteral("p"), QStringLiteral("port")},
         QStringLiteral("The port: a COM name or a device path (default COM1)."),
         QStringLiteral("name"),
         QString(),
         [this](const QString &value) {
             request_.port = value;
             return value.isEmpty() ? QStringLiteral("the port name is empty") : QString();
         }},
        {{QStringLiteral("json")},
         QStringLiteral("Print the result as one JSON object (keys as in the text output)."),
         QString(),
         QString(),
         [this](const QString &) {
             request_.json = true;
             return QString();
         }},
        {{QStringLiteral("q"), QStringLiteral("quiet")},
         QStringLiteral("Print nothing but errors (and what --json or '-' asks for)."),
         QString(),
         QString(),
         [this](const QString &) {
             request_.quiet = true;
             return QString();
         }},
        {{QStringLiteral("v"), QStringLiteral("verbose")},
         QStringLiteral("Log every byte on the line to stderr (the wire log)."),
         QString(),
         QString(),
         [this](const QString &) {
             request_.verbose = true;
             return QString();
         }},
        {{QStringLiteral("relay-mode")},
         QStringLiteral("write: relay mode until-reset, two-minutes, three-seconds or trigger."),
         QStringLiteral("mode"),
         QString(),
         relayMode},
        {{QStringLiteral("relay")}, QString(), QStringLiteral("mode"), QString(), relayMode, true},
        {{QStringLiteral("letter")},
         QStringLiteral("write: frequency letter 1-4."),
         QStringLiteral("n"),
         QString(),
         onlyFor(Write, QStringLiteral("letter"),
                 [this](const QString &value) {
                     request_.letter = value;
                     return QString();
                 })},
        {{QStringLiteral("tarvel")},
         QStringLiteral("write: Тарвел mode on|off (required on a KM40B, which does not report it)."),
         QStringLiteral("on|off"),
         QString(),
         writeSwitch(QStringLiteral("tarvel"), request_.tarvel)},
        {{QStringLiteral("arming")},
         QStringLiteral("write: arming indication on|off (required on a KM40B, which does not report it)."),
         QStringLiteral("on|off"),
         QString(),
         writeSwitch(QStringLiteral("arming"), request_.arming)},
        {{QStringLiteral("silent-alarm")},
         QStringLiteral("write (KM40B only): silent alarm on loss of link on|off."),
         QStringLiteral("on|off"),
         QString(),
         writeSwitch(QStringLiteral("silent-alarm"), request_.silentAlarm)},
        {{QStringLiteral("interval")},
         QStringLiteral("write (KM40B only): link check interval in minutes: 60, 40, 30 or 20."),
         QStringLiteral("minutes"),
         QString(),
         onlyFor(Write, QStringLiteral("interval"),
                 [this](const QString &value) {
                     request_.interval = value;
                     // Compared as text, not as a number, so "060" is refused although 60 is
                     // offered.
                     return rxpanel::intervalTexts().contains(value)
                         ? QString()
                         : QStringLiteral("--interval takes minutes: %1").arg(rxpanel::intervalTexts().join(u", "));
                 })},
        {{QStringLiteral("indication")},
         QStringLiteral("write (KM40B only): state indication by partitions|zones."),
         QStringLiteral("by"),
         QString(),
         onlyFor(Write, QStringLiteral("indication"),
                 [this](const QString &by) {
                     if (by != QLatin1String("partitions") && by != QLatin1String("zones"))
                         return QStringLiteral("--indication takes partitions or zones");
                     // The check above leaves two words, so false here means zones; a refused word
                     // leaves byPartitions unset.
                     request_.byPartitions = by == QLatin1String("partitions");
                     return QString();
                 })},
        {{QStringLiteral("n"), QStringLiteral("frames")},
         QStringLiteral("capture: how many frames (default 1)."),
         QStringLiteral("count"),
         QString(),
         onlyFor(Capture, QStringLiteral("frames"),
                 positiveInto(request_.frames, QStringLiteral("-n takes a number of frames from 1 on")))},
        {{QStringLiteral("csv")},
         QStringLiteral("capture: the frames' spectrum as CSV ('-': standard output)."),
         QStringLiteral("file"),
         QString(),
         captureFile(QStringLiteral("csv"), request_.csvFile)},
        {{QStringLiteral("raw")},
         QStringLiteral("capture: the bytes as received, for km40sim --replay ('-': standard output)."),
         QStringLiteral("file"),
         QString(),
         captureFile(QStringLiteral("raw"), request_.rawFile)},
        {{QStringLiteral("timeout")},
         QStringLiteral("capture: milliseconds each frame may take, from its purge to its end (default 5000)."),
         QStringLiteral("ms"),
         QString(),
         onlyFor(Capture, QStringLiteral("timeout"),
                 positiveInto(request_.timeoutMs, QStringLiteral("--timeout takes milliseconds from 1 on")))},
        {{QStringLiteral("analyzer")},
         QStringLiteral("capture: switch the receiver into analyzer mode first."),
         QString(),
         QString(),
         onlyFor(Capture, QStringLiteral("analyzer"),
                 [this](const QString &) {
                     request_.analyzer = true;
                     return QString();
                 })},
    };
}

// request_ is not reset here, so one parser serves one command line.
CtlOptionsParser::Outcome CtlOptionsParser::parse(const QStringList &arguments)
{
    // Not Qt's -v for the version: -v turns the wire log on.
    OptionTable table(Description, {QStringLiteral("version")}, rows());
    table.addPositional(QStringLiteral("command"), commands().join(QStringLiteral(", ")));
    // Taken before parsing, so help_ is filled whichever return follows.
    help_ = table.helpText();

    const Outcome outcome = table.parse(arguments);
    // Other outcomes end here, before table.store() is called, with the table's error text copied
    // for the caller.
    if (outcome != Outcome::Run) {
        error_ = table.errorText();
        return outcome;
    }
    const QStringList positional = table.positionalArguments();
    // "read write" fails on the count, as does no command at all; an unknown word fails on the
    // list.
    if (positional.size() != 1 || !commands().contains(positional.first()))
        return failed(QStringLiteral("one command expected: %1").arg(commands().join(QStringLiteral(", "))));
    request_.command = positional.first();
    if (table.store() != Outcome::Run)
        return failed(table.errorText());

    // Equal emptiness means both files or neither: with just --csv the sides are false and true
    // and the check passes, with both they are false and false and the capture is refused.
    // outputFile() relies on this, as it would pick the CSV name over the raw one.
    if (request_.capturing() && request_.csvFile.isEmpty() == request_.rawFile.isEmpty())
        return failed(QStringLiteral("capture writes either --csv FILE or --raw FILE"));
    return Outcome::Run;
}

} // namespace km40ctl
