/*
 * Turns the command line of km40sim into a SimulatorOptions value. Each option is a table row that
 * pairs its help text with a store, a function that checks the option's text and writes the result
 * into options_. A store answers with an empty string on success and with the error message
 * otherwise. parse() builds the table, lets it read the arguments and calls its store() only when
 * the outcome is Run. The stores hold references into options_, so the parser object has to stay
 * in place while a table is in use.
 */
#include "sim/SimulatorOptions.h"

#include <functional>

#include <cmath>

namespace sim {

using cmdline::OptionTable;

// The prefix alone picks the base, so a leading zero does not mean octal: "010" gives 10 and "
// 0x1F " gives 31. Empty text, a bare "0x" and trailing letters fail the conversion, and both
// limits are inclusive. `value` is overwritten even when the result is false, so a caller may use
// it only after true.
bool parseWholeNumber(const QString &text, long long low, long long high, long long &value)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = trimmed.mid(2).toLongLong(&ok, 16);
    else
        value = trimmed.toLongLong(&ok, 10);
    return ok && value >= low && value <= high;
}

namespace {

// Guards the toUInt() call of the --settings row, which by itself would also take shorter numbers
// and a 0x prefix. "0x1F" has the right length but fails at the x. The text is not trimmed, so a
// space counts as a character and is then refused.
bool isHexRecord(const QString &text)
{
    if (text.size() != 4)
        return false;
    for (const QChar c : text) {
        const QChar upper = c.toUpper();
        const bool digit = upper >= QLatin1Char('0') && upper <= QLatin1Char('9');
        const bool letter = upper >= QLatin1Char('A') && upper <= QLatin1Char('F');
        if (!digit && !letter)
            return false;
    }
    return true;
}

} // namespace

// Names are tried first and anything else is read as a number, so "km40b" finds its constant while
// "7" and "0x07" both give code 7, which has no model name. On failure typeCode keeps its earlier
// value, which lets the --model row pass the setting itself.
bool SimulatorOptionsParser::parseModel(const QString &text, std::uint8_t &typeCode)
{
    const QString model = text.trimmed().toUpper();
    if (model == QLatin1String("KM40A")) {
        typeCode = TypeCodeKM40A;
    } else if (model == QLatin1String("KM40B")) {
        typeCode = TypeCodeKM40B;
    } else if (model == QLatin1String("KM40C")) {
        typeCode = TypeCodeKM40C;
    } else {
        long long code = 0;
        // The limits 0 to 255 make the narrowing cast below lossless.
        if (!parseWholeNumber(text, 0, 255, code))
            return false;
        typeCode = std::uint8_t(code);
    }
    return true;
}

namespace {

// Stores for the option table: each takes the option's text into `target`.
OptionTable::Store integerInto(const char *name, long long low, long long high, std::function<void(long long)> target)
{
    // The closure outlives this call, so it takes copies of the limits and of the target function.
    // Of `name` it copies only the pointer, which therefore has to point to lasting text, such as
    // the string literals that rows() passes.
    return [=](const QString &text) {
        long long value = 0;
        if (!parseWholeNumber(text, low, high, value))
            return QStringLiteral("--%1: '%2' is not a whole number from %3 to %4")
                .arg(QLatin1String(name), text)
                .arg(low)
                .arg(high);
        // The target runs only after the range check, so the limits given in rows() must fit the
        // type each target casts to: 65535 is the largest value that reaches the std::uint16_t of
        // the ADC code.
        target(value);
        return QString();
    };
}

// Fractions are allowed and rounded to the nearest millisecond: "0.25" stores 250, and "0.0004"
// stores 0. The result is written through the reference when the store runs, not here, so the
// target must still exist then.
OptionTable::Store secondsInto(const char *name, int &milliseconds)
{
    return [name, &milliseconds](const QString &text) {
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (!ok || !std::isfinite(number) || number < 0 || number > 1e6)
            return QStringLiteral("--%1: '%2' is not a number of seconds").arg(QLatin1String(name), text);
        milliseconds = int(std::lround(number * 1000));
        return QString();
    };
}

// The store sets the flag whatever text it is handed, so it must run only for a switch that was
// given.
OptionTable::Store switchOn(bool &target)
{
    return [&target](const QString &) {
        target = true;
        return QString();
    };
}

} // namespace

