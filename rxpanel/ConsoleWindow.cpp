/*
 * Builds the console's form, connects its buttons and serves as the view that the console session
 * drives: status texts, settings controls, button states and group visibility. Clicks reach their
 * handlers through the connections made at construction, and the session's calls come back through
 * the overrides below. Switching a command button here, singly or as a group, goes through
 * enableCommand() to the playback hold, which can keep the button disabled. The settings travel as
 * plain texts and states, without being checked here.
 */
#include "rxpanel/ConsoleWindow.h"

#include "ui_ConsoleWindow.h"

#include "window/PortListBox.h"
#include "window/StateIndicator.h"

#include <QApplication>

namespace rxpanel {

namespace {

// Where the console's plot stands in its client area.
constexpr int GridTop = 320;
constexpr int ZeroLevel = 350;

// Sets both the number of names generated and the count passed to attachPortList(), so the two
// agree.
constexpr int PortCount = 99;

constexpr QRgb Fuchsia = qRgb(255, 0, 255);
constexpr QRgb Yellow = qRgb(255, 255, 0);

} // namespace

ConsoleWindow::ConsoleWindow()
    : SpectrumWindow(plot::PlotGeometry(GridTop, ZeroLevel), QPalette::Button)
    , ui_(std::make_unique<Ui::ConsoleWindow>())
{
    // Creates the widgets, so it has to precede everything below that reaches them through ui_.
    ui_->setupUi(this);
    placeWindow({416, 224}, {ClientWidth, ClientHeight});
    finishForm();
    enableAutoScroll();
    fillEntries();
    wireHandlers();
    buttonIndicator_ = window::StateIndicator::button(ui_->CheckBox4);
    attachPortList(ui_->ComboBox2, portNames(PortCount), ui_->Edit2, {PortCount, true});
    // enableCommand() dereferences the hold without a check, so no command button may be switched
    // through it before this line.
    playbackHold_ = std::make_unique<PlaybackHold>(QList<QPushButton *>{ui_->Button12, ui_->Button8, ui_->Button1},
                                                   ui_->GroupBox3, QList<QPushButton *>{ui_->Button3, ui_->Button5});
}

// Defined here because the header only forward-declares Ui::ConsoleWindow, and unique_ptr needs
// the complete type to delete it.
ConsoleWindow::~ConsoleWindow() = default;

void ConsoleWindow::fillEntries()
{
    ui_->ComboBox1->addItems(
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QString()});
    // The starting texts match a default ReceiverSettings: letter 1, relay code 0 and interval
    // code 0, which is "60".
    ui_->ComboBox1->setEditText(QStringLiteral("1"));
    ui_->ComboBox3->addItems(protocol::relayModeTexts() + QStringList{QString(), QString()});
    ui_->ComboBox3->setEditText(protocol::relayModeText(0));
    ui_->ComboBox4->addItems(protocol::intervalTexts() + QStringList{QString()});
    ui_->ComboBox4->setEditText(protocol::intervalText(0));
}

void ConsoleWindow::wireHandlers()
{
    connect(ui_->Button12, &QPushButton::clicked, this, usingPort(this, &ConsoleWindow::Button12Click));
    connect(ui_->Button1, &QPushButton::clicked, this, usingPort(this, &ConsoleWindow::Button1Click));
    connect(ui_->Button8, &QPushButton::clicked, this, usingPort(this, &ConsoleWindow::Button8Click));
    connect(ui_->Button9, &QPushButton::clicked, this, usingPort(this, &ConsoleWindow::Button9Click));
    connect(ui_->Button14, &QPushButton::clicked, this, usingPort(this, &ConsoleWindow::Button14Click));
    connect(ui_->Button15, &QPushButton::clicked, this, usingPort(this, &ConsoleWindow::Button15Click));
    connect(ui_->Button2, &QPushButton::clicked, this, usingPort(this, &ConsoleWindow::Button2Click));
    connect(ui_->Button5, &QPushButton::clicked, this, usingPort(this, &ConsoleWindow::Button5Click));
    connect(ui_->Button3, &QPushButton::clicked, this, usingPort(this, &ConsoleWindow::Button3Click));
    // "Стоп" is connected without usingPort(): its click has to get through while a capture is
    // running, and its handler only asks that capture to stop.
    connect(ui_->Button4, &QPushButton::clicked, this, &ConsoleWindow::Button4Click);
}

void ConsoleWindow::showStatus(const QString &text, seriallink::StatusTone tone)
{
    QPalette palette = ui_->Edit2->palette();
    switch (tone) {
    case seriallink::StatusTone::Warning:
        palette.setColor(QPalette::Base, QColor(Yellow));
        break;
    case seriallink::StatusTone::Failure:
        palette.setColor(QPalette::Base, QColor(Fuchsia));
        break;
    case seriallink::StatusTone::Neutral:
    case seriallink::StatusTone::Success:
        // Restores the system's background, so the colour of an earlier warning or failure does
        // not stay behind a neutral or success text.
        palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
        break;
    }
    ui_->Edit2->setPalette(palette);
    ui_->Edit2->setText(text);
    // Shows the text before the caller goes on with its exchange. A pending click can run its
    // handler inside this call, so buttons that must not interrupt the caller have to be disabled
    // beforehand.
    QCoreApplication::processEvents();
}

