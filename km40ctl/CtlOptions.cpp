#include "km40ctl/CtlOptions.h"

namespace km40ctl {

using cmdline::OptionTable;

namespace {

const QStringList Commands{
    QStringLiteral("ports"), QStringLiteral("identify"), QStringLiteral("read"),
    QStringLiteral("write"), QStringLiteral("analyzer"), QStringLiteral("capture"),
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

QList<OptionTable::Row> CtlOptionsParser::rows()
{
    const auto text = [](auto &target) {
        return [&target](const QString &value) {
            target = value;
            return QString();
        };
    };
    const auto onOffInto = [](const char *name, std::optional<bool> &target) {
        return [name, &target](const QString &value) {
            bool valid = false;
            target = onOff(value, valid);
            return valid ? QString() : QStringLiteral("--%1 takes on or off").arg(QLatin1String(name));
        };
    };
    // What only capture reads is checked only for capture.
    const auto forCapture = [this](OptionTable::Store store) {
        return [this, store](const QString &value) {
            return request_.command == QLatin1String("capture") ? store(value) : QString();
        };
    };
    const auto positiveInto = [](int &target, const QString &error) {
        return [&target, error](const QString &value) {
            bool valid = false;
            target = value.toInt(&valid);
            return valid && target >= 1 ? QString() : error;
        };
    };
    return {
        {{QStringLiteral("p"), QStringLiteral("port")},
         QStringLiteral("The port name (default COM1)."),
         QStringLiteral("name"),
         QString(),
         text(request_.port)},
        {{QStringLiteral("json")},
         QStringLiteral("read: print the settings as JSON."),
         QString(),
         QString(),
         [this](const QString &) {
             request_.json = true;
             return QString();
         }},
        {{QStringLiteral("letter")},
         QStringLiteral("write: frequency letter 1-4."),
         QStringLiteral("n"),
         QString(),
         text(request_.letter)},
        {{QStringLiteral("relay")},
         QStringLiteral("write: relay mode, as the console names it."),
         QStringLiteral("mode"),
         QString(),
         text(request_.relay)},
        {{QStringLiteral("interval")},
         QStringLiteral("write (KM40B): link check interval 60, 40, 30 or 20."),
         QStringLiteral("s"),
         QString(),
         text(request_.interval)},
        {{QStringLiteral("tarvel")},
         QStringLiteral("write: Тарвел mode on|off."),
         QStringLiteral("on|off"),
         QString(),
         onOffInto("tarvel", request_.tarvel)},
        {{QStringLiteral("arming")},
         QStringLiteral("write: arming indication on|off."),
         QStringLiteral("on|off"),
         QString(),
         onOffInto("arming", request_.arming)},
        {{QStringLiteral("silent-alarm")},
         QStringLiteral("write (KM40B): silent alarm on loss of link on|off."),
         QStringLiteral("on|off"),
         QString(),
         onOffInto("silent-alarm", request_.silentAlarm)},
        {{QStringLiteral("indication")},
         QStringLiteral("write (KM40B): state indication by partitions|zones."),
         QStringLiteral("by"),
         QString(),
         [this](const QString &by) {
             if (by != QLatin1String("partitions") && by != QLatin1String("zones"))
                 return QStringLiteral("--indication takes partitions or zones");
             request_.byPartitions = by == QLatin1String("partitions");
             return QString();
         }},
        {{QStringLiteral("n"), QStringLiteral("frames")},
         QStringLiteral("capture: how many frames (default 1)."),
         QStringLiteral("count"),
         QString(),
         forCapture(positiveInto(request_.frames, QStringLiteral("-n takes a number of frames from 1 on")))},
        {{QStringLiteral("csv")},
         QStringLiteral("capture: the frames' samples as CSV."),
         QStringLiteral("file"),
         QString(),
         text(request_.csvFile)},
        {{QStringLiteral("raw")},
         QStringLiteral("capture: the bytes as received."),
         QStringLiteral("file"),
         QString(),
         text(request_.rawFile)},
        {{QStringLiteral("timeout")},
         QStringLiteral("capture: milliseconds to wait for each frame (default 5000)."),
         QStringLiteral("ms"),
         QString(),
         forCapture(positiveInto(request_.timeoutMs, QStringLiteral("--timeout takes milliseconds from 1 on")))},
    };
}

CtlOptionsParser::Outcome CtlOptionsParser::parse(const QStringList &arguments)
{
    OptionTable table(
        QStringLiteral("The KM40 receiver console for scripts: ports, identify, read, write, analyzer, capture."),
        {QStringLiteral("v"), QStringLiteral("version")}, rows());
    table.addPositional(QStringLiteral("command"), Commands.join(QStringLiteral(", ")));
    help_ = table.helpText();

    const Outcome outcome = table.parse(arguments);
    if (outcome != Outcome::Run) {
        error_ = table.errorText();
        return outcome;
    }
    const QStringList positional = table.positionalArguments();
    if (positional.size() != 1 || !Commands.contains(positional.first()))
        return failed(QStringLiteral("one command expected: %1").arg(Commands.join(QStringLiteral(", "))));
    request_.command = positional.first();
    if (table.store() != Outcome::Run)
        return failed(table.errorText());

    if (request_.command == QLatin1String("capture") && request_.csvFile.isEmpty() == request_.rawFile.isEmpty())
        return failed(QStringLiteral("capture writes either --csv FILE or --raw FILE"));
    return Outcome::Run;
}

} // namespace km40ctl
