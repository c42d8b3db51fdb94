#pragma once

#include "protocol/ConsoleView.h"

#include <QString>

#include <optional>

namespace km40ctl {

// The console session's view on a terminal: what the session shows is kept
// for the command, which prints its result and says in its own words what
// went wrong.
class TextView : public protocol::ConsoleView {
public:
    void showStatus(const QString &text, seriallink::StatusTone tone) override;
    void setCommandButtons(bool) override {}
    void setButtonEnabled(protocol::ConsoleButton, bool) override {}
    void showModel(const QString &text) override { model_ = text; }
    protocol::SettingsControls settingsControls() const override { return controls_; }
    void setSettingsControls(const protocol::SettingsControls &controls) override { controls_ = controls; }
    void setGroupVisible(protocol::ConsoleGroup, bool) override {}
    void reportInputError(const QString &) override {}
    void showCheckReading(std::uint32_t value) override { checkReading_ = value; }

    QString model() const { return model_; }
    QString lastStatus() const { return status_.trimmed(); }
    // What the last hardware check read, if it read anything.
    std::optional<std::uint32_t> checkReading() const { return checkReading_; }

private:
    QString model_;
    QString status_;
    protocol::SettingsControls controls_;
    std::optional<std::uint32_t> checkReading_;
};

} // namespace km40ctl
