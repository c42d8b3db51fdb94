// The monitor window's controls, as designed: places at 96 dpi, captions,
// entries, initial states and focus order.
#include "monitor/MonitorWindow.h"

#include "seriallink/PortListBox.h"
#include "spectrum/DesignStyle.h"
#include "spectrum/FormControls.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace monitor {

using namespace spectrum::form;

namespace {

// COM1 to COM18, then two empty entries that stand for ports 19 and 20.
QStringList portEntries()
{
    QStringList entries;
    for (int n = 1; n <= 18; ++n)
        entries << QStringLiteral("COM%1").arg(n);
    return entries << QString() << QString();
}

// The value scale is a column whose right edges lie at x 28; the frequency
// scale a row at top 392, on the grid's bottom line.
constexpr std::array<spectrum::AxisLabelPlace, 16> AxisLabels{{
    {"Label12", "100", 10, 183, 0},
    {"Label9", "90", 16, 197, 0},
    {"Label19", "80", 16, 211, 0},
    {"Label18", "70", 16, 225, 0},
    {"Label17", "60", 16, 239, 0},
    {"Label16", "50", 16, 253, 0},
    {"Label15", "40", 16, 265, 0},
    {"Label14", "30", 16, 278, 0},
    {"Label11", "20", 16, 291, 0},
    {"Label1", "10", 16, 303, 0},
    {"Label13", "0", 22, 317, 0},
    {"Label5", "5", 248, 392, 17},
    {"Label6", "10", 456, 392, 17},
    {"Label7", "15", 672, 392, 17},
    {"Label8", "20", 888, 392, 17},
    {"Label10", "kHz", 1016, 392, 0},
}};

QCheckBox *indicator(QWidget *parent, const char *name, const QString &caption, QRect place, int tab)
{
    QCheckBox *box = checkBox(parent, name, caption, place, tab);
    box->setEnabled(false);
    spectrum::keepReadableWhenDisabled(box);
    return box;
}

} // namespace

void TForm1::createControls()
{
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(47, 16, 202, 105);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    setTabIndex(Panel2, 1);
    GroupBox1 = groupBox(this, "GroupBox1", QStringLiteral("Меню"), {328, 8, 369, 129}, 0);

    createMenuGroup();
    createJumperPanel();
    createAxisLabels(AxisLabels);
    applyTabOrder(this);
    enableAutoScroll();
}

void TForm1::createMenuGroup()
{
    QWidget *group = GroupBox1;
    // "СОМ" in Cyrillic letters, unlike the Latin "COM" of the entries.
    Label20 = label(group, "Label20", QStringLiteral("Выбор СОМ порта"), {8, 16});

    ComboBox2 = new seriallink::PortListBox(group);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setGeometry(16, 40, 73, 21);
    setTabIndex(ComboBox2, 0);
    ComboBox2->setPortItems(portEntries());
    ComboBox2->setTextQuietly(QStringLiteral("COM1"));

    Button3 = button(group, "Button3", QStringLiteral("Автозапуск"), {144, 40, 75, 17}, 3);
    Button1 = button(group, "Button1", QStringLiteral("Старт"), {144, 64, 75, 17}, 2);
    Button1->hide();
    Button2 = button(group, "Button2", QStringLiteral("Стоп"), {272, 40, 75, 17}, 4);
    Button2->setEnabled(false);
    Edit2 = edit(group, "Edit2", {8, 103, 353, 21}, 1);
}

void TForm1::createJumperPanel()
{
    QWidget *panel = Panel2;
    Label21 = label(panel, "Label21", QStringLiteral("Состояние перемычек"), {40, 8});
    Label23 = label(panel, "Label23", QStringLiteral("J7"), {8, 16});
    Label22 = label(panel, "Label22", QStringLiteral("J0"), {176, 16});

    // The upper row reads J7 to J0 from left to right.
    static constexpr const char *JumperNames[8] = {"CheckBox10", "CheckBox11", "CheckBox12", "CheckBox13",
                                                   "CheckBox14", "CheckBox15", "CheckBox16", "CheckBox17"};
    for (int bit = 7; bit >= 0; --bit)
        jumperIndicators[bit] = indicator(panel, JumperNames[bit], QString(), {176 - 24 * bit, 32, 17, 17}, bit);

    Label25 = label(panel, "Label25", QStringLiteral("J10"), {128, 56});
    Label24 = label(panel, "Label24", QStringLiteral("J8"), {176, 56});
    CheckBox18 = indicator(panel, "CheckBox18", QStringLiteral(" Кнопка"), {24, 72, 73, 17}, 8);
    // The lower row carries J10 to J8 from left to right.
    static constexpr const char *UpperJumperNames[3] = {"CheckBox19", "CheckBox20", "CheckBox21"};
    for (int i = 2; i >= 0; --i)
        upperJumperIndicators[i] = indicator(panel, UpperJumperNames[i], QString(), {176 - 24 * i, 72, 17, 17}, 9 + i);
}

} // namespace monitor
