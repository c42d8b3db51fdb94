/*
 * Converts the receiver's settings between three forms: the two packed bytes on the line, the
 * plain ReceiverSettings values, and the texts and flags of the controls. Reading goes through
 * fromReply(), decode() and showSettings(); writing goes through readSettingsControls(), encode()
 * and payloadDigits(). Both directions share the masks and text lists below, so a change there
 * affects what is shown and what is sent alike.
 */
#include "protocol/SettingsRecord.h"

#include "protocol/CommandFrame.h"
#include "protocol/Reply.h"
#include "usertext/IntegerText.h"

namespace protocol {

namespace {

// First byte: relay mode in bits 0-1, frequency letter less one in bits 2-3, then one flag each in
// bits 4 and 5.
constexpr std::uint8_t RelayModeMask = 0x03;
constexpr int LetterShift = 2;
constexpr std::uint8_t LetterMask = 0x03;
constexpr std::uint8_t TarvelBit = 0x10;
constexpr std::uint8_t ArmingIndicationBit = 0x20;

// Second byte: silent alarm in bit 0, the interval code in bits 1-2, the partitions flag in bit 3.
constexpr std::uint8_t SilentAlarmBit = 0x01;
constexpr int IntervalShift = 1;
constexpr std::uint8_t IntervalMask = 0x03;
constexpr std::uint8_t ByPartitionsBit = 0x08;

// A text not in the list gives 0, the same code as the first entry, so callers cannot tell the two
// apart.
std::uint8_t codeOf(const QStringList &texts, const QString &text)
{
    const qsizetype index = texts.indexOf(text);
    return index < 0 ? 0 : static_cast<std::uint8_t>(index);
}

// A code past the end of the list gives a null string instead of an out-of-range access.
QString textOf(const QStringList &texts, std::uint8_t code)
{
    return code < texts.size() ? texts.at(code) : QString();
}

} // namespace

// Letters 1-4 are stored as 0-3 to fit two bits. Relay mode 1, letter 3 and the Тарвел flag give
// 01h | 08h | 10h = 19h. The masks keep an oversized value from spilling into its neighbours'
// bits.
SettingsRecord SettingsRecord::encode(const ReceiverSettings &settings, ReceiverType type)
{
    SettingsRecord record;
    record.SettingsByte1 = static_cast<std::uint8_t>(
        (settings.relayMode & RelayModeMask) | (((settings.frequencyLetter - 1) & LetterMask) << LetterShift)
        | (settings.tarvelMode ? TarvelBit : 0) | (settings.armingIndication ? ArmingIndicationBit : 0));
    if (type.hasOptionsByte()) {
        record.SettingsByte2 = static_cast<std::uint8_t>(
            (settings.silentAlarm ? SilentAlarmBit : 0) | ((settings.linkCheckInterval & IntervalMask) << IntervalShift)
            | (settings.byPartitions ? ByPartitionsBit : 0));
    }
    return record;
}

// Reverses encode(): 19h gives relay mode 1, letter 2 + 1 = 3 and the Тарвел flag. Both bytes are
// decoded whatever the type; showSettings() picks what applies. Bits outside the masks are
// dropped.
ReceiverSettings SettingsRecord::decode() const
{
    ReceiverSettings settings;
    settings.relayMode = SettingsByte1 & RelayModeMask;
    settings.frequencyLetter = static_cast<std::uint8_t>(((SettingsByte1 >> LetterShift) & LetterMask) + 1);
    settings.tarvelMode = (SettingsByte1 & TarvelBit) != 0;
    settings.armingIndication = (SettingsByte1 & ArmingIndicationBit) != 0;
    settings.silentAlarm = (SettingsByte2 & SilentAlarmBit) != 0;
    settings.linkCheckInterval = (SettingsByte2 >> IntervalShift) & IntervalMask;
    settings.byPartitions = (SettingsByte2 & ByPartitionsBit) != 0;
    return settings;
}

// The bytes stand at reply positions 3-4 and 5-6. A position that was not delivered counts as
// digit 0, so a short reply still gives a record.
SettingsRecord SettingsRecord::fromReply(const Reply &reply)
{
    SettingsRecord record;
    record.SettingsByte1 = static_cast<std::uint8_t>(reply.value(Reply::DataStart, 2));
    record.SettingsByte2 = static_cast<std::uint8_t>(reply.value(Reply::DataStart + 2, 2));
    return record;
}

// Always four digits, high digit first, in the byte order fromReply() reads: 19h and 00h give
// "1900".
QByteArray SettingsRecord::payloadDigits() const
{
    QByteArray digits;
    digits.append(b_decoder(SettingsByte1 >> 4));
    digits.append(b_decoder(SettingsByte1 & 0x0F));
    digits.append(b_decoder(SettingsByte2 >> 4));
    digits.append(b_decoder(SettingsByte2 & 0x0F));
    return digits;
}

// A text's position is its code on the line, so reordering the list would change what is written
// and how a read record is shown.
QStringList relayModeTexts()
{
    return {QStringLiteral("До сброса"), QStringLiteral("На 2 минуты"), QStringLiteral("На 3 секунды"),
            QStringLiteral("Триггерный")};
}

QString relayModeText(std::uint8_t code)
{
    return textOf(relayModeTexts(), code);
}

std::uint8_t relayModeCode(const QString &text)
{
    return codeOf(relayModeTexts(), text);
}

// Here too the position is the code, and the numbers run downwards: "30" is code 2, which encode()
// stores as 04h.
QStringList intervalTexts()
{
    return {QStringLiteral("60"), QStringLiteral("40"), QStringLiteral("30"), QStringLiteral("20")};
}

QString intervalText(std::uint8_t code)
{
    return textOf(intervalTexts(), code);
}

std::uint8_t intervalCode(const QString &text)
{
    return codeOf(intervalTexts(), text);
}

ControlsReading readSettingsControls(const SettingsControls &controls)
{
    ControlsReading reading;
    const std::optional<int> letter = usertext::parseIntegerText(controls.letterText);
    if (!letter) {
        reading.outcome = ControlsReading::Outcome::NotANumber;
        reading.message = usertext::invalidIntegerMessage(controls.letterText);
        return reading;
    }
    // The range is checked on the int, before the cast to a byte below could turn 257 into 1.
    if (*letter < FirstFrequencyLetter || *letter > LastFrequencyLetter) {
        reading.outcome = ControlsReading::Outcome::LetterOutOfRange;
        reading.message = QStringLiteral("Частотная литера должна быть от 1 до 4");
        return reading;
    }

    // No outcome is set on this path; writeSettings() goes on only if the initial one is Accepted.
    ReceiverSettings &settings = reading.settings;
    settings.relayMode = relayModeCode(controls.relayText);
    settings.frequencyLetter = static_cast<std::uint8_t>(*letter);
    settings.tarvelMode = controls.tarvelMode;
    settings.armingIndication = controls.armingIndication;
    settings.silentAlarm = controls.silentAlarm;
    settings.linkCheckInterval = intervalCode(controls.intervalText);
    settings.byPartitions = controls.byPartitions;
    return reading;
}

// Fields the type does not report keep the values the caller passed in, so `controls` must be
// filled beforehand.
void showSettings(const ReceiverSettings &settings, ReceiverType type, SettingsControls &controls)
{
    controls.relayText = relayModeText(settings.relayMode);
    controls.letterText = QString::number(settings.frequencyLetter);
    if (type.reportsIndicationBits()) {
        controls.tarvelMode = settings.tarvelMode;
        controls.armingIndication = settings.armingIndication;
    }
    if (type.hasOptionsByte()) {
        controls.silentAlarm = settings.silentAlarm;
        controls.intervalText = intervalText(settings.linkCheckInterval);
        controls.byPartitions = settings.byPartitions;
    }
}

} // namespace protocol
