#pragma once

#include "km40ctl/CtlCommand.h"
#include "km40ctl/CtlOutput.h"
#include "km40ctl/SettingsFields.h"

#include "cmdline/OptionTable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace km40ctl {

// What one km40ctl command line asks for.
struct CtlRequest {
    Command command = Command::Ports;
    QString port = QStringLiteral("COM1");
    bool json = false;
    bool quiet = false;
    bool verbose = false;

    // write: only what is given changes; the rest is kept as read.
    SettingsChange settings;

    // capture
    int frames = 1;
    QString csvFile; // "-": standard output
    QString rawFile;
    int timeoutMs = 5000; // for each frame, from its purge to its end
    bool analyzer = false; // switch to analyzer mode first

    // jumper-test: the closed-jumper test, the open-jumper test; neither: both
    bool closedJumpersTest = false;
    bool openJumpersTest = false;

    // test: every -p in the order given (the other commands take one), or
    // every free port; the plan, the reports, who and where.
    QStringList ports;
    bool allPorts = false;
    QString planFile;
    bool noPrompt = false;
    QString junitFile;
    QString reportFile;
    QString station;
    QString operatorName;
    QString summaryFile; // --summary REPORT: the yield, nothing tested
    // The hidden --unit PLAN-SHA256: this run is one unit of a station's run
    // (StationRun), on the one port given, with that plan.
    QString unitPlanDigest;

    bool capturing() const { return command == Command::Capture; }
    QString outputFile() const { return csvFile.isEmpty() ? rawFile : csvFile; }
    // The captured data goes to standard output ("-").
    bool dataOnStdout() const
    {
        return capturing() && (outputFile() == QLatin1String("-") || outputFile() == QLatin1String("/dev/stdout"));
    }
};

// Reads the command line (program name first) from a table of options. An
// option that does not apply to the command given is an error.
class CtlOptionsParser : public cmdline::OptionsReader {
public:
    Outcome parse(const QStringList &arguments);

    const CtlRequest &request() const { return request_; }
    // Why the command line was not accepted (after Error): usage, or
    // unknown-command with the command meant as `suggestion` when one is
    // near enough.
    Failure failure() const;

    static QStringList commands();
    // The command that `word` most likely misspells or begins ("identfy",
    // "jumper"), or nothing when none is near.
    static QString nearestCommand(const QString &word);
    // The options `command` takes, as typed ("-p", "--port", ...), in the
    // order of the help text; old spellings left out.
    QStringList optionsOf(const QString &command);

private:
    // The commands an option belongs to, and how it stores its value.
    struct CommandOptionStore {
        QList<Command> commands;
        cmdline::OptionTable::Store into;
    };
    struct CommandOption {
        QStringList names;
        QString description;
        QString valueName; // empty: a switch
        CommandOptionStore store;
        bool hidden = false; // an old spelling or an inner option, working, not offered
        bool repeatable = false; // every value given is stored
    };
    // The options, each storing into request_.
    QList<CommandOption> options();
    // The same as the table reads them, each refused for another command.
    QList<cmdline::OptionTable::Row> rows();
    // What test's options must make together.
    Outcome checkTestOptions();

    CtlRequest request_;
    bool unknownCommand_ = false;
    QString suggestion_;
};

} // namespace km40ctl
