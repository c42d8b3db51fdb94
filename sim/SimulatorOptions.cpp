#include "sim/SimulatorOptions.h"

#include "sim/Recording.h"

#include <QCommandLineParser>
#include <QFile>

#include <cmath>

namespace sim {

namespace {

// A whole number in decimal, or in hexadecimal with 0x, within [low, high].
bool parseInteger(const QString &text, long long low, long long high, long long &value)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = trimmed.mid(2).toLongLong(&ok, 16);
    else
        value = trimmed.toLongLong(&ok, 10);
    return ok && value >= low && value <= high;
}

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
        if (!parseInteger(text, 0, 255, code))
            return false;
        typeCode = std::uint8_t(code);
    }
    return true;
}

SimulatorOptionsParser::Outcome SimulatorOptionsParser::failed(const QString &error)
{
    error_ = error;
    return Outcome::Error;
}

SimulatorOptionsParser::Outcome SimulatorOptionsParser::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated KM40 receiver on a pseudo-terminal. It links the terminal into a port\n"
        "directory under a port name, answers the console's commands and streams analyzer\n"
        "frames. Stop it with Ctrl-C, SIGTERM or the end of its input (Ctrl-D)."));
    const QCommandLineOption help = parser.addHelpOption();
    // Not addVersionOption(): its -v would take the log switch's name.
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Displays version information."));

    const QCommandLineOption model({QStringLiteral("m"), QStringLiteral("model")},
        QStringLiteral("Receiver model: KM40A, KM40B or KM40C (type codes 8, 10, 20), or any raw type code 0-255 (default KM40B)."),
        QStringLiteral("MODEL"), QStringLiteral("KM40B"));
    const QCommandLineOption portsDir(QStringLiteral("ports-dir"),
        QStringLiteral("Port directory to link the line into (default $KM40_PORTS_DIR, else a fresh temporary directory)."),
        QStringLiteral("DIR"));
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
        QStringLiteral("Port name; COM3 is linked as the file com3 (default COM1)."),
        QStringLiteral("NAME"), QStringLiteral("COM1"));
    const QCommandLineOption settings(QStringLiteral("settings"),
        QStringLiteral("Initial settings record, four hexadecimal digits: byte 1, then byte 2 (default 0000)."),
        QStringLiteral("HHHH"), QStringLiteral("0000"));
    const QCommandLineOption adc(QStringLiteral("adc"),
        QStringLiteral("ADC code that command 05h reports, 0-65535 (default 1000)."),
        QStringLiteral("CODE"), QStringLiteral("1000"));
    const QCommandLineOption jumperTest(QStringLiteral("jumper-test"),
        QStringLiteral("Jumper state byte that command 0Ah reports (default 3)."),
        QStringLiteral("BYTE"), QStringLiteral("3"));
    const QCommandLineOption analyzer({QStringLiteral("a"), QStringLiteral("analyzer")},
        QStringLiteral("Start in analyzer mode: stream whenever a program has the line open (for the monitor)."));
    const QCommandLineOption samples(QStringLiteral("samples"),
        QStringLiteral("Samples per analyzer frame, 1-4096 (default 512)."),
        QStringLiteral("N"), QStringLiteral("512"));
    const QCommandLineOption jumpers(QStringLiteral("jumpers"),
        QStringLiteral("Jumper byte of the analyzer frames, bit n = jumper Jn (default 0x81)."),
        QStringLiteral("BYTE"), QStringLiteral("0x81"));
    const QCommandLineOption button(QStringLiteral("button"),
        QStringLiteral("Button byte of the analyzer frames: bit 0 the button, bits 1-3 jumpers J8-J10 (default 0)."),
        QStringLiteral("BYTE"), QStringLiteral("0"));
    const QCommandLineOption buttonToggle(QStringLiteral("button-toggle"),
        QStringLiteral("Press and release the button every SECONDS (default 2; 0: never)."),
        QStringLiteral("SECONDS"), QStringLiteral("2"));
    const QCommandLineOption jumperWalk(QStringLiteral("jumper-walk"),
        QStringLiteral("Rotate the jumper byte by one bit every SECONDS (default 0: never)."),
        QStringLiteral("SECONDS"), QStringLiteral("0"));
    const QCommandLineOption rate(QStringLiteral("rate"),
        QStringLiteral("Stream pace in bytes per second (default 11520, the line's real rate at 115200 baud; 0: as fast as the reader takes it)."),
        QStringLiteral("BYTES_PER_S"), QStringLiteral("11520"));
    const QCommandLineOption seed(QStringLiteral("seed"),
        QStringLiteral("Seed of the spectrum's noise and of the garbage (default 1)."),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption silent(QStringLiteral("silent"),
        QStringLiteral("Fault: never reply to a command."));
    const QCommandLineOption nak(QStringLiteral("nak"),
        QStringLiteral("Fault: reply with 'N' where the acknowledgement 'M' belongs, and carry nothing out."));
    const QCommandLineOption replyDelay(QStringLiteral("reply-delay"),
        QStringLiteral("Fault: reply MS milliseconds late (the console waits about 266 ms)."),
        QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption garbage(QStringLiteral("garbage"),
        QStringLiteral("Fault: stream random bytes that never hold a sync marker."));
    const QCommandLineOption stallAfter(QStringLiteral("stall-after"),
        QStringLiteral("Fault: stop streaming after N frames (the line stays open)."),
        QStringLiteral("N"));
    const QCommandLineOption hangUpAfter(QStringLiteral("hangup-after"),
        QStringLiteral("Fault: close the line after SECONDS, like a pulled cable, and exit."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption replay(QStringLiteral("replay"),
        QStringLiteral("Stream this recording (km40ctl capture --raw) in a loop, cut to whole frames, "
                       "in place of generated frames, at the --rate pace."),
        QStringLiteral("FILE"));
    const QCommandLineOption verbose({QStringLiteral("v"), QStringLiteral("verbose")},
        QStringLiteral("Log every frame received and every reply sent on stderr."));

    parser.addOptions({version, model, portsDir, port, settings, adc, jumperTest, analyzer, samples, jumpers,
                       button, buttonToggle, jumperWalk, rate, seed, silent, nak, replyDelay, garbage,
                       stallAfter, hangUpAfter, replay, verbose});
    help_ = parser.helpText();

    if (!parser.parse(arguments))
        return failed(parser.errorText());
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        return Outcome::ShowHelp;
    if (parser.isSet(version))
        return Outcome::ShowVersion;
    if (!parser.positionalArguments().isEmpty())
        return failed(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    SimulatorSettings &s = options_.settings;
    ReceiverConfig &receiver = s.receiver;
    StreamSettings &stream = s.stream;
    long long value = 0;
    auto integer = [&](const QCommandLineOption &option, long long low, long long high) {
        if (parseInteger(parser.value(option), low, high, value))
            return true;
        error_ = QStringLiteral("--%1: '%2' is not a whole number from %3 to %4")
                     .arg(option.names().constLast(), parser.value(option))
                     .arg(low)
                     .arg(high);
        return false;
    };
    auto seconds = [&](const QCommandLineOption &option, int &milliseconds) {
        bool ok = false;
        const double number = parser.value(option).toDouble(&ok);
        if (!ok || !std::isfinite(number) || number < 0 || number > 1e6) {
            error_ = QStringLiteral("--%1: '%2' is not a number of seconds").arg(option.names().constLast(), parser.value(option));
            return false;
        }
        milliseconds = int(std::lround(number * 1000));
        return true;
    };

    if (!parseModel(parser.value(model), receiver.typeCode))
        return failed(QStringLiteral("--model: '%1' is neither KM40A, KM40B, KM40C nor a type code 0-255").arg(parser.value(model)));
    const QString record = parser.value(settings);
    if (!isHexRecord(record))
        return failed(QStringLiteral("--settings: '%1' is not four hexadecimal digits").arg(record));
    const unsigned recordValue = record.toUInt(nullptr, 16);
    receiver.settingsByte1 = std::uint8_t(recordValue >> 8);
    receiver.settingsByte2 = std::uint8_t(recordValue & 0xFF);

    if (!integer(adc, 0, 65535))
        return Outcome::Error;
    receiver.adcCode = std::uint16_t(value);
    if (!integer(jumperTest, 0, 255))
        return Outcome::Error;
    receiver.jumperTestByte = std::uint8_t(value);
    receiver.silent = parser.isSet(silent);
    receiver.nak = parser.isSet(nak);

    if (!integer(samples, 1, 4096))
        return Outcome::Error;
    stream.samplesPerFrame = int(value);
    if (!integer(jumpers, 0, 255))
        return Outcome::Error;
    stream.jumperByte = std::uint8_t(value);
    if (!integer(button, 0, 255))
        return Outcome::Error;
    stream.buttonByte = std::uint8_t(value);
    if (!seconds(buttonToggle, stream.buttonToggleMs) || !seconds(jumperWalk, stream.jumperWalkMs))
        return Outcome::Error;
    if (!integer(seed, 0, 0xFFFFFFFFLL))
        return Outcome::Error;
    stream.seed = std::uint32_t(value);
    stream.garbage = parser.isSet(garbage);

    if (!integer(rate, 0, 100000000))
        return Outcome::Error;
    s.rateBytesPerSecond = int(value);
    s.analyzerAtStart = parser.isSet(analyzer);
    if (!integer(replyDelay, 0, 3600000))
        return Outcome::Error;
    s.replyDelayMs = int(value);
    if (parser.isSet(stallAfter)) {
        if (!integer(stallAfter, 0, 1000000000))
            return Outcome::Error;
        s.stallAfterFrames = int(value);
    }
    if (parser.isSet(hangUpAfter) && !seconds(hangUpAfter, s.hangUpAfterMs))
        return Outcome::Error;

    if (parser.isSet(replay)) {
        QFile recording(parser.value(replay));
        if (!recording.open(QIODevice::ReadOnly))
            return failed(QStringLiteral("--replay: %1: %2").arg(recording.fileName(), recording.errorString()));
        s.replay = wholeFramesOf(recording.readAll());
        if (s.replay.isEmpty())
            return failed(QStringLiteral("--replay: %1 is empty").arg(recording.fileName()));
    }

    options_.portsDir = parser.value(portsDir);
    options_.portName = parser.value(port);
    if (options_.portName.isEmpty() || options_.portName.contains(QLatin1Char('/'))
        || options_.portName == QLatin1String(".") || options_.portName == QLatin1String(".."))
        return failed(QStringLiteral("--port: '%1' cannot be a port name").arg(options_.portName));
    options_.verbose = parser.isSet(verbose);
    return Outcome::Run;
}

} // namespace sim
