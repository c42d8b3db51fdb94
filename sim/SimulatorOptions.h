#pragma once

#include "cmdline/OptionTable.h"
#include "sim/Simulator.h"

#include <QString>
#include <QStringList>

namespace sim {

// What the command line of km40sim asks for.
struct SimulatorOptions {
    SimulatorSettings settings;
    QString portsDir; // empty: $KM40_PORTS_DIR, else a fresh temporary directory
    QString portName = QStringLiteral("COM1");
    // A recording to play in place of generated frames (ReplayFile opens it).
    QString replayPath;
    bool verbose = false;
};

// A whole number in decimal, or in hexadecimal with 0x, within [low, high].
bool parseWholeNumber(const QString &text, long long low, long long high, long long &value);

// Reads the command line (program name first) from a table of options.
class SimulatorOptionsParser : public cmdline::OptionsReader {
public:
    Outcome parse(const QStringList &arguments);

    const SimulatorOptions &options() const { return options_; }

    // "KM40A", "KM40B", "KM40C" (any case), or a raw type code in decimal or
    // with 0x in hexadecimal, 0..255.
    static bool parseModel(const QString &text, std::uint8_t &typeCode);

private:
    // The options, each storing into options_.
    QList<cmdline::OptionTable::Row> rows();

    SimulatorOptions options_;
};

} // namespace sim
