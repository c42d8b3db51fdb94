/*
 * Runs one unit's test as a child process and turns its output into signals and an attempt.
 * readEvents() cuts standard output into JSON events that takeEvent() applies to the attempt and
 * the progress text, while readMessages() cuts standard error into lines for said(). Both restart
 * the silence timer behind silentMs(), from which a caller can decide on endSilent(). A normal
 * exit, a crash, a kill and a failed start all meet in ended(), which drains the remaining output,
 * builds an error attempt if no result came, and emits finished() once.
 */
#include "km40ctl/UnitProcess.h"

#include "km40ctl/UnitEvents.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace km40ctl {

UnitProcess::UnitProcess(const QString &port, QObject *parent)
    : QObject(parent)
{
    attempt_.port = port;
    connect(&process_, &QProcess::readyReadStandardOutput, this, &UnitProcess::readEvents);
    connect(&process_, &QProcess::readyReadStandardError, this, &UnitProcess::readMessages);
    connect(&process_, &QProcess::finished, this, &UnitProcess::ended);
    // QProcess emits no finished() when the program could not be started, so ended() is called by
    // hand here. A crash also raises errorOccurred, but finished() follows it, so it is left to
    // that signal.
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended(-1, QProcess::CrashExit);
    });
}

void UnitProcess::start(const QString &program, const QStringList &arguments)
{
    attempt_.start = QDateTime::currentDateTime();
    sinceHeard_.start();
    process_.start(program, arguments);
}

void UnitProcess::endSilent(qint64 silentMs)
{
    if (process_.state() == QProcess::NotRunning || endedSilentMs_ > 0)
        return;
    // Set before the kill, because ended() reads it to tell this end from a crash; the check above
    // keeps a second call from replacing the time first reported.
    endedSilentMs_ = silentMs;
    process_.kill();
}

void UnitProcess::answerPrompt()
{
    waitingFor_.clear();
    process_.write("\n");
}

void UnitProcess::closeInput()
{
    process_.closeWriteChannel();
}

void UnitProcess::terminate()
{
    if (process_.state() != QProcess::NotRunning)
        process_.terminate();
}

void UnitProcess::kill()
{
    if (process_.state() != QProcess::NotRunning)
        process_.kill();
}

QString UnitProcess::progressLine() const
{
    // "COM3 KM40B 0042: spectrum 12/20", "COM3 KM40B 0042: adc: pass: ADC code 1000 (...)"
    QString line = label() + u':';
    if (!step_.isEmpty())
        line += u' ' + step_;
    // With step "spectrum" and progress "12/20" a space joins them: "spectrum 12/20". A verdict is
    // set off by a colon instead: "adc: pass". After the run's end the step is empty, and the
    // verdict follows the label directly.
    if (!progress_.isEmpty())
        line += (frameCount_ || step_.isEmpty() ? QStringLiteral(" ") : QStringLiteral(": ")) + progress_;
    return line;
}

void UnitProcess::readEvents()
{
    sinceHeard_.restart();
    // A line that has arrived only in part stays in QProcess's buffer until its newline comes.
    while (process_.canReadLine())
        takeEvent(process_.readLine());
}

void UnitProcess::readMessages()
{
    // Standard error is not the process's read channel: its lines are cut here.
    sinceHeard_.restart();
    messages_ += process_.readAllStandardError();
    // Whatever follows the last newline stays in messages_ and is completed by the next read, or
    // sent as it is by ended().
    for (qsizetype end = messages_.indexOf('\n'); end >= 0; end = messages_.indexOf('\n')) {
        emit said(QString::fromUtf8(messages_.left(end)));
        messages_.remove(0, end + 1);
    }
}

void UnitProcess::takeEvent(const QByteArray &line)
{
    // Text that does not parse as a JSON object gives an empty event name, which matches no branch
    // below.
    const QJsonObject event = QJsonDocument::fromJson(line).object();
    const QString name = event.value(QStringLiteral("event")).toString();
    frameCount_ = false;
    if (name == unitevent::Port) {
        attempt_.device = event.value(QStringLiteral("device")).toString();
        if (event.value(QStringLiteral("usb")).isObject())
            attempt_.usb = usbFromJson(event.value(QStringLiteral("usb")).toObject());
        emit progressed(false);
    } else if (name == unitevent::Identified) {
        attempt_.model = event.value(QStringLiteral("model")).toString();
        attempt_.typeCode = event.value(QStringLiteral("typeCode")).toInt(-1);
        emit progressed(false);
    } else if (name == unitevent::Step) {
        step_ = event.value(QStringLiteral("name")).toString();
        progress_.clear();
        emit progressed(true);
    } else if (name == unitevent::Frames) {
        frameCount_ = true;
        progress_ = QStringLiteral("%1/%2")
                        .arg(event.value(QStringLiteral("done")).toInt())
                        .arg(event.value(QStringLiteral("total")).toInt());
        emit progressed(false);
    } else if (name == unitevent::StepDone) {
        progress_ = event.value(QStringLiteral("verdict")).toString();
        const QString message = event.value(QStringLiteral("message")).toString();
        if (!message.isEmpty())
            progress_ += QStringLiteral(": ") + message;
        emit progressed(true);
    } else if (name == unitevent::Prompt) {
        waitingFor_ = event.value(QStringLiteral("jumpers")).toString();
        progress_ = QStringLiteral("waiting for the operator");
        emit progressed(true);
        emit prompted();
    } else if (name == unitevent::Absent) {
        absent_ = true;
    } else if (name == unitevent::Result) {
        // The result replaces the whole attempt, including the port, start time and device
        // gathered here so far.
        attempt_ = UnitAttempt::fromJson(event.value(QStringLiteral("attempt")).toObject());
        resultCame_ = true;
    }
}

void UnitProcess::ended(int exitCode, QProcess::ExitStatus status)
{
    if (finished_)
        return;
    // Output may still be buffered when the process ends. It has to be read before resultCame_ is
    // tested, or a result sent just before the exit would be reported as missing.
    readEvents();
    readMessages();
    if (!messages_.isEmpty())
        emit said(QString::fromUtf8(messages_));
    messages_.clear();
    finished_ = true;
    waitingFor_.clear();
    if (!resultCame_ && !absent_) {
        attempt_.end = QDateTime::currentDateTime();
        attempt_.verdict = Verdict::Error;
        attempt_.errorCode = QStringLiteral("no-result");
        // Tested before the exit status, since a run killed for its silence also ends abnormally
        // and would otherwise read as a crash.
        if (endedSilentMs_ > 0)
            attempt_.error = QStringLiteral("the unit's run said nothing for %1 s and was ended: a line or driver "
                                            "that hangs")
                                 .arg(endedSilentMs_ / 1000);
        else if (status == QProcess::NormalExit)
            attempt_.error = QStringLiteral("the unit's run ended with exit status %1 and no result").arg(exitCode);
        else
            attempt_.error =
                QStringLiteral("the unit's run ended abnormally (%1) with no result").arg(process_.errorString());
    }
    progress_ = verdictName(attempt_.verdict);
    if (!attempt_.failedStep.isEmpty())
        progress_ += QStringLiteral(" at ") + attempt_.failedStep;
    else if (attempt_.verdict == Verdict::Error)
        progress_ += QStringLiteral(": ") + attempt_.error;
    // Cleared so that the final line gives the unit's verdict and not one that seems to belong to
    // the last step.
    step_.clear();
    emit progressed(true);
    emit finished();
}

} // namespace km40ctl
