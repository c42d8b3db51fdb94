#include "monitor/MonitorWindow.h"

#include "ui_MonitorWindow.h"

#include "window/CaptureControlGuard.h"
#include "window/DesignStyle.h"
#include "window/PortListBox.h"

namespace monitor {

namespace {

// Where the monitor's plot stands in its client area.
constexpr int GridTop = 190;
constexpr int ZeroLevel = 240;
// Discovery tries COM1 to COM30; the list names COM1 to COM18, then has two
// empty entries that stand for ports 19 and 20.
constexpr int PortCount = 30;
constexpr int NamedPorts = 18;

} // namespace

TForm1::TForm1()
    : SpectrumWindow(spectrum::PlotGeometry(GridTop, ZeroLevel), QPalette::Midlight)
    , ui_(std::make_unique<Ui::MonitorWindow>())
{
    ui_->setupUi(this);
    placeWindow({46, 131}, StandardClientSize, OuterSize);
    finishForm();
    attachIndicators();
    enableAutoScroll();
    wireHandlers();
    // The monitor's status messages are plain text: its status line keeps its colour.
    attachPortList(ui_->ComboBox2, portNames(NamedPorts) << QString() << QString(), ui_->Edit2,
                   [this](const QString &text, seriallink::StatusTone) { ui_->Edit2->setText(text); },
                   {PortCount, false});
}

TForm1::~TForm1() = default;

void TForm1::attachIndicators()
{
    jumperIndicators_ = {ui_->CheckBox10, ui_->CheckBox11, ui_->CheckBox12, ui_->CheckBox13,
                         ui_->CheckBox14, ui_->CheckBox15, ui_->CheckBox16, ui_->CheckBox17};
    highJumperIndicators_ = {ui_->CheckBox19, ui_->CheckBox20, ui_->CheckBox21};
    for (QCheckBox *indicator : ui_->Panel2->findChildren<QCheckBox *>())
        spectrum::keepReadableWhenDisabled(indicator);
}

void TForm1::wireHandlers()
{
    connect(ui_->Button3, &QPushButton::clicked, this, usingPort(this, &TForm1::Button3Click));
    connect(ui_->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ui_->Button1, &QPushButton::clicked, this, usingPort(this, &TForm1::Button1Click));
}

void TForm1::Button3Click()
{
    const spectrum::CaptureControlGuard capturing(
        {{ui_->Button1, false}, {ui_->Button2, true}, {ui_->Button3, false}, {ui_->ComboBox2, false}});
    captureUntilStopped();
}

void TForm1::Button2Click()
{
    capture().CaptureRunning = 0;
}

void TForm1::Button1Click()
{
    const spectrum::CaptureControlGuard capturing(
        {{ui_->Button1, false}, {ui_->Button2, true}, {ui_->Button3, false}, {ui_->ComboBox2, false}});
    Receive();
}

void TForm1::FormClose()
{
    port_.close();
    capture().CaptureRunning = 0;
    ui_->Edit2->setText(QStringLiteral("Прием данных остановлен"));
    ui_->ComboBox2->setTextQuietly(QString());
}

void TForm1::firstMarker(std::uint8_t jumperByte, std::uint8_t buttonByte)
{
    for (int bit = 0; bit < 8; ++bit)
        jumperIndicators_[bit]->setChecked(jumperByte & (1u << bit));
    ui_->CheckBox18->setChecked(buttonByte & 0x01);
    for (int i = 0; i < 3; ++i)
        highJumperIndicators_[i]->setChecked(buttonByte & (0x02u << i));
}

} // namespace monitor
