#pragma once

#include "protocol/ConsoleSession.h"
#include "protocol/ConsoleView.h"
#include "protocol/ReceiverType.h"
#include "protocol/SettingsRecord.h"
#include "rxpanel/PlaybackHold.h"

#include "seriallink/SerialPort.h"
#include "window/SpectrumWindow.h"
#include "window/StateIndicator.h"

#include <memory>

class QPushButton;

namespace rxpanel::Ui {
class ConsoleWindow;
}

namespace rxpanel {

// The receiver console "Пульт приемников KM40": the settings editor, the port
// list, the connect button with the receiver's model, the status line, the
// hardware checks (never shown), the analyzer buttons and the spectrum plot.
//
// Every handler runs on the window's thread. The status line lets pending
// events run, and so does a capture: a click pending then runs nested inside
// the running handler, guarded only by which controls are enabled.
//
// The handlers are named after their buttons in the form: Button12 "Подключиться
// к приемнику", Button1 "Записать настройки в приемник", Button9 "Чтение
// напряжения", Button14 "Тест с замкнутыми перемычками", Button15 "Тест с
// разомкнутыми перемычками", Button2 "Тест аппаратуры", Button8 "Режим
// анализатора", Button5 "Старт", Button3 "Автозапуск", Button4 "Стоп".
class ConsoleWindow : public window::SpectrumWindow, private protocol::ConsoleView {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 1059;
    static constexpr int ClientHeight = 554;

    ConsoleWindow();
    ~ConsoleWindow() override;

    // The status line: the tone sets its background (a failure magenta, a
    // warning yellow, the others the system's), then pending events run.
    void showStatus(const QString &text, seriallink::StatusTone tone) override;
    void Buttons_true();
    void Buttons_false();

    seriallink::CommandPort &port() { return port_; }
    protocol::ReceiverType receiverType() const { return session_.receiverType(); }

public slots:
    void Button12Click();
    void Button1Click();
    void Button9Click();
    void Button14Click();
    void Button15Click();
    void Button2Click();
    void Button8Click();
    void Button5Click();
    void Button3Click();
    void Button4Click();

private:
    // What the form cannot say: the entries of the drop-down lists.
    void fillEntries();
    void wireHandlers();
    // The buttons that send a command, in the order they are switched.
    QList<QPushButton *> commandButtons() const;
    void closeDown() override;
    // After a hang-up the model text and the button indicator go back to
    // their blank start.
    void forgetReceiver() override;
    // While a recording plays, the commands that need the receiver wait.
    void playbackChanged(bool playing) override;
    // A command button on or off, through the playback's hold.
    void enableCommand(QPushButton *button, bool enabled);

    // The view the console session drives (showStatus above).
    void setCommandButtons(bool enabled) override;
    void setButtonEnabled(protocol::ConsoleButton button, bool enabled) override;
    void showModel(const QString &text) override;
    protocol::SettingsControls settingsControls() const override;
    void setSettingsControls(const protocol::SettingsControls &controls) override;
    void setGroupVisible(protocol::ConsoleGroup group, bool visible) override;
    void reportInputError(const QString &text) override;
    void showCheckReading(std::uint32_t value) override;

    seriallink::CommandPort &capturePort() override { return port_; }
    QString receiverModel() const override;
    // Shows the status bytes in front of a capture's first marker.
    void firstMarker(std::uint8_t jumperByte, std::uint8_t buttonByte) override;

    // The controls, named as in the window's design.
    std::unique_ptr<Ui::ConsoleWindow> ui_;
    seriallink::CommandPort port_;
    protocol::ConsoleSession session_{port_, *this};
    std::unique_ptr<PlaybackHold> playbackHold_;
    // "кнопка" (CheckBox4): the button's state at the last frame.
    window::StateIndicator *buttonIndicator_ = nullptr;
};

} // namespace rxpanel
