/*
 * Runs the receiver's command exchanges and turns each result into calls on the view. connect()
 * comes first: it stores the receiver's type, which writeSettings() needs to encode the options
 * byte, and it keeps the settings record it read. Each command ends early when its acknowledgement
 * is missing, after reporting that in the status line. The buttons are switched along the way, so
 * every return path has to leave them in a state from which the user can go on.
 */
#include "rxpanel/ConsoleSession.h"

#include "rxpanel/CommandExchange.h"
#include "rxpanel/CommandFrame.h"
#include "rxpanel/Reply.h"

namespace rxpanel {

namespace {
constexpr int PauseMs = CommandExchange::ReplyPauseMs;
} // namespace

// Reports only; a caller that disabled the buttons must enable them again itself. A failed
// identify has its own text in connect().
void ConsoleSession::reportNotConfirmed()
{
    view_.showStatus(QStringLiteral("Плата не подтверждает команду "), StatusTone::Failure);
}

ConsoleSession::Outcome ConsoleSession::connect()
{
    view_.setCommandButtons(false);
    // Cleared before anything is sent, so that after a failed connect settingsRead() does not
    // return an earlier receiver's record. type_ keeps its value until an identify is confirmed.
    settingsRead_.reset();

    // The first identify wakes the receiver; only the second one's reply counts.
    CommandExchange exchange(port_);
    const CommandFrame identify(CommandCode::Identify);
    exchange.purge();
    exchange.send(identify);
    exchange.pause(PauseMs);
    // Drops whatever answered the waking identify, so it cannot be taken for the reply to the
    // second one.
    exchange.purge();
    view_.setCommandButtons(false);
    exchange.purge();
    exchange.send(identify);
    exchange.pause(PauseMs);
    const Reply identity = exchange.read();
    if (!identity.confirmed()) {
        view_.showStatus(QStringLiteral("Плата не подтверждает команду подключения"), StatusTone::Failure);
        // Without a receiver only another attempt makes sense, so the other command buttons stay
        // disabled.
        view_.setButtonEnabled(ConsoleButton::Connect, true);
        return Outcome::NotConfirmed;
    }
    view_.setCommandButtons(true);

    // Two digits of four bits each make one byte, so the cast loses nothing.
    type_ = ReceiverType(std::uint8_t(identity.value(Reply::DataStart, 2)));
    view_.showModel(type_.modelText());
    if (!type_.isKnown())
        return Outcome::UnknownModel;

    // The pause and purge separate the two exchanges: late bytes of the identify reply must not be
    // read as settings.
    exchange.pause(PauseMs);
    exchange.purge();
    exchange.send(CommandFrame(CommandCode::ReadSettings));
    exchange.pause(PauseMs);
    const Reply settingsReply = exchange.read();
    if (!settingsReply.confirmed()) {
        reportNotConfirmed();
        view_.setCommandButtons(true);
        return Outcome::NotConfirmed;
    }

    settingsRead_ = SettingsRecord::fromReply(settingsReply);
    // The current controls are fetched first because showSettings() changes only the fields that
    // apply to the type; the others go back as they were.
    SettingsControls controls = view_.settingsControls();
    showSettings(settingsRead_->decode(), type_, controls);
    view_.setSettingsControls(controls);
    view_.showStatus(QStringLiteral("Приемник подключен, настройки считаны "), StatusTone::Neutral);
    view_.setCommandButtons(true);
    view_.setGroupVisible(ConsoleGroup::Analyzer, false);
    if (type_.hasOptionsByte())
        view_.setGroupVisible(ConsoleGroup::Km40bOptions, true);
    return Outcome::Done;
}

// The controls are checked before the port is used, so refused settings send nothing.
// settingsRead_ is not changed by a write.
ConsoleSession::Outcome ConsoleSession::writeSettings()
{
    const ControlsReading reading = readSettingsControls(view_.settingsControls());
    switch (reading.outcome) {
    case ControlsReading::Outcome::NotANumber:
        view_.reportInputError(reading.message);
        return Outcome::Refused;
    case ControlsReading::Outcome::LetterOutOfRange:
        view_.showStatus(reading.message, StatusTone::Failure);
        return Outcome::Refused;
    case ControlsReading::Outcome::Accepted:
        break;
    }
    // For example, relay mode 2, letter 3 and arming indication give 2 + 8 + 32 = 2Ah. On a KM40B,
    // silent alarm with interval code 2 gives 1 + 4 = 05h, so the payload digits are 2, A, 0, 5.
    const SettingsRecord record = SettingsRecord::encode(reading.settings, type_);

    CommandExchange exchange(port_);
    exchange.purge();
    exchange.send(CommandFrame(CommandCode::WriteSettings, record.payloadDigits()));
    if (!exchange.read().confirmed()) {
        reportNotConfirmed();
        return Outcome::NotConfirmed;
    }
    // The receiver answers a write at length; what follows is not examined.
    for (int i = 0; i < 4; ++i)
        exchange.read();
    view_.showStatus(QStringLiteral("Настройки записаны "), StatusTone::Neutral);
    view_.setCommandButtons(true);
    return Outcome::Done;
}

ConsoleSession::Outcome ConsoleSession::enterAnalyzerMode()
{
    view_.setCommandButtons(false);
    CommandExchange exchange(port_);
    exchange.purge();
    exchange.send(CommandFrame(CommandCode::AnalyzerMode));
    if (!exchange.read().confirmed()) {
        reportNotConfirmed();
        view_.setCommandButtons(true);
        return Outcome::NotConfirmed;
    }
    view_.showStatus(QStringLiteral("Режим анализатора включен"), StatusTone::Neutral);
    // All command buttons were disabled at the start; connecting again and the two capture buttons
    // are what analyzer mode offers.
    view_.setButtonEnabled(ConsoleButton::Connect, true);
    view_.setButtonEnabled(ConsoleButton::Autostart, true);
    view_.setButtonEnabled(ConsoleButton::Start, true);
    view_.setButtonEnabled(ConsoleButton::WriteSettings, false);
    view_.setGroupVisible(ConsoleGroup::Analyzer, true);
    view_.setGroupVisible(ConsoleGroup::HardwareChecks, false);
    view_.setButtonEnabled(ConsoleButton::Analyzer, false);
    return Outcome::Done;
}

} // namespace rxpanel
