// The console window's controls, as designed: places at 96 dpi, captions,
// entries, initial states and focus order.
#include "rxpanel/ConsoleWindow.h"

#include "seriallink/PortListBox.h"
#include "spectrum/FormControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <array>

namespace rxpanel {

using namespace spectrum::form;

namespace {

constexpr int PortCount = 99;

// The loop includes both ends, so the entries run from COM1 to COM99, and the COM1 that
// createControls() shows at first is one of them.
QStringList portEntries()
{
    QStringList entries;
    for (int n = 1; n <= PortCount; ++n)
        entries << QStringLiteral("COM%1").arg(n);
    return entries;
}

// The value scale is a column whose right edges lie at x 36; the frequency
// scale a row at top 528.
constexpr std::array<spectrum::AxisLabelPlace, 16> AxisLabels{{
    {"Label12", "100", 18, 319, 0},
    {"Label11", "90", 24, 333, 0},
    {"Label19", "80", 24, 347, 0},
    {"Label18", "70", 24, 361, 0},
    {"Label17", "60", 24, 375, 0},
    {"Label16", "50", 24, 389, 0},
    {"Label15", "40", 24, 401, 0},
    {"Label14", "30", 24, 414, 0},
    {"Label13", "20", 24, 427, 0},
    {"Label20", "10", 24, 439, 0},
    {"Label21", "0", 30, 453, 0},
    {"Label22", "5", 248, 528, 17},
    {"Label23", "10", 464, 528, 17},
    {"Label24", "15", 672, 528, 17},
    {"Label25", "20", 888, 528, 17},
    {"Label26", "kHz", 1016, 528, 0},
}};

} // namespace

// The outer boxes come first because the functions called further down put their controls inside
// them. The number that ends most calls is the control's place in the focus order among its
// siblings: Edit2 is 0, the port group 1, the settings group 2, the connect button 3.
void TForm1::createControls()
{
    GroupBox5 = groupBox(this, "GroupBox5", QStringLiteral("Настройки"), {8, 8, 577, 209}, 2);
    GroupBox9 = groupBox(this, "GroupBox9", QStringLiteral("USB VCP"), {8, 220, 113, 53}, 1);
    Button12 = button(this, "Button12", QStringLiteral("Подключиться к приемнику"), {208, 237, 185, 20}, 3);
    Label8 = label(this, "Label8", QString(), {456, 240});
    Edit2 = edit(this, "Edit2", {8, 285, 577, 21}, 0);
    Edit2->setReadOnly(true);
    GroupBox1 = groupBox(this, "GroupBox1", QStringLiteral("Проверка аппаратуры"), {600, 8, 297, 297}, 4);
    // This box and GroupBox3 share the corner 600, 8 and would cover each other, so both start
    // hidden. ConsoleSession::enterAnalyzerMode() shows the analyzer box and hides this one in the
    // same step.
    GroupBox1->hide();
    GroupBox3 = groupBox(this, "GroupBox3", QStringLiteral("Анализатор"), {600, 8, 137, 297}, 5);
    GroupBox3->hide();

    // The port list has its own class, so its name, place and focus index are set here by hand.
    ComboBox2 = new seriallink::PortListBox(GroupBox9);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setGeometry(29, 22, 60, 21);
    setTabIndex(ComboBox2, 0);
    ComboBox2->setPortItems(portEntries());
    ComboBox2->setTextQuietly(QStringLiteral("COM1"));

    // This call must precede createKm40bGroup(), which fills the GroupBox2 that is created here.
    createSettingsGroup();
    createKm40bGroup();
    createHardwareGroup();
    createAnalyzerGroup();
    createPlotLabels();
    // Focus order is applied last, when the controls of every group exist.
    applyTabOrder(this);
}

void TForm1::createSettingsGroup()
{
    // Places are relative to the parent box. Button1 at 80, 173 in a group at 8, 8 therefore
    // stands at 88, 181 in the window.
    QWidget *group = GroupBox5;
    Label5 = label(group, "Label5", QStringLiteral("Частотная литера"), {21, 30});
    Label1 = label(group, "Label1", QStringLiteral("Режим работы реле"), {21, 70});
    Label2 = label(group, "Label2", QStringLiteral("Индикация взятия/снятия"), {21, 110});
    Label10 = label(group, "Label10", QStringLiteral("Режим работы с Тарвел"), {21, 150});
    Label10->hide();
    Button1 = button(group, "Button1", QStringLiteral("Записать настройки в приемник"), {80, 173, 185, 20}, 0);
    // Nothing can be written before a receiver has answered; the button is enabled through
    // Buttons_true() once connect() has a confirmed identify.
    Button1->setEnabled(false);
    ComboBox1 = comboBox(group, "ComboBox1", {168, 28, 33, 21},
                         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QString()},
                         QStringLiteral("1"), 1);
    // The mode texts come first, in code order, and the text shown at the start is that of code 0,
    // the default of ReceiverSettings::relayMode. A text that matches no mode is also taken as
    // code 0.
    ComboBox3 = comboBox(group, "ComboBox3", {168, 68, 113, 21}, relayModeTexts() + QStringList{QString(), QString()},
                         relayModeText(0), 2);
    CheckBox1 = checkBox(group, "CheckBox1", QString(), {168, 108, 33, 17}, 3);
    // The KM40B box lies inside the settings group and stays hidden until connect() meets a type
    // with an options byte.
    GroupBox2 = groupBox(group, "GroupBox2", QStringLiteral("KM40B"), {296, 8, 273, 129}, 4);
    GroupBox2->hide();
    CheckBox3 = checkBox(group, "CheckBox3", QString(), {168, 148, 33, 17}, 5);
    CheckBox3->hide();
    Button8 = button(group, "Button8", QStringLiteral("Режим анализатора"), {336, 173, 153, 20}, 6);
    Button8->setEnabled(false);
}