// A row holds, in this order, the names, the help text, the name of the value, the default as text
// and the store; switches leave the value name and the default empty. The references below name
// members of options_, not locals, so the lambdas may keep them after the return. Defaults such as
// COM1 and 11520 stand here, in the help text and in the initialisers of the structs, so a change
// has to reach all three.
QList<OptionTable::Row> SimulatorOptionsParser::rows()
{
    SimulatorSettings &s = options_.settings;
    ReceiverConfig &receiver = s.receiver;
    StreamSettings &stream = s.stream;
    // Takes any text, even an empty one; for --ports-dir main() treats empty as not given and
    // falls back to the environment variable.
    const auto text = [](QString &target) {
        return [&target](const QString &value) {
            target = value;
            return QString();
        };
    };
    return {
        {{QStringLiteral("m"), QStringLiteral("model")},
         QStringLiteral("Receiver model: KM40A, KM40B or KM40C (type codes 8, 10, 20), or any raw type code 0-255 "
                        "(default KM40B)."),
         QStringLiteral("MODEL"),
         QStringLiteral("KM40B"),
         [&receiver](const QString &value) {
             if (!parseModel(value, receiver.typeCode))
                 return QStringLiteral("--model: '%1' is neither KM40A, KM40B, KM40C nor a type code 0-255").arg(value);
             return QString();
         }},
        {{QStringLiteral("ports-dir")},
         QStringLiteral(
             "Port directory to link the line into (default $KM40_PORTS_DIR, else a fresh temporary directory)."),
         QStringLiteral("DIR"),
         QString(),
         text(options_.portsDir)},
        {{QStringLiteral("p"), QStringLiteral("port")},
         QStringLiteral("Port name; COM3 is linked as the file com3 (default COM1)."),
         QStringLiteral("NAME"),
         QStringLiteral("COM1"),
         [this](const QString &value) {
             options_.portName = value;
             // The name becomes an entry in the port directory. A slash would lead out of that
             // directory or below it, and "." and ".." already name directories.
             if (value.isEmpty() || value.contains(QLatin1Char('/')) || value == QLatin1String(".")
                 || value == QLatin1String(".."))
                 return QStringLiteral("--port: '%1' cannot be a port name").arg(value);
             return QString();
         }},
        {{QStringLiteral("settings")},
         QStringLiteral("Initial settings record, four hexadecimal digits: byte 1, then byte 2 (default 0000)."),
         QStringLiteral("HHHH"),
         QStringLiteral("0000"),
         [&receiver](const QString &value) {
             if (!isHexRecord(value))
                 return QStringLiteral("--settings: '%1' is not four hexadecimal digits").arg(value);
             // isHexRecord() has passed the text, so the conversion cannot fail and its success
             // flag is not asked for. "12AB" becomes 0x12AB: the shift leaves 0x12 for byte 1 and
             // the mask leaves 0xAB for byte 2.
             const unsigned record = value.toUInt(nullptr, 16);
             receiver.settingsByte1 = std::uint8_t(record >> 8);
             receiver.settingsByte2 = std::uint8_t(record & 0xFF);
             return QString();
         }},
        {{QStringLiteral("adc")},
         QStringLiteral("ADC code that command 05h reports, 0-65535 (default 1000)."),
         QStringLiteral("CODE"),
         QStringLiteral("1000"),
         integerInto("adc", 0, 65535, [&receiver](long long v) { receiver.adcCode = std::uint16_t(v); })},
        {{QStringLiteral("jumper-test")},
         QStringLiteral("Jumper state byte that command 0Ah reports (default 3: J0 and J1 closed, which the "
                        "closed-jumper test passes)."),
         QStringLiteral("BYTE"),
         QStringLiteral("3"),
         integerInto("jumper-test", 0, 255, [&receiver](long long v) { receiver.jumperTestByte = std::uint8_t(v); })},
        {{QStringLiteral("a"), QStringLiteral("analyzer")},
         QStringLiteral("Start in analyzer mode: stream whenever a program has the line open (for the monitor)."),
         QString(),
         QString(),
         switchOn(s.analyzerAtStart)},
        {{QStringLiteral("samples")},
         QStringLiteral("Samples per analyzer frame, 1-4096 (default 512)."),
         QStringLiteral("N"),
         QStringLiteral("512"),
         integerInto("samples", 1, 4096, [&stream](long long v) { stream.samplesPerFrame = int(v); })},
        {{QStringLiteral("jumpers")},
         QStringLiteral("Jumper byte of the analyzer frames, bit n = jumper Jn (default 0x81)."),
         QStringLiteral("BYTE"),
         QStringLiteral("0x81"),
         integerInto("jumpers", 0, 255, [&stream](long long v) { stream.jumperByte = std::uint8_t(v); })},
        {{QStringLiteral("button")},
         QStringLiteral("Button byte of the analyzer frames: bit 0 the button, bits 1-3 jumpers J8-J10 (default 0)."),
         QStringLiteral("BYTE"),
         QStringLiteral("0"),
         integerInto("button", 0, 255, [&stream](long long v) { stream.buttonByte = std::uint8_t(v); })},
        {{QStringLiteral("button-toggle")},
         QStringLiteral("Press and release the button every SECONDS (default 2; 0: never)."),
         QStringLiteral("SECONDS"),
         QStringLiteral("2"),
         secondsInto("button-toggle", stream.buttonToggleMs)},
        {{QStringLiteral("jumper-walk")},
         QStringLiteral("Rotate the jumper byte by one bit every SECONDS (default 0: never)."),
         QStringLiteral("SECONDS"),
         QStringLiteral("0"),
         secondsInto("jumper-walk", stream.jumperWalkMs)},
        {{QStringLiteral("rate")},
         QStringLiteral("Stream pace in bytes per second (default 11520, the line's real rate at 115200 baud; 0: as "
                        "fast as the reader takes it)."),
         QStringLiteral("BYTES_PER_S"),
         QStringLiteral("11520"),
         integerInto("rate", 0, 100000000, [&s](long long v) { s.rateBytesPerSecond = int(v); })},
        {{QStringLiteral("seed")},
         QStringLiteral("Seed of the spectrum's noise and of the garbage (default 1)."),
         QStringLiteral("N"),
         QStringLiteral("1"),
         integerInto("seed", 0, 0xFFFFFFFFLL, [&stream](long long v) { stream.seed = std::uint32_t(v); })},
        {{QStringLiteral("silent")},
         QStringLiteral("Fault: never reply to a command."),
         QString(),
         QString(),
         switchOn(receiver.silent)},
        {{QStringLiteral("nak")},
         QStringLiteral("Fault: reply with 'N' where the acknowledgement 'M' belongs, and carry nothing out."),
         QString(),
         QString(),
         switchOn(receiver.nak)},
        {{QStringLiteral("reply-delay")},
         QStringLiteral("Fault: reply MS milliseconds late (the console waits about 266 ms)."),
         QStringLiteral("MS"),
         QStringLiteral("0"),
         integerInto("reply-delay", 0, 3600000, [&s](long long v) { s.replyDelayMs = int(v); })},
        {{QStringLiteral("forget-writes")},
         QStringLiteral("Fault: acknowledge a settings write and keep the record as it was."),
         QString(),
         QString(),
         switchOn(receiver.forgetWrites)},
        {{QStringLiteral("garbage")},
         QStringLiteral("Fault: stream random bytes that never hold a sync marker."),
         QString(),
         QString(),
         switchOn(stream.garbage)},
        {{QStringLiteral("stall-after")},
         QStringLiteral("Fault: stop streaming after N frames (the line stays open)."),
         QStringLiteral("N"),
         QString(),
         integerInto("stall-after", 0, 1000000000, [&s](long long v) { s.stallAfterFrames = int(v); })},
        {{QStringLiteral("hangup-after")},
         QStringLiteral("Fault: close the line after SECONDS, like a pulled cable, and exit."),
         QStringLiteral("SECONDS"),
         QString(),
         secondsInto("hangup-after", s.hangUpAfterMs)},
        {{QStringLiteral("hangup-after-frames")},
         QStringLiteral("Fault: close the line once N analyzer frames were streamed, like a cable pulled in the "
                        "middle of a spectrum, and exit."),
         QStringLiteral("N"),
         QString(),
         integerInto("hangup-after-frames", 0, 1000000000, [&s](long long v) { s.hangUpAfterFrames = int(v); })},
        {{QStringLiteral("replay")},
         QStringLiteral("Stream this recording (km40ctl capture --raw, a regular file) in a loop from disk, cut to "
                        "whole frames, in place of generated frames, at the --rate pace."),
         QStringLiteral("FILE"),
         QString(),
         [this](const QString &value) {
             // An empty replayPath tells main() that no recording was asked for, so an empty name
             // has to be refused here or generated frames would be streamed without a word.
             if (value.isEmpty())
                 return QStringLiteral("--replay: the file name is empty");
             // Only the path is kept. main() opens the recording after parsing and puts it into
             // its own copy of the settings.
             options_.replayPath = value;
             return QString();
         }},
        {{QStringLiteral("v"), QStringLiteral("verbose")},
         QStringLiteral("Log every frame received and every reply sent on stderr."),
         QString(),
         QString(),
         switchOn(options_.verbose)},
    };
}

