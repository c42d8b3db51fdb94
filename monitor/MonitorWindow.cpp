/*
 * Connects the designed form to the capture machinery of SpectrumWindow. The two start buttons run
 * a capture under a control guard, and the stop button ends it through capture(). The status bytes
 * handed to firstMarker() set the panel's indicators, which forgetReceiver() resets.
 */
#include "monitor/MonitorWindow.h"

#include "ui_MonitorWindow.h"

#include "window/CaptureControlGuard.h"
#include "window/DesignStyle.h"
#include "window/PortListBox.h"
#include "window/StateIndicator.h"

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

MonitorWindow::MonitorWindow()
    : SpectrumWindow(plot::PlotGeometry(GridTop, ZeroLevel), QPalette::Midlight)
    , ui_(std::make_unique<Ui::MonitorWindow>())
{
    // setupUi() creates the controls, so each later step that reaches through ui_ depends on it.
    // The indicator pointers stay null until attachIndicators() has run, which is why it precedes
    // the wiring of the buttons.
    ui_->setupUi(this);
    placeWindow({46, 131}, StandardClientSize, OuterSize);
    finishForm();
    attachIndicators();
    enableAutoScroll();
    wireHandlers();
    // The monitor's status messages are plain text: its status line keeps its colour.
    attachPortList(ui_->ComboBox2, portNames(NamedPorts) << QString() << QString(), ui_->Edit2, {PortCount, false});
}

// Defined here because the header only forward-declares Ui::MonitorWindow, and unique_ptr needs
// the complete type to delete it.
MonitorWindow::~MonitorWindow() = default;

void MonitorWindow::attachIndicators()
{
    // The position in the array is the bit number: CheckBox10 stands for J0, CheckBox17 for J7.
    const std::array<QCheckBox *, 8> jumpers = {ui_->CheckBox10, ui_->CheckBox11, ui_->CheckBox12, ui_->CheckBox13,
                                                ui_->CheckBox14, ui_->CheckBox15, ui_->CheckBox16, ui_->CheckBox17};
    for (int bit = 0; bit < 8; ++bit)
        jumperIndicators_[bit] = window::StateIndicator::jumper(jumpers[bit], bit);
    const std::array<QCheckBox *, 3> highJumpers = {ui_->CheckBox19, ui_->CheckBox20, ui_->CheckBox21};
    for (int i = 0; i < 3; ++i)
        highJumperIndicators_[i] = window::StateIndicator::jumper(highJumpers[i], 8 + i);
    buttonIndicator_ = window::StateIndicator::button(ui_->CheckBox18);
    for (QCheckBox *indicator : ui_->Panel2->findChildren<QCheckBox *>())
        window::keepReadableWhenDisabled(indicator);
}

void MonitorWindow::wireHandlers()
{
    // Both start buttons go through usingPort(); the stop button is connected directly.
    connect(ui_->Button3, &QPushButton::clicked, this, usingPort(this, &MonitorWindow::Button3Click));
    connect(ui_->Button2, &QPushButton::clicked, this, &MonitorWindow::Button2Click);
    connect(ui_->Button1, &QPushButton::clicked, this, usingPort(this, &MonitorWindow::Button1Click));
}

void MonitorWindow::Button3Click()
{
    // A named local, so the guard lives until captureUntilStopped() returns; an unnamed temporary
    // would be gone before the call. Of the listed controls only Button2, the stop button, is
    // given true.
    const window::CaptureControlGuard capturing(
        {{ui_->Button1, false}, {ui_->Button2, true}, {ui_->Button3, false}, {ui_->ComboBox2, false}}, ui_->Button3);
    captureUntilStopped();
}

void MonitorWindow::Button2Click()
{
    capture().stop();
}

void MonitorWindow::Button1Click()
{
    // Same control states as in Button3Click(), but held around a plain Receive().
    const window::CaptureControlGuard capturing(
        {{ui_->Button1, false}, {ui_->Button2, true}, {ui_->Button3, false}, {ui_->ComboBox2, false}}, ui_->Button3);
    Receive();
}

void MonitorWindow::closeDown()
{
    port_.close();
    capture().stop();
    ui_->Edit2->setText(QStringLiteral("Прием данных остановлен"));
    ui_->ComboBox2->setTextQuietly(QString());
}

void MonitorWindow::forgetReceiver()
{
    for (window::StateIndicator *indicator : jumperIndicators_)
        indicator->forget();
    for (window::StateIndicator *indicator : highJumperIndicators_)
        indicator->forget();
    buttonIndicator_->forget();
}

void MonitorWindow::firstMarker(std::uint8_t jumperByte, std::uint8_t buttonByte)
{
    // A jumperByte of 0x05 has bits 0 and 2 set, so J0 and J2 show as set and the other six as not
    // set.
    for (int bit = 0; bit < 8; ++bit)
        jumperIndicators_[bit]->show(jumperByte & (1u << bit));
    buttonIndicator_->show(buttonByte & 0x01);
    // The mask starts at bit 1 because bit 0 is the button: 0x02 is J8, 0x04 J9, 0x08 J10. A
    // buttonByte of 0x09 thus shows the button and J10.
    for (int i = 0; i < 3; ++i)
        highJumperIndicators_[i]->show(buttonByte & (0x02u << i));
}

} // namespace monitor
