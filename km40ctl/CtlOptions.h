#pragma once

#include "cmdline/OptionTable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace km40ctl {

// What one km40ctl command line asks for.
struct CtlRequest {
    // ports, identify, read, write, analyzer, capture, adc, jumper-test, self-test
    QString command;
    QString port = QStringLiteral("COM1");
    bool json = false;
    bool quiet = false;
    bool verbose = false;

    // write: only what is given changes; the rest is kept as read.
    std::optional<std::uint8_t> relayMode;
    std::optional<QString> letter;
    std::optional<bool> tarvel;
    std::optional<bool> arming;
    std::optional<bool> silentAlarm;
    std::optional<QString> interval; // minutes, as intervalTexts() gives them
    std::optional<bool> byPartitions; // --indication

    // capture
    int frames = 1;
    QString csvFile; // "-": standard output
    QString rawFile;
    int timeoutMs = 5000; // for each frame, from its purge to its end
    bool analyzer = false; // switch to analyzer mode first

    bool capturing() const { return command == QLatin1String("capture"); }
    QString outputFile() const { return csvFile.isEmpty() ? rawFile : csvFile; }
};

// Reads the command line (program name first) from a table of options. An
// option that does not apply to the command given is an error.
class CtlOptionsParser : public cmdline::OptionsReader {
public:
    Outcome parse(const QStringList &arguments);

    const CtlRequest &request() const { return request_; }

    static QStringList commands();

private:
    // The options, each storing into request_.
    QList<cmdline::OptionTable::Row> rows();

    CtlRequest request_;
};

} // namespace km40ctl
