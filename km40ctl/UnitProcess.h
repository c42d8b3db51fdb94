#pragma once

#include "km40ctl/UnitAttempt.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace km40ctl {

// One unit's test as the station sees it: a km40ctl of its own (the same
// program, one port, UnitRun), whose events (UnitEvents) say how far it is,
// whose messages and wire log are passed on line by line, and whose last
// event is the unit's attempt. A run that ends without one (killed, a
// crash) still gives an attempt, an error with what its events had told.
class UnitProcess : public QObject {
    Q_OBJECT

public:
    UnitProcess(const QString &port, QObject *parent = nullptr);

    // Starts `program` with `arguments` (the unit's own command line).
    void start(const QString &program, const QStringList &arguments);
    // The operator has done what the prompt asked.
    void answerPrompt();
    // No answer will come: the run's input is closed.
    void closeInput();
    // Asks the run to end as a signal ends it; kill() if it will not.
    void terminate();
    void kill();

    bool isFinished() const { return finished_; }
    // How long the run has said nothing (no event, no message).
    qint64 silentMs() const { return sinceHeard_.elapsed(); }
    // Ends a run that went silent for longer than it may; its attempt says so.
    void endSilent(qint64 silentMs);
    bool isAbsent() const { return absent_; }
    // The jumpers the run waits to see "closed" or "open"; empty when it does not wait.
    QString waitingFor() const { return waitingFor_; }
    // "COM3 KM40B 0042", as much as is known yet.
    QString label() const { return attempt_.label(); }
    // "COM3 KM40B 0042: spectrum 12/20"
    QString progressLine() const;
    // Once finished.
    const UnitAttempt &attempt() const { return attempt_; }

signals:
    // `milestone`: a step began or ended, or the unit was identified.
    void progressed(bool milestone);
    void prompted();
    // One line of the run's standard error (its messages, the wire log).
    void said(const QString &line);
    void finished();

private:
    void readEvents();
    void readMessages();
    void takeEvent(const QByteArray &line);
    void ended(int exitCode, QProcess::ExitStatus status);

    QProcess process_;
    QElapsedTimer sinceHeard_;
    qint64 endedSilentMs_ = 0; // ended by endSilent() after this long
    QByteArray messages_; // standard error's last line, not ended yet
    UnitAttempt attempt_;
    QString step_;
    QString progress_; // "12/20", a verdict, "waiting for the operator"
    bool frameCount_ = false; // progress_ is a spectrum's frame count
    QString waitingFor_;
    bool resultCame_ = false;
    bool absent_ = false;
    bool finished_ = false;
};

} // namespace km40ctl
