#pragma once

#include "protocol/CommandFrame.h"
#include "protocol/ConsoleView.h"
#include "protocol/ReceiverType.h"
#include "protocol/Reply.h"
#include "protocol/SettingsRecord.h"

#include "seriallink/SerialPort.h"

#include <cstdint>
#include <optional>

namespace protocol {

class CommandExchange;

// The console's command sequences on an open port, independent of any window:
// connect (identify, read the settings), write the settings, switch to
// analyzer mode, and the hardware checks (ADC read, the two jumper tests, the
// hardware test). Each follows the receiver's exchange step by step (purge,
// the frame one byte per write, the pause the command needs, one read, the
// acknowledgement) and tells its view what to show.
class ConsoleSession {
public:
    enum class Outcome {
        Done,
        NotConfirmed, // the receiver did not acknowledge a command
        UnknownModel, // identified, but not as a model the console knows
        Refused, // the settings to write are not acceptable
        Faulty, // a jumper test found the jumpers not as it expects
    };

    ConsoleSession(seriallink::CommandPort &port, ConsoleView &view)
        : port_(port)
        , view_(view)
    {}

    Outcome connect();
    Outcome writeSettings();
    Outcome enterAnalyzerMode();

    // The hardware checks. The ADC read and the jumper tests show the number
    // they read as the check's reading. The closed-jumper test passes with
    // bits 0 and 1 of the jumper state both set, the open-jumper test with
    // both clear.
    Outcome readAdc();
    Outcome testClosedJumpers();
    Outcome testOpenJumpers();
    Outcome testHardware();

    ReceiverType receiverType() const { return type_; }
    // The record the last connect read, if it read one.
    std::optional<SettingsRecord> settingsRead() const { return settingsRead_; }

private:
    void reportNotConfirmed();
    // How every check begins: the command buttons off, the frame sent, the
    // pause the command needs, one read. Without the receiver's confirmation
    // it reports the failure, turns the buttons back on and gives nothing.
    std::optional<Reply> beginCheck(CommandExchange &exchange, CommandCode code, int pauseMs = 0);
    Outcome reportJumperTest(std::uint32_t jumpers, bool passed);

    seriallink::CommandPort &port_;
    ConsoleView &view_;
    ReceiverType type_;
    std::optional<SettingsRecord> settingsRead_;
};

} // namespace protocol
