/*
 * Answers one command frame at a time against the configuration, which also serves as the
 * receiver's memory: a settings write changes it, and later reads report the change. A frame is
 * checked for shape, then for a known code, then for the payload length that code needs. A frame
 * that fails one of these checks gets an empty answer with `understood` false. The fault switches
 * act only after that, so a faulty receiver still tells known commands from garbage.
 */
#include "sim/ReceiverModel.h"

#include <optional>

namespace sim {

namespace {

std::optional<unsigned> hexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return unsigned(digit - '0');
    // Lowercase digits are refused, so "0a" is not read as the jumper test's code.
    if (digit >= 'A' && digit <= 'F')
        return unsigned(digit - 'A' + 10);
    return std::nullopt;
}

// The number written by uppercase hexadecimal digits, or nothing when one of
// them is not such a digit.
std::optional<unsigned> hexNumber(const QByteArray &digits)
{
    // No digits at all give 0, not nothing; answer() relies on this for commands without a
    // payload.
    unsigned value = 0;
    for (const char digit : digits) {
        const auto d = hexValue(digit);
        if (!d)
            return std::nullopt;
        value = value * 16 + *d;
    }
    return value;
}

QString nameOf(CommandCode code)
{
    switch (code) {
    case CommandCode::Identify:
        return QStringLiteral("identify");
    case CommandCode::AdcRead:
        return QStringLiteral("read ADC code");
    case CommandCode::ReadSettings:
        return QStringLiteral("read settings");
    case CommandCode::WriteSettings:
        return QStringLiteral("write settings");
    case CommandCode::HardwareTest:
        return QStringLiteral("hardware test");
    case CommandCode::JumperTest:
        return QStringLiteral("jumper test");
    case CommandCode::AnalyzerMode:
        return QStringLiteral("analyzer mode");
    }
    return {};
}

// Only listed codes are cast to the enum, so nameOf() and replyData() meet no other value from
// answer(). A code added here needs a case in both.
std::optional<CommandCode> knownCommand(unsigned code)
{
    switch (code) {
    case 0x00:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x09:
    case 0x0A:
    case 0x0B:
        return CommandCode(code);
    default:
        return std::nullopt;
    }
}

} // namespace

ReceiverModel::ReceiverModel(const ReceiverConfig &config)
    : config_(config)
{}

QByteArray ReceiverModel::hexDigits(unsigned value, int digits)
{
    static const char Digits[] = "0123456789ABCDEF";
    QByteArray text(digits, '0');
    // Fills from the right, four bits a step: 1000 in four digits becomes "03E8". Higher bits that
    // do not fit are dropped.
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[i] = Digits[value & 0xF];
    return text;
}

Answer ReceiverModel::answer(const QByteArray &frame)
{
    Answer answer;
    // 'M', two code digits, the payload, CR LF.
    if (frame.size() < 5 || frame[0] != 'M' || !frame.endsWith("\r\n"))
        return answer;
    const QByteArray codeDigits = frame.mid(1, 2);
    const QByteArray payload = frame.mid(3, frame.size() - 5);
    const auto codeValue = hexNumber(codeDigits);
    const auto code = codeValue ? knownCommand(*codeValue) : std::nullopt;
    if (!code)
        return answer;
    const qsizetype payloadDigits = *code == CommandCode::WriteSettings ? 4 : 0;
    const auto payloadValue = hexNumber(payload);
    if (payload.size() != payloadDigits || !payloadValue)
        return answer;

    answer.understood = true;
    answer.commandName = nameOf(*code);
    if (config_.silent)
        return answer;

    const QByteArray data = replyData(*code);
    if (config_.nak) {
        // A refusal still carries the data: identify with type code 10 gives "N000A" and CR LF.
        // `carriedOut` stays false, so a running stream goes on.
        answer.reply = 'N' + codeDigits + data + "\r\n";
        return answer;
    }
    // Payload "12AB" sets the bytes to 0x12 and 0xAB. A forgetting receiver skips only this step
    // and acknowledges as usual.
    if (*code == CommandCode::WriteSettings && !config_.forgetWrites) {
        config_.settingsByte1 = std::uint8_t(*payloadValue >> 8);
        config_.settingsByte2 = std::uint8_t(*payloadValue & 0xFF);
    }
    answer.carriedOut = true;
    answer.startsAnalyzer = *code == CommandCode::AnalyzerMode;
    answer.reply = 'M' + codeDigits + data + "\r\n";
    return answer;
}

QByteArray ReceiverModel::replyData(CommandCode code) const
{
    switch (code) {
    case CommandCode::Identify:
        return hexDigits(config_.typeCode, 2);
    case CommandCode::ReadSettings:
        return hexDigits(config_.settingsByte1, 2) + hexDigits(config_.settingsByte2, 2);
    case CommandCode::AdcRead:
        return hexDigits(config_.adcCode, 4);
    case CommandCode::JumperTest:
        return hexDigits(config_.jumperTestByte, 2);
    case CommandCode::WriteSettings:
    case CommandCode::HardwareTest:
    case CommandCode::AnalyzerMode:
        return {};
    }
    return {};
}

} // namespace sim
