// The console's receiver commands: connect, write settings, the hardware
// checks and analyzer mode. Each follows the receiver's exchange step by
// step: purge, the frame one byte per write, the pause the command needs,
// one read, the acknowledgement.
#include "rxpanel/ConsoleWindow.h"

#include "rxpanel/CommandExchange.h"
#include "rxpanel/CommandFrame.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace rxpanel {

namespace {
constexpr int PauseMs = CommandExchange::ReplyPauseMs;
} // namespace

void TForm1::reportNotConfirmed()
{
    Edit2Text(QStringLiteral("Плата не подтверждает команду "), QStringLiteral("red"));
}

void TForm1::Button12Click()
{
    if (!selectPort(port_, *portList_))
        return;
    Buttons_false();

    CommandExchange exchange(port_);
    const CommandFrame identify(CommandCode::Identify);
    exchange.purge();
    exchange.send(identify);
    exchange.pause(PauseMs);
    exchange.purge();
    Buttons_false();
    exchange.purge();
    exchange.send(identify);
    exchange.pause(PauseMs);
    const Reply identity = exchange.read();
    if (!identity.confirmed()) {
        Edit2Text(QStringLiteral("Плата не подтверждает команду подключения"), QStringLiteral("red"));
        Button12->setEnabled(true);
        return;
    }
    Buttons_true();

    ReceiverType_ = ReceiverType(std::uint8_t(identity.value(Reply::DataStart, 2)));
    Label8->setText(ReceiverType_.modelText());
    Label8->adjustSize();
    if (!ReceiverType_.isKnown())
        return;

    exchange.pause(PauseMs);
    exchange.purge();
    exchange.send(CommandFrame(CommandCode::ReadSettings));
    exchange.pause(PauseMs);
    const Reply settingsReply = exchange.read();
    if (!settingsReply.confirmed()) {
        reportNotConfirmed();
        Buttons_true();
        return;
    }

    SettingsControls controls = settingsControls();
    showSettings(SettingsRecord::fromReply(settingsReply).decode(), ReceiverType_, controls);
    setSettingsControls(controls);
    Edit2Text(QStringLiteral("Приемник подключен, настройки считаны "), QStringLiteral("gray"));
    Buttons_true();
    GroupBox3->hide();
    if (ReceiverType_.hasOptionsByte())
        GroupBox2->show();
}

void TForm1::Button1Click()
{
    const ControlsReading reading = readSettingsControls(settingsControls());
    switch (reading.outcome) {
    case ControlsReading::Outcome::NotANumber:
        showError(reading.message);
        return;
    case ControlsReading::Outcome::LetterOutOfRange:
        Edit2Text(reading.message, QStringLiteral("red"));
        return;
    case ControlsReading::Outcome::Accepted:
        break;
    }
    const SettingsRecord record = SettingsRecord::encode(reading.settings, ReceiverType_);

    CommandExchange exchange(port_);
    exchange.purge();
    exchange.send(CommandFrame(CommandCode::WriteSettings, record.payloadDigits()));
    if (!exchange.read().confirmed()) {
        reportNotConfirmed();
        return;
    }
    // The receiver answers a write at length; what follows is not examined.
    for (int i = 0; i < 4; ++i)
        exchange.read();
    Edit2Text(QStringLiteral("Настройки записаны "), QStringLiteral("gray"));
    Buttons_true();
}

std::optional<Reply> TForm1::beginCheckCommand(CommandExchange &exchange, CommandCode code, int pauseMs)
{
    Buttons_false();
    exchange.purge();
    exchange.send(CommandFrame(code));
    if (pauseMs > 0)
        exchange.pause(pauseMs);
    const Reply reply = exchange.read();
    if (reply.confirmed())
        return reply;
    reportNotConfirmed();
    Buttons_true();
    return std::nullopt;
}

void TForm1::reportJumperTest(std::uint32_t jumpers, bool passed)
{
    Edit8->setText(QString::number(jumpers));
    if (passed)
        Edit2Text(QStringLiteral("Тест успешно пройден"), QStringLiteral("gray"));
    else
        Edit2Text(QStringLiteral("Неисправность ") + QString::number(jumpers), QStringLiteral("red"));
    Buttons_true();
}

void TForm1::Button9Click()
{
    CommandExchange exchange(port_);
    const std::optional<Reply> reply = beginCheckCommand(exchange, CommandCode::AdcRead);
    if (!reply)
        return;
    Edit8->setText(QString::number(reply->value(Reply::DataStart, 4)));
    Edit2Text(QStringLiteral("Код АЦП считан"), QStringLiteral("gray"));
    Buttons_true();
}

void TForm1::Button14Click()
{
    CommandExchange exchange(port_);
    const std::optional<Reply> reply = beginCheckCommand(exchange, CommandCode::JumperTest);
    if (!reply)
        return;
    const std::uint32_t jumpers = reply->value(Reply::DataStart, 2);
    const bool bothClosed = (jumpers & 0x03) == 0x03;
    reportJumperTest(jumpers, bothClosed);
}

void TForm1::Button15Click()
{
    CommandExchange exchange(port_);
    const std::optional<Reply> reply = beginCheckCommand(exchange, CommandCode::JumperTest);
    if (!reply)
        return;
    const std::uint32_t highDigit = reply->digit(Reply::DataStart);
    // The low digit is taken only after one more read, from the buffer as
    // that read leaves it.
    const Reply laterReply = exchange.read().overlaying(*reply);
    const std::uint32_t jumpers = 16 * highDigit + laterReply.digit(Reply::DataStart + 1);
    const bool bothOpen = (jumpers & 0x03) == 0;
    reportJumperTest(jumpers, bothOpen);
}

void TForm1::Button2Click()
{
    CommandExchange exchange(port_);
    if (!beginCheckCommand(exchange, CommandCode::HardwareTest, PauseMs))
        return;
    Edit2Text(QStringLiteral("Тест аппаратуры"), QStringLiteral("gray"));
    exchange.pause(CommandExchange::HardwareTestPauseMs);
    Buttons_true();
}

void TForm1::Button8Click()
{
    CommandExchange exchange(port_);
    if (!beginCheckCommand(exchange, CommandCode::AnalyzerMode))
        return;
    Edit2Text(QStringLiteral("Режим анализатора включен"), QStringLiteral("gray"));
    Button12->setEnabled(true);
    Button3->setEnabled(true);
    Button5->setEnabled(true);
    Button1->setEnabled(false);
    GroupBox3->show();
    GroupBox1->hide();
    Button8->setEnabled(false);
}

} // namespace rxpanel
