#pragma once

#include "seriallink/PortListControls.h"
#include "seriallink/SerialPort.h"
#include "spectrum/SpectrumWindow.h"

#include <array>
#include <memory>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace seriallink {
class PortListBox;
}

namespace monitor {

// The spectrum monitor "Анализатор спектра для приёмника KM-40A/40C": listens
// to a receiver that already streams its spectrum, shows the jumper and
// button states of each frame and plots the spectrum. It never writes to the
// port: its port is the receiving side of the serial link only.
class TForm1 : public spectrum::SpectrumWindow {
    Q_OBJECT

public:
    // The outer size includes the desktop's frame; where the frame is not
    // known, the client area a standard frame leaves.
    static constexpr QSize OuterSize{1057, 470};
    static constexpr QSize StandardClientSize{1041, 431};

    TForm1();
    ~TForm1() override;

    // The start-up port discovery; runs before the window is shown.
    void FormCreate();

    const seriallink::SerialPort &port() const { return port_; }

public slots:
    void ComboBox2Change();
    void Button3Click();
    void Button2Click();
    void Button1Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createMenuGroup();
    void createJumperPanel();
    void wireHandlers();
    void FormClose();

    seriallink::SerialPort &capturePort() override { return port_; }
    seriallink::PortListView &portListView() override { return *portList_; }
    // Shows the status bytes in front of a capture's first marker.
    void firstMarker(std::uint8_t jumperByte, std::uint8_t buttonByte) override;

    seriallink::SerialPort port_;
    std::unique_ptr<seriallink::PortListControls> portList_;

public:
    // Controls, named as in the window's design.
    QFrame *Panel2 = nullptr;         // the jumper and button indicators
    QGroupBox *GroupBox1 = nullptr;   // "Меню"
    QLabel *Label20 = nullptr;
    seriallink::PortListBox *ComboBox2 = nullptr;
    QPushButton *Button3 = nullptr;   // "Автозапуск"
    QPushButton *Button1 = nullptr;   // "Старт", never shown
    QPushButton *Button2 = nullptr;   // "Стоп"
    QLineEdit *Edit2 = nullptr;       // the status line

    QLabel *Label21 = nullptr;
    QLabel *Label23 = nullptr;
    QLabel *Label22 = nullptr;
    QLabel *Label25 = nullptr;
    QLabel *Label24 = nullptr;
    // JumperByte bits 0..7: J0..J7, right to left in the upper row.
    std::array<QCheckBox *, 8> jumperIndicators{};   // CheckBox10 .. CheckBox17
    QCheckBox *CheckBox18 = nullptr;  // " Кнопка": ButtonByte bit 0
    // ButtonByte bits 1..3: J8..J10, right to left in the lower row.
    std::array<QCheckBox *, 3> upperJumperIndicators{};   // CheckBox19 .. CheckBox21
};

} // namespace monitor