// Button4 is left out on purpose: Buttons_false() runs before a series of captures, and "Стоп"
// must stay usable to end it.
QList<QPushButton *> ConsoleWindow::commandButtons() const
{
    return {ui_->Button1,  ui_->Button2,  ui_->Button8, ui_->Button9, ui_->Button12,
            ui_->Button14, ui_->Button15, ui_->Button3, ui_->Button5};
}

void ConsoleWindow::Buttons_false()
{
    for (QPushButton *button : commandButtons())
        enableCommand(button, false);
}

// Enables the whole list whatever the state before, so a caller that wants some buttons off must
// disable them afterwards, as Button3Click() does with Button1 and Button8.
void ConsoleWindow::Buttons_true()
{
    for (QPushButton *button : commandButtons())
        enableCommand(button, true);
}

// Calling setEnabled() on the button directly would bypass the hold and could enable a receiver
// command in the middle of a playback.
void ConsoleWindow::enableCommand(QPushButton *button, bool enabled)
{
    playbackHold_->setEnabled(button, enabled);
}

void ConsoleWindow::playbackChanged(bool playing)
{
    // Repeated notifications of the same state do no harm, since begin() and end() return early
    // when there is nothing to change.
    if (playing)
        playbackHold_->begin();
    else
        playbackHold_->end();
}

void ConsoleWindow::closeDown()
{
    // The stop comes first because closing can run nested inside a capture, which should end
    // rather than carry on with a closed port.
    capture().stop();
    port_.close();
}

void ConsoleWindow::forgetReceiver()
{
    showModel(QString());
    buttonIndicator_->forget();
}

void ConsoleWindow::firstMarker(std::uint8_t, std::uint8_t buttonByte)
{
    // Only bit 0 counts: 03h shows the button as on, 02h as off. The jumper byte is not used.
    buttonIndicator_->show(buttonByte & 0x01);
}

// The texts are taken as typed, so they may match no list entry; readSettingsControls() decides
// whether the letter is acceptable.
protocol::SettingsControls ConsoleWindow::settingsControls() const
{
    protocol::SettingsControls controls;
    controls.relayText = ui_->ComboBox3->currentText();
    controls.letterText = ui_->ComboBox1->currentText();
    controls.tarvelMode = ui_->CheckBox3->isChecked();
    controls.armingIndication = ui_->CheckBox1->isChecked();
    controls.silentAlarm = ui_->CheckBox2->isChecked();
    controls.intervalText = ui_->ComboBox4->currentText();
    controls.byPartitions = ui_->RadioButton5->isChecked();
    return controls;
}

void ConsoleWindow::setSettingsControls(const protocol::SettingsControls &controls)
{
    ui_->ComboBox3->setEditText(controls.relayText);
    ui_->ComboBox1->setEditText(controls.letterText);
    ui_->CheckBox3->setChecked(controls.tarvelMode);
    ui_->CheckBox1->setChecked(controls.armingIndication);
    ui_->CheckBox2->setChecked(controls.silentAlarm);
    ui_->ComboBox4->setEditText(controls.intervalText);
    // Unchecking the checked button of an exclusive radio group has no effect, so the opposite
    // button is checked instead.
    if (controls.byPartitions)
        ui_->RadioButton5->setChecked(true);
    else
        ui_->RadioButton6->setChecked(true);
}

void ConsoleWindow::setCommandButtons(bool enabled)
{
    if (enabled)
        Buttons_true();
    else
        Buttons_false();
}

void ConsoleWindow::setButtonEnabled(protocol::ConsoleButton button, bool enabled)
{
    switch (button) {
    case protocol::ConsoleButton::Connect:
        enableCommand(ui_->Button12, enabled);
        return;
    case protocol::ConsoleButton::WriteSettings:
        enableCommand(ui_->Button1, enabled);
        return;
    case protocol::ConsoleButton::Analyzer:
        enableCommand(ui_->Button8, enabled);
        return;
    case protocol::ConsoleButton::Autostart:
        enableCommand(ui_->Button3, enabled);
        return;
    case protocol::ConsoleButton::Start:
        enableCommand(ui_->Button5, enabled);
        return;
    }
}

void ConsoleWindow::showModel(const QString &text)
{
    ui_->Label8->setText(text);
    ui_->Label8->adjustSize();
}

// The label itself is the store of the model's name: whatever showModel() last displayed is
// returned, and an empty text after forgetReceiver().
QString ConsoleWindow::receiverModel() const
{
    return ui_->Label8->text();
}

void ConsoleWindow::setGroupVisible(protocol::ConsoleGroup group, bool visible)
{
    // Each case must set the box, because it is dereferenced after the switch; a new group needs
    // its own case.
    QGroupBox *box = nullptr;
    switch (group) {
    case protocol::ConsoleGroup::HardwareChecks:
        box = ui_->GroupBox1;
        break;
    case protocol::ConsoleGroup::Analyzer:
        box = ui_->GroupBox3;
        break;
    case protocol::ConsoleGroup::Km40bOptions:
        box = ui_->GroupBox2;
        break;
    }
    box->setVisible(visible);
}

void ConsoleWindow::reportInputError(const QString &text)
{
    showMessageBox(MessageKind::Error, text);
}

void ConsoleWindow::showCheckReading(std::uint32_t value)
{
    ui_->Edit8->setText(QString::number(value));
}

} // namespace rxpanel
