// The console's receiver commands. Connect, write settings and analyzer mode
// run in the console session; the hardware checks, which the window never
// shows, follow the same exchange here: purge, the frame one byte per write,
// the pause the command needs, one read, the acknowledgement.
#include "rxpanel/ConsoleWindow.h"

#include "ui_ConsoleWindow.h"

#include "rxpanel/CommandExchange.h"
#include "rxpanel/CommandFrame.h"

#include <QLineEdit>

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
    if (!selectPort())
        return;
    session_.connect();
}

void TForm1::Button1Click()
{
    session_.writeSettings();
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
    ui_->Edit8->setText(QString::number(jumpers));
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
    ui_->Edit8->setText(QString::number(reply->value(Reply::DataStart, 4)));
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
    session_.enterAnalyzerMode();
}

} // namespace rxpanel
