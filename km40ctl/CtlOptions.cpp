#include "km40ctl/CtlOptions.h"

#include <QCommandLineParser>

namespace km40ctl {

namespace {

const QStringList Commands{
    QStringLiteral("ports"),   QStringLiteral("identify"), QStringLiteral("read"),
    QStringLiteral("write"),   QStringLiteral("analyzer"), QStringLiteral("capture"),
};

std::optional<bool> onOff(const QString &text, bool &valid)
{
    valid = true;
    if (text == QLatin1String("on"))
        return true;
    if (text == QLatin1String("off"))
        return false;
    valid = false;
    return std::nullopt;
}

} // namespace

CtlOptionsParser::Outcome CtlOptionsParser::failed(const QString &error)
{
    error_ = error;
    return Outcome::Error;
}

CtlOptionsParser::Outcome CtlOptionsParser::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The KM40 receiver console for scripts: ports, identify, read, write, analyzer, capture."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"), Commands.join(QStringLiteral(", ")));
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                  QStringLiteral("The port name (default COM1)."), QStringLiteral("name"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("read: print the settings as JSON."));
    const QCommandLineOption letter(QStringLiteral("letter"), QStringLiteral("write: frequency letter 1-4."),
                                    QStringLiteral("n"));
    const QCommandLineOption relay(QStringLiteral("relay"), QStringLiteral("write: relay mode, as the console names it."),
                                   QStringLiteral("mode"));
    const QCommandLineOption interval(QStringLiteral("interval"),
                                      QStringLiteral("write (KM40B): link check interval 60, 40, 30 or 20."),
                                      QStringLiteral("s"));
    const QCommandLineOption tarvel(QStringLiteral("tarvel"), QStringLiteral("write: Тарвел mode on|off."),
                                    QStringLiteral("on|off"));
    const QCommandLineOption arming(QStringLiteral("arming"), QStringLiteral("write: arming indication on|off."),
                                    QStringLiteral("on|off"));
    const QCommandLineOption silent(QStringLiteral("silent-alarm"),
                                    QStringLiteral("write (KM40B): silent alarm on loss of link on|off."),
                                    QStringLiteral("on|off"));
    const QCommandLineOption indication(QStringLiteral("indication"),
                                        QStringLiteral("write (KM40B): state indication by partitions|zones."),
                                        QStringLiteral("by"));
    const QCommandLineOption frames({QStringLiteral("n"), QStringLiteral("frames")},
                                    QStringLiteral("capture: how many frames (default 1)."), QStringLiteral("count"));
    const QCommandLineOption csv(QStringLiteral("csv"), QStringLiteral("capture: the frames' samples as CSV."),
                                 QStringLiteral("file"));
    const QCommandLineOption raw(QStringLiteral("raw"), QStringLiteral("capture: the bytes as received."),
                                 QStringLiteral("file"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("capture: milliseconds to wait for each frame (default 5000)."),
                                     QStringLiteral("ms"));
    parser.addOptions({port, json, letter, relay, interval, tarvel, arming, silent, indication, frames, csv, raw, timeout});
    help_ = parser.helpText();

    if (!parser.parse(arguments))
        return failed(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        return Outcome::ShowHelp;
    if (parser.isSet(QStringLiteral("version")))
        return Outcome::ShowVersion;

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1 || !Commands.contains(positional.first()))
        return failed(QStringLiteral("one command expected: %1").arg(Commands.join(QStringLiteral(", "))));
    request_.command = positional.first();
    if (parser.isSet(port))
        request_.port = parser.value(port);
    request_.json = parser.isSet(json);

    if (parser.isSet(letter))
        request_.letter = parser.value(letter);
    if (parser.isSet(relay))
        request_.relay = parser.value(relay);
    if (parser.isSet(interval))
        request_.interval = parser.value(interval);
    const std::pair<const QCommandLineOption *, std::optional<bool> *> switches[] = {
        {&tarvel, &request_.tarvel}, {&arming, &request_.arming}, {&silent, &request_.silentAlarm}};
    for (const auto &[option, target] : switches) {
        if (!parser.isSet(*option))
            continue;
        bool valid = false;
        *target = onOff(parser.value(*option), valid);
        if (!valid)
            return failed(QStringLiteral("--%1 takes on or off").arg(option->names().first()));
    }
    if (parser.isSet(indication)) {
        const QString by = parser.value(indication);
        if (by != QLatin1String("partitions") && by != QLatin1String("zones"))
            return failed(QStringLiteral("--indication takes partitions or zones"));
        request_.byPartitions = by == QLatin1String("partitions");
    }

    if (request_.command == QLatin1String("capture")) {
        bool valid = true;
        if (parser.isSet(frames))
            request_.frames = parser.value(frames).toInt(&valid);
        if (!valid || request_.frames < 1)
            return failed(QStringLiteral("-n takes a number of frames from 1 on"));
        if (parser.isSet(timeout))
            request_.timeoutMs = parser.value(timeout).toInt(&valid);
        if (!valid || request_.timeoutMs < 1)
            return failed(QStringLiteral("--timeout takes milliseconds from 1 on"));
        request_.csvFile = parser.value(csv);
        request_.rawFile = parser.value(raw);
        if (request_.csvFile.isEmpty() == request_.rawFile.isEmpty())
            return failed(QStringLiteral("capture writes either --csv FILE or --raw FILE"));
    }
    return Outcome::Run;
}

} // namespace km40ctl
