#pragma once

#include <QByteArray>

#include <cstdint>

namespace protocol {

// The commands the console sends to the receiver.
enum class CommandCode : std::uint8_t {
    Identify = 0x00,
    AdcRead = 0x05,
    ReadSettings = 0x06,
    WriteSettings = 0x07,
    HardwareTest = 0x09,
    JumperTest = 0x0A,
    AnalyzerMode = 0x0B,
};

// Character to digit value: '0'-'9' and 'A'-'F' give 0-15; every other byte
// (lowercase letters included) reads as 0. There is no failure result.
std::uint8_t decoder(std::uint8_t character);

// Digit value to character: 0-15 give '0'-'9', 'A'-'F'; any other value gives
// the byte 00h.
char b_decoder(std::uint32_t value);

// One command as it goes on the line: 'M', the code as two uppercase
// hexadecimal digits, the payload digits, CR, LF.
class CommandFrame {
public:
    static constexpr char Lead = 'M';
    static constexpr char CarriageReturn = '\r';
    static constexpr char LineFeed = '\n';

    explicit CommandFrame(CommandCode code, const QByteArray &payloadDigits = {});

    CommandCode code() const { return code_; }
    const QByteArray &bytes() const { return bytes_; }

private:
    CommandCode code_;
    QByteArray bytes_;
};

} // namespace protocol
