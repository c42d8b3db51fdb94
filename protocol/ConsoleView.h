#pragma once

#include "protocol/SettingsRecord.h"

#include "seriallink/StatusTone.h"

#include <QString>

#include <cstdint>

namespace protocol {

// The command buttons a sequence turns on or off one by one.
enum class ConsoleButton { Connect, WriteSettings, Analyzer, Autostart, Start };

// The groups of controls a sequence shows or hides.
enum class ConsoleGroup { HardwareChecks, Analyzer, Km40bOptions };

// What a console session drives: the console window, or a textual front end.
// Every call runs on the session's thread.
class ConsoleView {
public:
    virtual ~ConsoleView() = default;

    // The tone says how the text is meant: the console paints its status
    // line by it, a textual front end picks its output stream by it.
    virtual void showStatus(const QString &text, seriallink::StatusTone tone) = 0;
    // All command buttons at once: off while a command runs.
    virtual void setCommandButtons(bool enabled) = 0;
    virtual void setButtonEnabled(ConsoleButton button, bool enabled) = 0;
    // The receiver's model as identified ("Приемник KM40B", "Тип не определен").
    virtual void showModel(const QString &text) = 0;
    // The settings as the user edits them; a write starts from these.
    virtual SettingsControls settingsControls() const = 0;
    virtual void setSettingsControls(const SettingsControls &controls) = 0;
    virtual void setGroupVisible(ConsoleGroup group, bool visible) = 0;
    // The number a hardware check read: the ADC code or the jumper state byte.
    virtual void showCheckReading(std::uint32_t value) = 0;
    // An input the user must correct, shown so that it cannot be missed.
    virtual void reportInputError(const QString &text) = 0;
};

} // namespace protocol
