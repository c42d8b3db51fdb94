#pragma once

#include "cmdline/OptionTable.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace km40ctl {

// What one km40ctl command line asks for.
struct CtlRequest {
    QString command; // ports, identify, read, write, analyzer, capture
    QString port = QStringLiteral("COM1");
    bool json = false;

    // write: only what is given changes; the rest is kept as read.
    std::optional<QString> letter;
    std::optional<QString> relay;
    std::optional<QString> interval;
    std::optional<bool> tarvel;
    std::optional<bool> arming;
    std::optional<bool> silentAlarm;
    std::optional<bool> byPartitions;

    // capture
    int frames = 1;
    QString csvFile;
    QString rawFile;
    int timeoutMs = 5000; // for one frame to arrive
};

// Reads the command line (program name first) from a table of options.
class CtlOptionsParser : public cmdline::OptionsReader {
public:
    Outcome parse(const QStringList &arguments);

    const CtlRequest &request() const { return request_; }

private:
    // The options, each storing into request_.
    QList<cmdline::OptionTable::Row> rows();

    CtlRequest request_;
};

} // namespace km40ctl
