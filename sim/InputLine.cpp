/*
 * Works out what a typed line does to the jumper test byte, without holding state: the caller
 * passes in the current byte and applies the one returned.
 */
#include "sim/InputLine.h"

#include "sim/SimulatorOptions.h"

namespace sim {

namespace {
constexpr std::uint8_t TestJumperBits = 0x03; // J0 and J1
} // namespace

std::uint8_t withTestJumpers(std::uint8_t jumperTestByte, bool closed)
{
    // The complement is an int, so the cast brings it back to a byte: 0xFE opened gives 0xFC, and
    // 0xFC closed gives 0xFF.
    return closed ? std::uint8_t(jumperTestByte | TestJumperBits) : std::uint8_t(jumperTestByte & ~TestJumperBits);
}

QString jumperTestByteText(std::uint8_t jumperTestByte)
{
    const auto state = [jumperTestByte](int bit) {
        return (jumperTestByte >> bit) & 1 ? QStringLiteral("closed") : QStringLiteral("open");
    };
    return QStringLiteral("0x%1 (J0 %2, J1 %3)").arg(jumperTestByte, 2, 16, QLatin1Char('0')).arg(state(0), state(1));
}

InputLineEffect readInputLine(const QByteArray &line, std::uint8_t jumperTestByte)
{
    // Trimming here also drops a trailing CR, and runs of blanks count as one separator.
    const QStringList words = QString::fromLocal8Bit(line).simplified().split(u' ', Qt::SkipEmptyParts);
    InputLineEffect effect;
    // Neither byte nor error is set, which the caller takes as nothing to do.
    if (words.isEmpty())
        return effect;
    const QString &command = words.first();
    if (words.size() == 1 && (command == QLatin1String("closed") || command == QLatin1String("open"))) {
        effect.jumperTestByte = withTestJumpers(jumperTestByte, command == QLatin1String("closed"));
        return effect;
    }
    long long value = 0;
    if (words.size() == 2 && command == QLatin1String("jumper-test") && parseWholeNumber(words[1], 0, 255, value)) {
        effect.jumperTestByte = std::uint8_t(value);
        return effect;
    }
    effect.error =
        QStringLiteral("'%1' is not understood: type closed, open or jumper-test BYTE (0-255)").arg(words.join(u' '));
    return effect;
}

} // namespace sim