void TForm1::createKm40bGroup()
{
    QWidget *group = GroupBox2;
    Label7 = label(group, "Label7", QStringLiteral("Индикация состояний"), {14, 22});
    Label4 = label(group, "Label4", QStringLiteral("Интервал контроля канала связи"), {14, 62});
    Label6 = label(group, "Label6", QStringLiteral("минут"), {235, 62});
    Label3 = label(group, "Label3", QStringLiteral("Тихая тревога по потере связи"), {14, 102});
    RadioButton6 = radioButton(group, "RadioButton6", QStringLiteral("зон (шлейфов)"), {152, 16, 105, 17}, 0);
    // Radio buttons with the same parent exclude each other, so checking this one gives the pair a
    // defined state from the start. It stands for byPartitions being false, which is also the
    // default in ReceiverSettings.
    RadioButton6->setChecked(true);
    RadioButton5 = radioButton(group, "RadioButton5", QStringLiteral("разделов"), {152, 32, 89, 17}, 1);
    // The starting text is that of code 0, "60", and the label to the right of the list supplies
    // the unit.
    ComboBox4 = comboBox(group, "ComboBox4", {192, 60, 41, 21}, intervalTexts() + QStringList{QString()},
                         intervalText(0), 2);
    CheckBox2 = checkBox(group, "CheckBox2", QString(), {192, 100, 33, 17}, 3);
}

// Boxes nest two deep here, so offsets add up: Button9 at 16, 30 in GroupBox4 at 16, 16 in
// GroupBox1 at 600, 8 stands at 632, 54 in the window.
void TForm1::createHardwareGroup()
{
    GroupBox4 = groupBox(GroupBox1, "GroupBox4", QStringLiteral("Проверка  АЦП"), {16, 16, 265, 73}, 0);
    GroupBox8 = groupBox(GroupBox1, "GroupBox8", QStringLiteral("Тест перемычек"), {16, 96, 265, 89}, 1);
    Button2 = button(GroupBox1, "Button2", QStringLiteral("Тест аппаратуры"), {96, 210, 105, 20}, 2);
    Button2->setEnabled(false);

    Button9 = button(GroupBox4, "Button9", QStringLiteral("Чтение напряжения"), {16, 30, 121, 19}, 0);
    Button9->setEnabled(false);
    Edit8 = edit(GroupBox4, "Edit8", {168, 28, 49, 21}, 1);
    Label9 = label(GroupBox4, "Label9", QStringLiteral("мВ"), {224, 32});

    Button14 = button(GroupBox8, "Button14", QStringLiteral("Тест с замкнутыми перемычками"), {32, 22, 201, 20}, 0);
    Button14->setEnabled(false);
    Button15 = button(GroupBox8, "Button15", QStringLiteral("Тест с разомкнутыми перемычками"), {32, 54, 201, 20}, 1);
    Button15->setEnabled(false);
}

// The focus order differs from the order on screen: from top to bottom the buttons are Button3,
// Button5, Button4, but focus goes Button3, Button4, Button5.
void TForm1::createAnalyzerGroup()
{
    QWidget *group = GroupBox3;
    Button3 = button(group, "Button3", QStringLiteral("Автозапуск"), {30, 40, 75, 17}, 0);
    Button3->setEnabled(false);
    Button5 = button(group, "Button5", QStringLiteral("Старт"), {30, 104, 75, 17}, 2);
    Button5->setEnabled(false);
    // The stop button is not among commandButtons(); Button3Click() enables it for the length of
    // its capture.
    Button4 = button(group, "Button4", QStringLiteral("Стоп"), {30, 168, 75, 17}, 1);
    Button4->setEnabled(false);
    // This box only displays a state: firstMarker() sets it from a received byte, and being
    // disabled it takes no clicks.
    CheckBox4 = checkBox(group, "CheckBox4", QStringLiteral("кнопка"), {40, 244, 65, 17}, 3);
    CheckBox4->hide();
    CheckBox4->setEnabled(false);
}

void TForm1::createPlotLabels()
{
    // The table's left edges already align the value scale to the right at 6 pixels a digit: 18
    // for "100", 24 for "90" and 30 for "0" each end at 36.
    createAxisLabels(AxisLabels);
}

} // namespace rxpanel
