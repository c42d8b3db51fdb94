/*
 * Runs the console's command sequences, each with its own CommandExchange on the shared port, and
 * reports progress and results to the view. A sequence purges, sends, optionally pauses and reads,
 * and goes on only if the reply is confirmed. connect() sets type_ and settingsRead_;
 * writeSettings() depends on that type to encode the record, so it belongs after a connect. The
 * hardware checks share beginCheck() for their opening, and the two jumper tests share
 * reportJumperTest() for their ending.
 */
#include "protocol/ConsoleSession.h"

#include "protocol/CommandExchange.h"
#include "protocol/CommandFrame.h"
#include "protocol/Reply.h"

namespace protocol {

namespace {
constexpr int PauseMs = CommandExchange::ReplyPauseMs;
} // namespace

void ConsoleSession::reportNotConfirmed()
{
    view_.showStatus(QStringLiteral("Плата не подтверждает команду "), seriallink::StatusTone::Failure);
}

ConsoleSession::Outcome ConsoleSession::connect()
{
    view_.setCommandButtons(false);
    // Cleared before any traffic, so that settingsRead() gives nothing if this connect stops
    // early.
    settingsRead_.reset();

    // The first identify wakes the receiver; only the second one's reply counts.
    CommandExchange exchange(port_);
    const CommandFrame identify(CommandCode::Identify);
    exchange.purge();
    exchange.send(identify);
    exchange.pause(PauseMs);
    // Drops the answer to the first identify, so that it cannot be read as the answer to the
    // second.
    exchange.purge();
    view_.setCommandButtons(false);
    exchange.purge();
    exchange.send(identify);
    exchange.pause(PauseMs);
    const Reply identity = exchange.read();
    if (!identity.confirmed()) {
        view_.showStatus(QStringLiteral("Плата не подтверждает команду подключения"), seriallink::StatusTone::Failure);
        // Connect alone comes back on, so the user can try again while the other commands stay
        // off. type_ is not touched on this path.
        view_.setButtonEnabled(ConsoleButton::Connect, true);
        return Outcome::NotConfirmed;
    }
    view_.setCommandButtons(true);

    // The type code is two hexadecimal digits: "0A" gives 10, the KM40B. Two digits give at most
    // 255, so the cast loses nothing.
    type_ = ReceiverType(std::uint8_t(identity.value(Reply::DataStart, 2)));
    view_.showModel(type_.modelText());
    // An unknown model ends the sequence here with the buttons on and no settings read, since the
    // type decides which settings apply.
    if (!type_.isKnown())
        return Outcome::UnknownModel;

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
    // Starts from the controls as they stand, because showSettings() fills in only the fields this
    // type has; the others must survive the round trip.
    SettingsControls controls = view_.settingsControls();
    showSettings(settingsRead_->decode(), type_, controls);
    view_.setSettingsControls(controls);
    view_.showStatus(QStringLiteral("Приемник подключен, настройки считаны "), seriallink::StatusTone::Neutral);
    view_.setCommandButtons(true);
    view_.setGroupVisible(ConsoleGroup::Analyzer, false);
    if (type_.hasOptionsByte())
        view_.setGroupVisible(ConsoleGroup::Km40bOptions, true);
    return Outcome::Done;
}

ConsoleSession::Outcome ConsoleSession::writeSettings()
{
    // The controls are checked before the port is used, so a refused input sends nothing to the
    // receiver.
    const ControlsReading reading = readSettingsControls(view_.settingsControls());
    switch (reading.outcome) {
    case ControlsReading::Outcome::NotANumber:
        view_.reportInputError(reading.message);
        return Outcome::Refused;
    case ControlsReading::Outcome::LetterOutOfRange:
        view_.showStatus(reading.message, seriallink::StatusTone::Failure);
        return Outcome::Refused;
    case ControlsReading::Outcome::Accepted:
        break;
    }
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
    view_.showStatus(QStringLiteral("Настройки записаны "), seriallink::StatusTone::Neutral);
    view_.setCommandButtons(true);
    return Outcome::Done;
}

ConsoleSession::Outcome ConsoleSession::enterAnalyzerMode()
{
    // On success the buttons are not all turned back on: the ones wanted in analyzer mode are
    // enabled one by one below. Only a missing confirmation restores them all.
    view_.setCommandButtons(false);
    CommandExchange exchange(port_);
    exchange.purge();
    exchange.send(CommandFrame(CommandCode::AnalyzerMode));
    if (!exchange.read().confirmed()) {
        reportNotConfirmed();
        view_.setCommandButtons(true);
        return Outcome::NotConfirmed;
    }
    view_.showStatus(QStringLiteral("Режим анализатора включен"), seriallink::StatusTone::Neutral);
    view_.setButtonEnabled(ConsoleButton::Connect, true);
    view_.setButtonEnabled(ConsoleButton::Autostart, true);
    view_.setButtonEnabled(ConsoleButton::Start, true);
    view_.setButtonEnabled(ConsoleButton::WriteSettings, false);
    view_.setGroupVisible(ConsoleGroup::Analyzer, true);
    view_.setGroupVisible(ConsoleGroup::HardwareChecks, false);
    view_.setButtonEnabled(ConsoleButton::Analyzer, false);
    return Outcome::Done;
}

// On success the buttons are still off, and the caller must turn them on when its check ends. An
// empty result has already been reported, so callers just return NotConfirmed. The caller owns the
// exchange and can go on reading from it, as testOpenJumpers() does.
std::optional<Reply> ConsoleSession::beginCheck(CommandExchange &exchange, CommandCode code, int pauseMs)
{
    view_.setCommandButtons(false);
    exchange.purge();
    exchange.send(CommandFrame(code));
    if (pauseMs > 0)
        exchange.pause(pauseMs);
    const Reply reply = exchange.read();
    if (reply.confirmed())
        return reply;
    reportNotConfirmed();
    view_.setCommandButtons(true);
    return std::nullopt;
}

// The caller passes the verdict, because the two tests expect opposite states of the same bits.
// The fault text gives the state in decimal: digits "12" show as 18.
ConsoleSession::Outcome ConsoleSession::reportJumperTest(std::uint32_t jumpers, bool passed)
{
    view_.showCheckReading(jumpers);
    if (passed)
        view_.showStatus(QStringLiteral("Тест успешно пройден"), seriallink::StatusTone::Neutral);
    else
        view_.showStatus(QStringLiteral("Неисправность ") + QString::number(jumpers), seriallink::StatusTone::Failure);
    view_.setCommandButtons(true);
    return passed ? Outcome::Done : Outcome::Faulty;
}

ConsoleSession::Outcome ConsoleSession::readAdc()
{
    CommandExchange exchange(port_);
    const std::optional<Reply> reply = beginCheck(exchange, CommandCode::AdcRead);
    if (!reply)
        return Outcome::NotConfirmed;
    // Four digits give 0 to 65535; "1A2B" reads as 6699.
    view_.showCheckReading(reply->value(Reply::DataStart, 4));
    view_.showStatus(QStringLiteral("Код АЦП считан"), seriallink::StatusTone::Neutral);
    view_.setCommandButtons(true);
    return Outcome::Done;
}

ConsoleSession::Outcome ConsoleSession::testClosedJumpers()
{
    CommandExchange exchange(port_);
    const std::optional<Reply> reply = beginCheck(exchange, CommandCode::JumperTest);
    if (!reply)
        return Outcome::NotConfirmed;
    const std::uint32_t jumpers = reply->value(Reply::DataStart, 2);
    // Both bits must be set, and the higher bits don't count: 13h passes, 02h is faulty.
    const bool bothClosed = (jumpers & 0x03) == 0x03;
    return reportJumperTest(jumpers, bothClosed);
}

ConsoleSession::Outcome ConsoleSession::testOpenJumpers()
{
    CommandExchange exchange(port_);
    const std::optional<Reply> reply = beginCheck(exchange, CommandCode::JumperTest);
    if (!reply)
        return Outcome::NotConfirmed;
    // Must be taken before the next read, which may change the buffer.
    const std::uint32_t highDigit = reply->digit(Reply::DataStart);
    // The low digit is taken only after one more read, from the buffer as
    // that read leaves it.
    const Reply laterReply = exchange.read().overlaying(*reply);
    // Digits '1' and '4' give 16 * 1 + 4 = 20, whose two low bits are clear, so the test passes.
    const std::uint32_t jumpers = 16 * highDigit + laterReply.digit(Reply::DataStart + 1);
    const bool bothOpen = (jumpers & 0x03) == 0;
    return reportJumperTest(jumpers, bothOpen);
}

ConsoleSession::Outcome ConsoleSession::testHardware()
{
    CommandExchange exchange(port_);
    // Only the acknowledgement matters here; the reply's digits are not used, and Done means that
    // the command was confirmed.
    if (!beginCheck(exchange, CommandCode::HardwareTest, PauseMs))
        return Outcome::NotConfirmed;
    view_.showStatus(QStringLiteral("Тест аппаратуры"), seriallink::StatusTone::Neutral);
    // The buttons stay off during this pause, so no other command can be started from them until
    // it ends.
    exchange.pause(CommandExchange::HardwareTestPauseMs);
    view_.setCommandButtons(true);
    return Outcome::Done;
}

} // namespace protocol
