#pragma once

#include "protocol/CommandFrame.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace sim {

// The type codes that the receivers report to the identify command.
inline constexpr std::uint8_t TypeCodeKM40A = 8;
inline constexpr std::uint8_t TypeCodeKM40B = 10;
inline constexpr std::uint8_t TypeCodeKM40C = 20;

// The command codes a receiver understands: the console's own.
using protocol::CommandCode;

struct ReceiverConfig {
    std::uint8_t typeCode = TypeCodeKM40B;
    std::uint8_t settingsByte1 = 0x00;
    std::uint8_t settingsByte2 = 0x00;
    std::uint16_t adcCode = 1000;
    std::uint8_t jumperTestByte = 0x03;
    // Faults: a silent receiver ignores every frame; a refusing one answers
    // with 'N' where the acknowledgement 'M' belongs and carries nothing out;
    // a forgetting one acknowledges a settings write and keeps the record it had.
    bool silent = false;
    bool nak = false;
    bool forgetWrites = false;
};

// What the receiver makes of one frame.
struct Answer {
    bool understood = false; // a well-formed frame with a known command
    bool carriedOut = false; // understood, and acted on (not silent, not refused)
    bool startsAnalyzer = false; // the stream follows the reply
    QByteArray reply; // the bytes to send back; empty: no reply
    QString commandName; // for the log
};

// A receiver's command side: takes complete command frames ('M', two code
// digits, the payload digits, CR LF) and gives the reply ('M', the two code
// digits, the data as uppercase hexadecimal digits, CR LF). Holds the type
// code, the settings record and the check results.
class ReceiverModel {
public:
    explicit ReceiverModel(const ReceiverConfig &config = {});

    Answer answer(const QByteArray &frame);

    std::uint8_t typeCode() const { return config_.typeCode; }
    std::uint8_t settingsByte1() const { return config_.settingsByte1; }
    std::uint8_t settingsByte2() const { return config_.settingsByte2; }
    std::uint8_t jumperTestByte() const { return config_.jumperTestByte; }
    // The jumpers changed on the bench: what the next jumper test reports.
    void setJumperTestByte(std::uint8_t byte) { config_.jumperTestByte = byte; }

    // Uppercase hexadecimal digits of `value`, `digits` of them, high first.
    static QByteArray hexDigits(unsigned value, int digits);

private:
    QByteArray replyData(CommandCode code) const;

    ReceiverConfig config_;
};

} // namespace sim
