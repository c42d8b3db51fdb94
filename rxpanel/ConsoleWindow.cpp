#include "rxpanel/ConsoleWindow.h"

#include "seriallink/PortListBox.h"
#include "spectrum/FramePlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace rxpanel {

namespace {

// Where the console's plot stands in its client area.
constexpr int GridTop = 320;
constexpr int ZeroLevel = 350;

constexpr QRgb Fuchsia = qRgb(255, 0, 255);
constexpr QRgb Yellow = qRgb(255, 255, 0);

QColor buttonFaceColour()
{
    return QApplication::palette().color(QPalette::Button);
}

} // namespace

TForm1::TForm1()
    : SpectrumWindow(spectrum::PlotGeometry(GridTop, ZeroLevel), buttonFaceColour())
{
    setWindowTitle(QStringLiteral("Пульт приемников KM40"));
    move(416, 224);
    resize(ClientWidth, ClientHeight);
    new spectrum::FramePlacement(this);
    createControls();
    wireHandlers();
    portList_ = std::make_unique<seriallink::PortListControls>(
        ComboBox2, Edit2, [this](const QString &text, StatusTone tone) { showStatus(text, tone); });
    port_.setMessageSink([this](const QString &text) { showMessage(text); });
    portList_->setPermissionReport([this](const QStringList &devices) { reportPermissionRefused(devices); });
}

TForm1::~TForm1() = default;

void TForm1::wireHandlers()
{
    connect(ComboBox2, &seriallink::PortListBox::userChangedText, this, usingPort(this, &TForm1::ComboBox2Change));
    connect(Button12, &QPushButton::clicked, this, usingPort(this, &TForm1::Button12Click));
    connect(Button1, &QPushButton::clicked, this, usingPort(this, &TForm1::Button1Click));
    connect(Button8, &QPushButton::clicked, this, usingPort(this, &TForm1::Button8Click));
    connect(Button9, &QPushButton::clicked, this, usingPort(this, &TForm1::Button9Click));
    connect(Button14, &QPushButton::clicked, this, usingPort(this, &TForm1::Button14Click));
    connect(Button15, &QPushButton::clicked, this, usingPort(this, &TForm1::Button15Click));
    connect(Button2, &QPushButton::clicked, this, usingPort(this, &TForm1::Button2Click));
    connect(Button5, &QPushButton::clicked, this, usingPort(this, &TForm1::Button5Click));
    connect(Button3, &QPushButton::clicked, this, usingPort(this, &TForm1::Button3Click));
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
}

void TForm1::FormCreate()
{
    seriallink::discoverPorts(port_, *portList_, {99, true});
}

void TForm1::Edit2Text(const QString &text, const QString &colourWord)
{
    QPalette palette = Edit2->palette();
    if (colourWord == QLatin1String("yellow"))
        palette.setColor(QPalette::Base, QColor(Yellow));
    if (colourWord == QLatin1String("red"))
        palette.setColor(QPalette::Base, QColor(Fuchsia));
    if (colourWord == QLatin1String("gray") || colourWord == QLatin1String("green"))
        palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
    Edit2->setPalette(palette);
    Edit2->setText(text);
    QCoreApplication::processEvents();
}

void TForm1::Buttons_false()
{
    for (QPushButton *button : {Button1, Button2, Button8, Button9, Button12, Button14, Button15, Button3, Button5})
        button->setEnabled(false);
}

void TForm1::Buttons_true()
{
    for (QPushButton *button : {Button1, Button2, Button8, Button9, Button12, Button14, Button15, Button3, Button5})
        button->setEnabled(true);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TForm1::FormClose()
{
    capture().CaptureRunning = 0;
    port_.ClosePort();
}

void TForm1::ComboBox2Change()
{
    selectPort(port_, *portList_);
}

void TForm1::firstMarker(std::uint8_t, std::uint8_t buttonByte)
{
    CheckBox4->setChecked(buttonByte & 0x01);
}

SettingsControls TForm1::settingsControls() const
{
    SettingsControls controls;
    controls.relayText = ComboBox3->currentText();
    controls.letterText = ComboBox1->currentText();
    controls.tarvelMode = CheckBox3->isChecked();
    controls.armingIndication = CheckBox1->isChecked();
    controls.silentAlarm = CheckBox2->isChecked();
    controls.intervalText = ComboBox4->currentText();
    controls.byPartitions = RadioButton5->isChecked();
    return controls;
}

void TForm1::setSettingsControls(const SettingsControls &controls)
{
    ComboBox3->setEditText(controls.relayText);
    ComboBox1->setEditText(controls.letterText);
    CheckBox3->setChecked(controls.tarvelMode);
    CheckBox1->setChecked(controls.armingIndication);
    CheckBox2->setChecked(controls.silentAlarm);
    ComboBox4->setEditText(controls.intervalText);
    if (controls.byPartitions)
        RadioButton5->setChecked(true);
    else
        RadioButton6->setChecked(true);
}

void TForm1::showStatus(const QString &text, StatusTone tone)
{
    switch (tone) {
    case StatusTone::Neutral:
        Edit2Text(text, QStringLiteral("gray"));
        return;
    case StatusTone::Failure:
        Edit2Text(text, QStringLiteral("red"));
        return;
    case StatusTone::Warning:
        Edit2Text(text, QStringLiteral("yellow"));
        return;
    case StatusTone::Success:
        Edit2Text(text, QStringLiteral("green"));
        return;
    }
}

void TForm1::setCommandButtons(bool enabled)
{
    if (enabled)
        Buttons_true();
    else
        Buttons_false();
}

void TForm1::setButtonEnabled(ConsoleButton button, bool enabled)
{
    switch (button) {
    case ConsoleButton::Connect:
        Button12->setEnabled(enabled);
        return;
    case ConsoleButton::WriteSettings:
        Button1->setEnabled(enabled);
        return;
    case ConsoleButton::Analyzer:
        Button8->setEnabled(enabled);
        return;
    case ConsoleButton::Autostart:
        Button3->setEnabled(enabled);
        return;
    case ConsoleButton::Start:
        Button5->setEnabled(enabled);
        return;
    }
}

void TForm1::showModel(const QString &text)
{
    Label8->setText(text);
    Label8->adjustSize();
}

void TForm1::setGroupVisible(ConsoleGroup group, bool visible)
{
    QGroupBox *box = nullptr;
    switch (group) {
    case ConsoleGroup::HardwareChecks:
        box = GroupBox1;
        break;
    case ConsoleGroup::Analyzer:
        box = GroupBox3;
        break;
    case ConsoleGroup::Km40bOptions:
        box = GroupBox2;
        break;
    }
    box->setVisible(visible);
}

void TForm1::reportInputError(const QString &text)
{
    showError(text);
}

} // namespace rxpanel
