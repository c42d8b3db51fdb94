#include "km40ctl/CtlCommands.h"

#include "km40ctl/SettingsReport.h"
#include "km40ctl/TextView.h"

#include "rxpanel/ConsoleSession.h"
#include "seriallink/PortNames.h"
#include "spectrum/CaptureLoop.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <cstdio>

namespace km40ctl {

using rxpanel::ConsoleSession;

namespace {

constexpr int HighestPortNumber = 64;

// Gives up a capture whose first marker has not come within the time-out.
class StreamWait : public spectrum::CaptureObserver {
public:
    StreamWait(spectrum::FrameCapture &frame, const QElapsedTimer &waited, int timeoutMs)
        : frame_(frame)
        , waited_(waited)
        , timeoutMs_(timeoutMs)
    {}

    void pumpEvents() override
    {
        if (!frame_.FrameSynced && waited_.elapsed() > timeoutMs_)
            frame_.CaptureRunning = 0;
    }

private:
    spectrum::FrameCapture &frame_;
    const QElapsedTimer &waited_;
    int timeoutMs_;
};

void printOut(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString refusalText(seriallink::OpenRefusal refusal)
{
    switch (refusal) {
    case seriallink::OpenRefusal::None:
        return QStringLiteral("free");
    case seriallink::OpenRefusal::Missing:
        return QStringLiteral("missing");
    case seriallink::OpenRefusal::NotATerminal:
        return QStringLiteral("not a terminal");
    case seriallink::OpenRefusal::Console:
        return QStringLiteral("kernel console");
    case seriallink::OpenRefusal::Busy:
        return QStringLiteral("busy");
    case seriallink::OpenRefusal::PermissionDenied:
        return QStringLiteral("refused");
    }
    return QString();
}

ExitCode exitFor(ConsoleSession::Outcome outcome)
{
    switch (outcome) {
    case ConsoleSession::Outcome::Done:
        return Ok;
    case ConsoleSession::Outcome::Refused:
        return Usage;
    case ConsoleSession::Outcome::NotConfirmed:
    case ConsoleSession::Outcome::UnknownModel:
    case ConsoleSession::Outcome::Faulty:
        return NotConfirmed;
    }
    return NotConfirmed;
}

// The analyzer stream's sync marker: 03h, 04h, ... 1Fh.
QByteArray syncMarker()
{
    QByteArray marker;
    for (int k = 0; k < spectrum::SyncMarkerLength; ++k)
        marker += char(spectrum::SyncMarkerFirstByte + k);
    return marker;
}

bool writeFile(const QString &name, const QByteArray &contents)
{
    QSaveFile file(name);
    if (file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.commit())
        return true;
    printError(QStringLiteral("cannot write %1: %2").arg(name, file.errorString()));
    return false;
}

} // namespace

ExitCode CtlCommands::run()
{
    const QString &command = request_.command;
    if (command == QLatin1String("ports"))
        return listPorts();
    if (!openPort())
        return PortUnavailable;
    if (command == QLatin1String("identify"))
        return identify();
    if (command == QLatin1String("read"))
        return read();
    if (command == QLatin1String("write"))
        return write();
    if (command == QLatin1String("analyzer"))
        return analyzer();
    return capture();
}

bool CtlCommands::openPort()
{
    port_.setPortNumber(1);
    port_.OpenPort(request_.port);
    if (port_.PortNumber() != 0)
        return true;
    const QString device = QString::fromLocal8Bit(port_.lastDevice());
    printError(QStringLiteral("%1 (%2): %3")
                   .arg(request_.port, device.isEmpty() ? QStringLiteral("no device") : device,
                        refusalText(port_.lastRefusal())));
    return false;
}

ExitCode CtlCommands::listPorts()
{
    for (int number = 1; number <= HighestPortNumber; ++number) {
        const QString name = QStringLiteral("COM%1").arg(number);
        const std::optional<QString> device = seriallink::resolvePortName(name);
        if (!device || !QFileInfo::exists(*device))
            continue;
        seriallink::SerialPort probe;
        probe.setPortNumber(std::uint8_t(number));
        probe.OpenPort(name);
        printOut(QStringLiteral("%1\t%2\t%3\n").arg(name, *device, refusalText(probe.lastRefusal())));
    }
    return Ok;
}

ExitCode CtlCommands::identify()
{
    TextView view;
    ConsoleSession session(port_, view);
    const ConsoleSession::Outcome outcome = session.connect();
    if (outcome == ConsoleSession::Outcome::NotConfirmed && view.model().isEmpty())
        return NotConfirmed;
    printOut(view.model() + u'\n');
    return outcome == ConsoleSession::Outcome::UnknownModel ? NotConfirmed : Ok;
}

ExitCode CtlCommands::read()
{
    TextView view;
    ConsoleSession session(port_, view);
    const ConsoleSession::Outcome outcome = session.connect();
    if (outcome != ConsoleSession::Outcome::Done) {
        if (outcome == ConsoleSession::Outcome::UnknownModel)
            printError(view.model());
        return exitFor(outcome);
    }
    if (request_.json)
        printOut(QString::fromUtf8(
            QJsonDocument(settingsJson(request_.port, session.receiverType(), *session.settingsRead()))
                .toJson(QJsonDocument::Indented)));
    else
        printOut(settingsText(session.receiverType(), *session.settingsRead()));
    return Ok;
}

ExitCode CtlCommands::write()
{
    if (request_.relay && !rxpanel::relayModeTexts().contains(*request_.relay)) {
        printError(QStringLiteral("--relay takes one of: %1").arg(rxpanel::relayModeTexts().join(u", ")));
        return Usage;
    }
    if (request_.interval && !rxpanel::intervalTexts().contains(*request_.interval)) {
        printError(QStringLiteral("--interval takes one of: %1").arg(rxpanel::intervalTexts().join(u", ")));
        return Usage;
    }

    TextView view;
    ConsoleSession session(port_, view);
    const ConsoleSession::Outcome connected = session.connect();
    if (connected != ConsoleSession::Outcome::Done) {
        if (connected == ConsoleSession::Outcome::UnknownModel)
            printError(view.model());
        return exitFor(connected);
    }

    rxpanel::SettingsControls controls = view.settingsControls();
    controls.letterText = request_.letter.value_or(controls.letterText);
    controls.relayText = request_.relay.value_or(controls.relayText);
    controls.intervalText = request_.interval.value_or(controls.intervalText);
    controls.tarvelMode = request_.tarvel.value_or(controls.tarvelMode);
    controls.armingIndication = request_.arming.value_or(controls.armingIndication);
    controls.silentAlarm = request_.silentAlarm.value_or(controls.silentAlarm);
    controls.byPartitions = request_.byPartitions.value_or(controls.byPartitions);
    view.setSettingsControls(controls);

    const ConsoleSession::Outcome written = session.writeSettings();
    if (written != ConsoleSession::Outcome::Done)
        return exitFor(written);
    const QString writtenStatus = view.lastStatus().trimmed();

    // What the receiver keeps is what counts: read it back.
    const rxpanel::SettingsRecord expected =
        rxpanel::SettingsRecord::encode(rxpanel::readSettingsControls(controls).settings, session.receiverType());
    const ConsoleSession::Outcome readBack = session.connect();
    if (readBack != ConsoleSession::Outcome::Done)
        return exitFor(readBack);
    if (*session.settingsRead() != expected) {
        printError(QStringLiteral("the receiver keeps %1, not the %2 written")
                       .arg(QString::fromLatin1(session.settingsRead()->payloadDigits()),
                            QString::fromLatin1(expected.payloadDigits())));
        return NotConfirmed;
    }
    printOut(writtenStatus + u'\n');
    return Ok;
}

ExitCode CtlCommands::analyzer()
{
    TextView view;
    ConsoleSession session(port_, view);
    const ConsoleSession::Outcome outcome = session.enterAnalyzerMode();
    if (outcome == ConsoleSession::Outcome::Done)
        printOut(view.lastStatus().trimmed() + u'\n');
    return exitFor(outcome);
}

ExitCode CtlCommands::capture()
{
    return request_.rawFile.isEmpty() ? captureFrames() : recordStream();
}

ExitCode CtlCommands::noStream(int frame)
{
    printError(QStringLiteral("%1: no analyzer stream (frame %2 of %3 did not come)")
                   .arg(request_.port)
                   .arg(frame)
                   .arg(request_.frames));
    return NotConfirmed;
}

ExitCode CtlCommands::captureFrames()
{
    QByteArray csv("frame,index,value\n");
    spectrum::FrameCapture frame;
    for (int number = 1; number <= request_.frames; ++number) {
        QElapsedTimer waited;
        waited.start();
        StreamWait wait(frame, waited, request_.timeoutMs);
        spectrum::runCapture(port_, frame, wait);
        if (!frame.FrameSynced)
            return noStream(number);
        for (int index = 1; index < frame.SampleCount; ++index)
            csv += QByteArray::number(number) + ',' + QByteArray::number(index) + ','
                + QByteArray::number(frame.Samples[std::size_t(index)]) + '\n';
    }
    return writeFile(request_.csvFile, csv) ? Ok : Usage;
}

ExitCode CtlCommands::recordStream()
{
    // One purge, then every byte as it comes: a capture per frame would purge
    // the line between frames and leave gaps in the recording. The recording
    // ends once it holds the frames asked for whole, up to the next marker.
    const QByteArray marker = syncMarker();
    QByteArray received;
    port_.setReceiveTap([&received](QByteArrayView bytes) { received.append(bytes); });
    port_.ClrCom();
    int markers = 0;
    qsizetype searchedUpTo = 0;
    QElapsedTimer waited;
    waited.start();
    while (markers <= request_.frames) {
        if (waited.elapsed() > request_.timeoutMs) {
            port_.setReceiveTap({});
            return noStream(std::max(markers, 1));
        }
        port_.ReadPort();
        for (qsizetype at = received.indexOf(marker, searchedUpTo); at >= 0; at = received.indexOf(marker, at + 1)) {
            ++markers;
            waited.restart();
            searchedUpTo = at + 1;
        }
        searchedUpTo = std::max(searchedUpTo, received.size() - marker.size() + 1);
    }
    port_.setReceiveTap({});
    return writeFile(request_.rawFile, received) ? Ok : Usage;
}

} // namespace km40ctl