// Read options() only after Run: when a store fails, others may already have written, and --port
// stores its text before checking it. Nothing resets options_, so a second call on the same object
// starts from the values of the first.
SimulatorOptionsParser::Outcome SimulatorOptionsParser::parse(const QStringList &arguments)
{
    // Not Qt's version option: its -v would take the log switch's name.
    OptionTable table(
        QStringLiteral("A simulated KM40 receiver on a pseudo-terminal. It links the terminal into a port\n"
                       "directory under a port name, answers the console's commands and streams analyzer\n"
                       "frames. Stop it with Ctrl-C, SIGTERM or the end of its input (Ctrl-D).\n"
                       "While it runs, a line on its input changes the jumpers that the jumper test\n"
                       "reads: 'closed' (J0 and J1), 'open', or 'jumper-test BYTE'; SIGUSR2 closes\n"
                       "J0 and J1, SIGUSR1 opens them."),
        {QStringLiteral("version")}, rows());
    // Taken before the arguments are read, so the help text is there for every outcome, the early
    // return below included.
    help_ = table.helpText();

    Outcome outcome = table.parse(arguments);
    // Tested ahead of store(), so a stray argument is reported before a bad option value. Only the
    // first one is named.
    if (outcome == Outcome::Run && !table.positionalArguments().isEmpty())
        return failed(QStringLiteral("unexpected argument '%1'").arg(table.positionalArguments().first()));
    // store() can turn Run into Error, so its result replaces the outcome. For a help or version
    // request it is not called.
    if (outcome == Outcome::Run)
        outcome = table.store();
    error_ = table.errorText();
    return outcome;
}

} // namespace sim
