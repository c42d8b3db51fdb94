#pragma once

#include "rxpanel/CommandFrame.h"
#include "rxpanel/ConsoleSession.h"
#include "rxpanel/ConsoleView.h"
#include "rxpanel/ReceiverType.h"
#include "rxpanel/Reply.h"
#include "rxpanel/SettingsRecord.h"

#include "seriallink/PortListControls.h"
#include "seriallink/SerialPort.h"
#include "spectrum/SpectrumWindow.h"

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace seriallink {
class PortListBox;
}

namespace rxpanel {

class CommandExchange;

// The receiver console "Пульт приемников KM40": the settings editor, the port
// list, the connect button with the receiver's model, the status line, the
// hardware checks (never shown), the analyzer buttons and the spectrum plot.
//
// Every handler runs on the window's thread. The status line lets pending
// events run, and so does a capture: a click pending then runs nested inside
// the running handler, guarded only by which controls are enabled.
class TForm1 : public spectrum::SpectrumWindow, private ConsoleView {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 1059;
    static constexpr int ClientHeight = 554;

    TForm1();
    ~TForm1() override;

    // The start-up port discovery; runs before the window is shown.
    void FormCreate();

    // The status line: the colour word sets its background ("red", "yellow",
    // "gray", "green"; any other leaves it), then pending events run.
    void Edit2Text(const QString &text, const QString &colourWord);
    void Buttons_true();
    void Buttons_false();

    seriallink::CommandPort &port() { return port_; }
    ReceiverType receiverType() const { return session_.receiverType(); }

public slots:
    void ComboBox2Change();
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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createSettingsGroup();
    void createKm40bGroup();
    void createHardwareGroup();
    void createAnalyzerGroup();
    void createPlotLabels();
    void wireHandlers();
    void FormClose();

    // The view the console session drives.
    void showStatus(const QString &text, StatusTone tone) override;
    void setCommandButtons(bool enabled) override;
    void setButtonEnabled(ConsoleButton button, bool enabled) override;
    void showModel(const QString &text) override;
    SettingsControls settingsControls() const override;
    void setSettingsControls(const SettingsControls &controls) override;
    void setGroupVisible(ConsoleGroup group, bool visible) override;
    void reportInputError(const QString &text) override;

    // The common failure of a command the receiver did not confirm.
    void reportNotConfirmed();
    // How every check and mode command begins: the command buttons off, the
    // frame sent, the pause the command needs, one read. Without the
    // receiver's confirmation it reports the failure, turns the buttons back
    // on and gives nothing.
    std::optional<Reply> beginCheckCommand(CommandExchange &exchange, CommandCode code, int pauseMs = 0);
    void reportJumperTest(std::uint32_t jumpers, bool passed);

    seriallink::CommandPort &capturePort() override { return port_; }
    seriallink::PortListView &portListView() override { return *portList_; }
    // Shows the status bytes in front of a capture's first marker.
    void firstMarker(std::uint8_t jumperByte, std::uint8_t buttonByte) override;

    seriallink::CommandPort port_;
    ConsoleSession session_{port_, *this};
    std::unique_ptr<seriallink::PortListControls> portList_;

public:
    // Controls, named as in the window's design.
    QGroupBox *GroupBox5 = nullptr;   // "Настройки"
    QGroupBox *GroupBox9 = nullptr;   // "USB VCP"
    QPushButton *Button12 = nullptr;
    QLabel *Label8 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QGroupBox *GroupBox1 = nullptr;   // "Проверка аппаратуры"
    QGroupBox *GroupBox3 = nullptr;   // "Анализатор"
    seriallink::PortListBox *ComboBox2 = nullptr;

    QLabel *Label5 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label10 = nullptr;
    QPushButton *Button1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QComboBox *ComboBox3 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QGroupBox *GroupBox2 = nullptr;   // "KM40B"
    QCheckBox *CheckBox3 = nullptr;
    QPushButton *Button8 = nullptr;

    QLabel *Label7 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label3 = nullptr;
    QRadioButton *RadioButton6 = nullptr;
    QRadioButton *RadioButton5 = nullptr;
    QComboBox *ComboBox4 = nullptr;
    QCheckBox *CheckBox2 = nullptr;

    QGroupBox *GroupBox4 = nullptr;   // "Проверка  АЦП"
    QGroupBox *GroupBox8 = nullptr;   // "Тест перемычек"
    QPushButton *Button2 = nullptr;
    QPushButton *Button9 = nullptr;
    QLineEdit *Edit8 = nullptr;
    QLabel *Label9 = nullptr;
    QPushButton *Button14 = nullptr;
    QPushButton *Button15 = nullptr;

    QPushButton *Button3 = nullptr;   // "Автозапуск"
    QPushButton *Button5 = nullptr;   // "Старт"
    QPushButton *Button4 = nullptr;   // "Стоп"
    QCheckBox *CheckBox4 = nullptr;   // "кнопка"
};

} // namespace rxpanel
