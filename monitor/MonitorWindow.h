#pragma once

#include "seriallink/SerialPort.h"
#include "window/SpectrumWindow.h"
#include "window/StateIndicator.h"

#include <array>
#include <memory>

namespace monitor::Ui {
class MonitorWindow;
}

namespace monitor {

// The spectrum monitor "Анализатор спектра для приёмника KM-40A/40C": listens
// to a receiver that already streams its spectrum, shows the jumper and
// button states of each frame and plots the spectrum. It never writes to the
// port: its port is the receiving side of the serial link only.
//
// The handlers are named after their buttons in the form: Button3
// "Автозапуск", Button1 "Старт", Button2 "Стоп".
class MonitorWindow : public window::SpectrumWindow {
    Q_OBJECT

public:
    // The outer size includes the desktop's frame; where the frame is not
    // known, the client area a standard frame leaves.
    static constexpr QSize OuterSize{1057, 470};
    static constexpr QSize StandardClientSize{1041, 431};

    MonitorWindow();
    ~MonitorWindow() override;

    const seriallink::SerialPort &port() const { return port_; }

public slots:
    void Button3Click();
    void Button2Click();
    void Button1Click();

private:
    // The jumper panel's indicators, by bit, each readable though disabled.
    void attachIndicators();
    void wireHandlers();
    void closeDown() override;
    // After a hang-up the indicators go back to their blank start.
    void forgetReceiver() override;

    seriallink::SerialPort &capturePort() override { return port_; }
    // Shows the status bytes in front of a capture's first marker.
    void firstMarker(std::uint8_t jumperByte, std::uint8_t buttonByte) override;

    // The controls, named as in the window's design.
    std::unique_ptr<Ui::MonitorWindow> ui_;
    seriallink::SerialPort port_;
    // JumperByte bits 0..7: J0..J7, right to left in the upper row
    // (CheckBox10 .. CheckBox17).
    std::array<window::StateIndicator *, 8> jumperIndicators_{};
    // ButtonByte bits 1..3: J8..J10, right to left in the lower row
    // (CheckBox19 .. CheckBox21); bit 0 is the button, CheckBox18.
    std::array<window::StateIndicator *, 3> highJumperIndicators_{};
    window::StateIndicator *buttonIndicator_ = nullptr;
};

} // namespace monitor
