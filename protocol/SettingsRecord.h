#pragma once

#include "protocol/ReceiverType.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace protocol {

class Reply;

// The receiver's settings as the console edits them.
struct ReceiverSettings {
    std::uint8_t relayMode = 0; // 0 "До сброса" .. 3 "Триггерный"
    std::uint8_t frequencyLetter = 1; // 1..4
    bool tarvelMode = false; // working with Тарвел equipment
    bool armingIndication = false; // arming/disarming indication
    // KM40B options:
    bool silentAlarm = false; // silent alarm on loss of link
    std::uint8_t linkCheckInterval = 0; // code 0..3, see intervalText()
    bool byPartitions = false; // state indication by partitions, else by zones

    friend bool operator==(const ReceiverSettings &, const ReceiverSettings &) = default;
};

// The window's settings controls as plain texts and states, so the window
// copies its controls to and from this and nothing else.
struct SettingsControls {
    QString relayText; // ComboBox3
    QString letterText; // ComboBox1
    bool tarvelMode = false; // CheckBox3
    bool armingIndication = false; // CheckBox1
    bool silentAlarm = false; // CheckBox2
    QString intervalText; // ComboBox4
    bool byPartitions = false; // RadioButton5 checked; RadioButton6 otherwise

    friend bool operator==(const SettingsControls &, const SettingsControls &) = default;
};

// The two-byte settings record as the receiver keeps it.
//
// SettingsByte1: bits 0-1 relay mode, 2-3 frequency letter minus 1,
// 4 Тарвел mode, 5 arming/disarming indication.
// SettingsByte2 (KM40B only): bit 0 silent alarm, bits 1-2 link check
// interval, bit 3 indication by partitions.
struct SettingsRecord {
    std::uint8_t SettingsByte1 = 0;
    std::uint8_t SettingsByte2 = 0;

    // SettingsByte2 carries the options only for a KM40B; 00h for every other type.
    static SettingsRecord encode(const ReceiverSettings &settings, ReceiverType type);
    // Every field, whatever the type; which of them apply is for showSettings().
    ReceiverSettings decode() const;

    // The record from the four data digits of a read-settings reply.
    static SettingsRecord fromReply(const Reply &reply);
    // The four digits of the write-settings payload: SettingsByte1 high and
    // low nibble, then SettingsByte2 high and low nibble.
    QByteArray payloadDigits() const;

    friend bool operator==(const SettingsRecord &, const SettingsRecord &) = default;
};

// The relay mode texts in code order.
QStringList relayModeTexts();
QString relayModeText(std::uint8_t code);
// The code of a text that matches one of relayModeTexts() exactly; 0 for any other.
std::uint8_t relayModeCode(const QString &text);

// The link check interval texts in list order, which is also code order:
// "60" is code 0, "40" 1, "30" 2, "20" 3, both when written and when read.
QStringList intervalTexts();
QString intervalText(std::uint8_t code);
// The code of a text that matches one of intervalTexts() exactly; 0 for any other.
std::uint8_t intervalCode(const QString &text);

inline constexpr int FirstFrequencyLetter = 1;
inline constexpr int LastFrequencyLetter = 4;

// What the settings controls hold, ready to be written, or why not.
struct ControlsReading {
    enum class Outcome {
        Accepted,
        // The letter text is not a whole number: `message` is the conversion
        // error, shown in an error box.
        NotANumber,
        // The letter is a number outside 1-4: `message` goes to the status
        // line in red.
        LetterOutOfRange,
    };

    Outcome outcome = Outcome::Accepted;
    ReceiverSettings settings;
    QString message;

    bool accepted() const { return outcome == Outcome::Accepted; }
};

ControlsReading readSettingsControls(const SettingsControls &controls);

// Puts settings read from a receiver of `type` into the controls. Relay mode
// and letter always; the Тарвел and arming indication boxes only for the
// KM40A and KM40C; the KM40B options only for the KM40B. Everything else
// keeps its state.
void showSettings(const ReceiverSettings &settings, ReceiverType type, SettingsControls &controls);

} // namespace protocol
