#include "monitor/MonitorWindow.h"

#include "seriallink/PortListBox.h"
#include "spectrum/FramePlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

namespace monitor {

namespace {

// Where the monitor's plot stands in its client area.
constexpr int GridTop = 190;
constexpr int ZeroLevel = 240;
constexpr int PortCount = 30;

QColor light3dColour()
{
    return QApplication::palette().color(QPalette::Midlight);
}

} // namespace

TForm1::TForm1()
    : SpectrumWindow(spectrum::PlotGeometry(GridTop, ZeroLevel), light3dColour())
{
    setWindowTitle(QStringLiteral("Анализатор спектра для приёмника KM-40A/40C"));
    move(46, 131);
    resize(StandardClientSize);
    new spectrum::FramePlacement(this, OuterSize);
    createControls();
    wireHandlers();
    // The monitor's status messages are plain text: its status line keeps its colour.
    portList_ = std::make_unique<seriallink::PortListControls>(
        ComboBox2, Edit2, [this](const QString &text, seriallink::StatusTone) { Edit2->setText(text); });
    portList_->setPermissionReport([this](const QStringList &devices) { reportPermissionRefused(devices); });
    port_.setMessageSink([this](const QString &text) { showMessage(text); });
}

TForm1::~TForm1() = default;

void TForm1::wireHandlers()
{
    connect(ComboBox2, &seriallink::PortListBox::userChangedText, this, usingPort(this, &TForm1::ComboBox2Change));
    connect(Button3, &QPushButton::clicked, this, usingPort(this, &TForm1::Button3Click));
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button1, &QPushButton::clicked, this, usingPort(this, &TForm1::Button1Click));
}

void TForm1::FormCreate()
{
    // The plot is drawn with a one-pixel pen throughout.
    seriallink::discoverPorts(port_, *portList_, {PortCount, false});
}

void TForm1::ComboBox2Change()
{
    selectPort(port_, *portList_);
}

void TForm1::Button3Click()
{
    Button1->setEnabled(false);
    Button2->setEnabled(true);
    Button3->setEnabled(false);
    ComboBox2->setEnabled(false);
    captureUntilStopped();
    Button1->setEnabled(true);
    Button2->setEnabled(false);
    Button3->setEnabled(true);
    ComboBox2->setEnabled(true);
}

void TForm1::Button2Click()
{
    capture().CaptureRunning = 0;
}

void TForm1::Button1Click()
{
    Button1->setEnabled(false);
    Button2->setEnabled(true);
    Button3->setEnabled(false);
    ComboBox2->setEnabled(false);
    Receive();
    Button1->setEnabled(true);
    Button2->setEnabled(false);
    Button3->setEnabled(true);
    ComboBox2->setEnabled(true);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TForm1::FormClose()
{
    port_.ClosePort();
    capture().CaptureRunning = 0;
    Edit2->setText(QStringLiteral("Прием данных остановлен"));
    ComboBox2->setTextQuietly(QString());
}

void TForm1::firstMarker(std::uint8_t jumperByte, std::uint8_t buttonByte)
{
    for (int bit = 0; bit < 8; ++bit)
        jumperIndicators[bit]->setChecked(jumperByte & (1u << bit));
    CheckBox18->setChecked(buttonByte & 0x01);
    for (int i = 0; i < 3; ++i)
        upperJumperIndicators[i]->setChecked(buttonByte & (0x02u << i));
}

} // namespace monitor
