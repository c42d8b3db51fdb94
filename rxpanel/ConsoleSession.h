#pragma once

#include "rxpanel/ConsoleView.h"
#include "rxpanel/ReceiverType.h"
#include "rxpanel/SettingsRecord.h"

#include "seriallink/SerialPort.h"

#include <optional>

namespace rxpanel {

// The console's command sequences on an open port, independent of any window:
// connect (identify, read the settings), write the settings, switch to
// analyzer mode. Each follows the receiver's exchange step by step (purge,
// the frame one byte per write, the pause the command needs, one read, the
// acknowledgement) and tells its view what to show.
class ConsoleSession {
public:
    enum class Outcome {
        Done,
        NotConfirmed,   // the receiver did not acknowledge a command
        UnknownModel,   // identified, but not as a model the console knows
        Refused,        // the settings to write are not acceptable
    };

    ConsoleSession(seriallink::CommandPort &port, ConsoleView &view) : port_(port), view_(view) {}

    Outcome connect();
    Outcome writeSettings();
    Outcome enterAnalyzerMode();

    ReceiverType receiverType() const { return type_; }
    // The record the last connect read, if it read one.
    std::optional<SettingsRecord> settingsRead() const { return settingsRead_; }

private:
    void reportNotConfirmed();

    seriallink::CommandPort &port_;
    ConsoleView &view_;
    ReceiverType type_;
    std::optional<SettingsRecord> settingsRead_;
};

} // namespace rxpanel
