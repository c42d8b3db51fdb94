/*
 * Builds a command's bytes once, in the constructor, and converts single hexadecimal digits both
 * ways for frames, replies and settings.
 */
#include "protocol/CommandFrame.h"

namespace protocol {

std::uint8_t decoder(std::uint8_t character)
{
    if (character >= '1' && character <= '9')
        return static_cast<std::uint8_t>(character - '0');
    if (character >= 'A' && character <= 'F')
        return static_cast<std::uint8_t>(character - 'A' + 10);
    return 0;
}

char b_decoder(std::uint32_t value)
{
    if (value <= 9)
        return static_cast<char>('0' + value);
    if (value <= 15)
        return static_cast<char>('A' + (value - 10));
    return '\0';
}

// WriteSettings with the payload "1900" becomes "M071900" followed by CR and LF. The 5 reserved
// bytes are the lead, two code digits, CR and LF.
CommandFrame::CommandFrame(CommandCode code, const QByteArray &payloadDigits)
    : code_(code)
{
    const auto value = static_cast<std::uint8_t>(code);
    bytes_.reserve(5 + payloadDigits.size());
    bytes_.append(Lead);
    bytes_.append(b_decoder(value >> 4));
    bytes_.append(b_decoder(value & 0x0F));
    bytes_.append(payloadDigits);
    bytes_.append(CarriageReturn);
    bytes_.append(LineFeed);
}

} // namespace protocol
