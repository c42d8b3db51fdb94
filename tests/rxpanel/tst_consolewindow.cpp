/*
 * Checks the console window on its own, without giving the receiver a command: first the state its
 * constructor leaves, then the status line and button switching, then the choice of port and
 * closing. The layout tests take their expected values as table rows from a matching data method
 * and compare them with a window that is never shown. The port tests set up the free ports first,
 * build the window and then call discoverPorts(), which is what narrows the port list and opens a
 * port. The test class has no fields, so nothing carries over from one test to the next through
 * it.
 */
#include "rxpanel/ConsoleWindow.h"
#include "tests/support/FreePorts.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/StartUpChecks.h"
#include "tests/support/WidgetQueries.h"
#include "window/PortListBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using rxpanel::ConsoleWindow;
using seriallink::StatusTone;

// Qt Test runs the private slots as tests. A slot ending in _data fills the rows for the slot of
// the same name without that ending, so the two must be renamed together.
class ConsoleWindowTest : public QObject {
    Q_OBJECT

private slots:
    void window();
    void initialControls_data();
    void initialControls();
    void labelsTakeTheSizeOfTheirCaptions_data();
    void labelsTakeTheSizeOfTheirCaptions();
    void listEntries();
    void analyzerButtonsFocusOrder();
    void statusLineColours_data();
    void statusLineColours();
    void commandGroupSwitchesNineButtons();
    void startUpFindsTheLowestFreePort();
    void startUpWithNoFreePort();
    void typedPortsAreOpenedOneAfterTheOther();
    void numberThatIsNoNumberShowsTheErrorAndKeepsThePort();
    void closingClosesThePortAndStopsCapturing();
};

void ConsoleWindowTest::window()
{
    ConsoleWindow form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Пульт приемников KM40"));
    QCOMPARE(form.size(), QSize(1059, 554));
    // The window has not been shown, so this is the position the constructor set, before a window
    // manager could move it.
    QCOMPARE(form.pos(), QPoint(416, 224));
    QCOMPARE(form.font().pixelSize(), 11);
    QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));
    // font() holds the family that was asked for, while QFontInfo reports the one the system
    // matched to it. The test therefore needs Liberation Sans installed and chosen as the
    // substitute; another substitute would also change the caption widths measured below.
    QCOMPARE(QFontInfo(form.font()).family(), QStringLiteral("Liberation Sans"));
}

void ConsoleWindowTest::initialControls_data()
{
    addDesignedControlColumns();
    // This column comes after the ones shared with other designs, so its value has to be streamed
    // last in each row.
    QTest::addColumn<bool>("checked");

    // Builds one row: the helper adds the shared columns and returns the row, to which the checked
    // state is appended. The defaults describe a control that is shown, enabled and unchecked, so
    // a row spells out flags only up to the last one that differs.
    auto row = [](const char *name, const char *parent, QRect place, const QString &text, bool shown = true,
                  bool enabled = true, bool checked = false) {
        addDesignedControlRow({QString::fromLatin1(name), QString::fromLatin1(parent), place, text, shown, enabled})
            << checked;
    };
    const QRect any; // a label's size is its caption's: checked elsewhere

    row("GroupBox5", "", {8, 8, 577, 209}, "Настройки");
    row("GroupBox9", "", {8, 220, 113, 53}, "USB VCP");
    row("Button12", "", {208, 237, 185, 20}, "Подключиться к приемнику");
    row("Label8", "", any, "");
    row("Edit2", "", {8, 285, 577, 21}, "");
    // The shown flag is the control's own, not whether it can be seen: this group is hidden, yet
    // the controls inside it are listed as shown. It has the same top left corner as GroupBox3, so
    // the two would overlap if both were shown.
    row("GroupBox1", "", {600, 8, 297, 297}, "Проверка аппаратуры", false);
    row("GroupBox3", "", {600, 8, 137, 297}, "Анализатор", false);
    // A place is relative to the parent: (29, 22) inside GroupBox9, which is at (8, 220), is (37,
    // 242) in the window.
    row("ComboBox2", "GroupBox9", {29, 22, 60, 21}, "COM1");
    row("Label5", "GroupBox5", any, "Частотная литера");
    row("Label1", "GroupBox5", any, "Режим работы реле");
    row("Label2", "GroupBox5", any, "Индикация взятия/снятия");
    row("Label10", "GroupBox5", any, "Режим работы с Тарвел", false);
    row("Button1", "GroupBox5", {80, 173, 185, 20}, "Записать настройки в приемник", true, false);
    row("ComboBox1", "GroupBox5", {168, 28, 33, 21}, "1");
    row("ComboBox3", "GroupBox5", {168, 68, 113, 21}, "До сброса");
    row("CheckBox1", "GroupBox5", {168, 108, 33, 17}, "");
    row("GroupBox2", "GroupBox5", {296, 8, 273, 129}, "KM40B", false);
    row("CheckBox3", "GroupBox5", {168, 148, 33, 17}, "", false);
    row("Button8", "GroupBox5", {336, 173, 153, 20}, "Режим анализатора", true, false);
    row("Label7", "GroupBox2", any, "Индикация состояний");
    row("Label4", "GroupBox2", any, "Интервал контроля канала связи");
    row("Label6", "GroupBox2", any, "минут");
    row("Label3", "GroupBox2", any, "Тихая тревога по потере связи");
    row("RadioButton6", "GroupBox2", {152, 16, 105, 17}, "зон (шлейфов)", true, true, true);
    row("RadioButton5", "GroupBox2", {152, 32, 89, 17}, "разделов");
    row("ComboBox4", "GroupBox2", {192, 60, 41, 21}, "60");
    row("CheckBox2", "GroupBox2", {192, 100, 33, 17}, "");
    row("GroupBox4", "GroupBox1", {16, 16, 265, 73}, "Проверка  АЦП");
    row("GroupBox8", "GroupBox1", {16, 96, 265, 89}, "Тест перемычек");
    row("Button2", "GroupBox1", {96, 210, 105, 20}, "Тест аппаратуры", true, false);
    row("Button9", "GroupBox4", {16, 30, 121, 19}, "Чтение напряжения", true, false);
    row("Edit8", "GroupBox4", {168, 28, 49, 21}, "");
    row("Label9", "GroupBox4", any, "мВ");
    row("Button14", "GroupBox8", {32, 22, 201, 20}, "Тест с замкнутыми перемычками", true, false);
    row("Button15", "GroupBox8", {32, 54, 201, 20}, "Тест с разомкнутыми перемычками", true, false);
    row("Button3", "GroupBox3", {30, 40, 75, 17}, "Автозапуск", true, false);
    row("Button5", "GroupBox3", {30, 104, 75, 17}, "Старт", true, false);
    row("Button4", "GroupBox3", {30, 168, 75, 17}, "Стоп", true, false);
    row("CheckBox4", "GroupBox3", {40, 244, 65, 17}, "кнопка", false, false);
    // The label numbers do not follow the scale, so each name is paired with its caption by hand:
    // 100 down to 0 first, then 5 to 20 and the unit. All of them start hidden.
    const char *axis[][2] = {{"Label12", "100"}, {"Label11", "90"}, {"Label19", "80"}, {"Label18", "70"},
                             {"Label17", "60"},  {"Label16", "50"}, {"Label15", "40"}, {"Label14", "30"},
                             {"Label13", "20"},  {"Label20", "10"}, {"Label21", "0"},  {"Label22", "5"},
                             {"Label23", "10"},  {"Label24", "15"}, {"Label25", "20"}, {"Label26", "kHz"}};
    for (const auto &label : axis)
        row(label[0], "", any, QString::fromUtf8(label[1]), false);
}

void ConsoleWindowTest::initialControls()
{
    const DesignedControl designed = fetchDesignedControl();
    QFETCH(bool, checked);

    ConsoleWindow form;
    compareWithDesign(&form, designed);
    // A failed comparison inside the helper returns only from the helper, so the test has to stop
    // itself here.
    if (QTest::currentTestFailed())
        return;
    // Labels, group boxes, lists and edit fields are not QAbstractButton, so the cast gives null
    // and their checked column is not compared.
    if (auto *button = qobject_cast<QAbstractButton *>(form.findChild<QWidget *>(designed.name)))
        QCOMPARE(button->isChecked(), checked);
}

void ConsoleWindowTest::labelsTakeTheSizeOfTheirCaptions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");

    QTest::newRow("Label5") << "Label5" << QRect(21, 30, 92, 13);
    QTest::newRow("Label1") << "Label1" << QRect(21, 70, 102, 13);
    QTest::newRow("Label2") << "Label2" << QRect(21, 110, 134, 13);
    QTest::newRow("Label10") << "Label10" << QRect(21, 150, 129, 13);
    QTest::newRow("Label7") << "Label7" << QRect(14, 22, 112, 13);
    QTest::newRow("Label4") << "Label4" << QRect(14, 62, 171, 13);
    QTest::newRow("Label6") << "Label6" << QRect(235, 62, 30, 13);
    QTest::newRow("Label3") << "Label3" << QRect(14, 102, 159, 13);
    QTest::newRow("Label9") << "Label9" << QRect(224, 32, 15, 13);
    // The scale captions end at the same x: 18 + 18, 24 + 12 and 30 + 6 are all 36. Only the left
    // edge is compared exactly.
    QTest::newRow("Label12") << "Label12" << QRect(18, 319, 18, 13);
    QTest::newRow("Label11") << "Label11" << QRect(24, 333, 12, 13);
    QTest::newRow("Label21") << "Label21" << QRect(30, 453, 6, 13);
    QTest::newRow("Label22") << "Label22" << QRect(248, 528, 17, 13);
    QTest::newRow("Label25") << "Label25" << QRect(888, 528, 17, 13);
    QTest::newRow("Label26") << "Label26" << QRect(1016, 528, 19, 13);
}

void ConsoleWindowTest::labelsTakeTheSizeOfTheirCaptions()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    ConsoleWindow form;
    auto *label = form.findChild<QLabel *>(name);
    QVERIFY(label);
    QCOMPARE(label->pos(), place.topLeft());
    // Text widths vary a little with the font in use, so a designed width of 92 passes from 86 to
    // 98. Heights get 2 pixels, so 13 passes from 11 to 15.
    const int tolerance = 6;
    QVERIFY2(qAbs(label->width() - place.width()) <= tolerance,
             qPrintable(QStringLiteral("width %1, designed %2").arg(label->width()).arg(place.width())));
    QVERIFY2(qAbs(label->height() - place.height()) <= 2, qPrintable(QStringLiteral("height %1").arg(label->height())));
}

void ConsoleWindowTest::listEntries()
{
    ConsoleWindow form;
    // The empty entries at the end belong to the lists and are compared too, two of them in
    // ComboBox3.
    QCOMPARE(entriesOf(comboBoxNamed(form, "ComboBox1")), (QStringList{"1", "2", "3", "4", ""}));
    QCOMPARE(entriesOf(comboBoxNamed(form, "ComboBox3")),
             (QStringList{"До сброса", "На 2 минуты", "На 3 секунды", "Триггерный", "", ""}));
    QCOMPARE(entriesOf(comboBoxNamed(form, "ComboBox4")), (QStringList{"60", "40", "30", "20", ""}));
    // Without discoverPorts() the list still offers the full range of names, free or not.
    const QStringList ports = entriesOf(comboBoxNamed(form, "ComboBox2"));
    QCOMPARE(ports.size(), 99);
    QCOMPARE(ports.first(), QStringLiteral("COM1"));
    QCOMPARE(ports.last(), QStringLiteral("COM99"));
}

void ConsoleWindowTest::analyzerButtonsFocusOrder()
{
    // These buttons are still disabled and their group hidden, so the check is on the tab chain
    // itself and not on where the Tab key would move the focus.
    ConsoleWindow form;
    // "Автозапуск", "Стоп", "Старт": not their order on screen.
    QCOMPARE(nextTabStop(buttonNamed(form, "Button3")), buttonNamed(form, "Button4"));
    QCOMPARE(nextTabStop(buttonNamed(form, "Button4")), buttonNamed(form, "Button5"));
    // The status line first, read-only; then the port list and the settings.
    QLineEdit *status = editNamed(form, "Edit2");
    QVERIFY(status->isReadOnly());
    QCOMPARE(nextTabStop(&form), status);
    QCOMPARE(nextTabStop(status), comboBoxNamed(form, "ComboBox2"));
    QCOMPARE(nextTabStop(comboBoxNamed(form, "ComboBox2")), buttonNamed(form, "Button1"));
}

void ConsoleWindowTest::statusLineColours_data()
{
    QTest::addColumn<QList<StatusTone>>("tones");
    QTest::addColumn<QColor>("colour");

    // The colour of an ordinary field is read from the application's palette, so the rows do not
    // depend on the desktop theme.
    const QColor window = QApplication::palette().color(QPalette::Base);
    const QColor magenta(255, 0, 255);
    const QColor yellow(255, 255, 0);
    QTest::newRow("failure") << QList{StatusTone::Failure} << magenta;
    QTest::newRow("warning") << QList{StatusTone::Warning} << yellow;
    QTest::newRow("neutral") << QList{StatusTone::Neutral} << window;
    // The sequences show that the last tone decides alone: a later neutral or success clears the
    // magenta, and a later warning replaces it with yellow.
    QTest::newRow("failure then neutral") << QList{StatusTone::Failure, StatusTone::Neutral} << window;
    QTest::newRow("failure then success") << QList{StatusTone::Failure, StatusTone::Success} << window;
    QTest::newRow("failure then warning") << QList{StatusTone::Failure, StatusTone::Warning} << yellow;
    QTest::newRow("warning then failure") << QList{StatusTone::Warning, StatusTone::Failure} << magenta;
}

void ConsoleWindowTest::statusLineColours()
{
    QFETCH(QList<StatusTone>, tones);
    QFETCH(QColor, colour);
    ConsoleWindow form;
    // Numbering the messages shows which call set the text: after two tones the line must read
    // "message 1".
    for (int i = 0; i < tones.size(); ++i)
        form.showStatus(QStringLiteral("message %1").arg(i), tones[i]);
    QCOMPARE(editNamed(form, "Edit2")->palette().color(QPalette::Base), colour);
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("message %1").arg(tones.size() - 1));
    // What the user sees: the status line's background, right of the text.
    const QImage shot = editNamed(form, "Edit2")->grab().toImage();
    // At the designed 577 by 21 and a scale of 1 this is pixel (567, 10), far beyond the end of so
    // short a message.
    QCOMPARE(QColor(shot.pixel(shot.width() - 10, shot.height() / 2)), colour);
}

void ConsoleWindowTest::commandGroupSwitchesNineButtons()
{
    ConsoleWindow form;
    const QList<QPushButton *> group = buttonsNamed(
        form, {"Button1", "Button2", "Button8", "Button9", "Button12", "Button14", "Button15", "Button3", "Button5"});
    form.Buttons_true();
    for (QPushButton *button : group)
        QVERIFY(button->isEnabled());
    // Button4 is outside the group: it starts disabled and Buttons_true() must leave it so.
    QVERIFY(!buttonNamed(form, "Button4")->isEnabled());
    // isHidden() reads the group's own flag; isVisible() would be false for everything here, as
    // the window is not shown.
    QVERIFY(groupBoxNamed(form, "GroupBox1")->isHidden()); // enabled, still out of sight
    form.Buttons_false();
    for (QPushButton *button : group)
        QVERIFY(!button->isEnabled());
    // The port list stays usable while the commands are off, so another port can still be picked.
    QVERIFY(comboBoxNamed(form, "ComboBox2")->isEnabled());
}

void ConsoleWindowTest::startUpFindsTheLowestFreePort()
{
    // Declared before the window, so it is destroyed after it. The other port tests keep the same
    // order.
    FreePorts free{"COM3", "COM7"};
    ConsoleWindow form;
    form.discoverPorts();
    // The list of 99 names has shrunk to the free ones, and the first of them is selected and
    // opened without a further call.
    QCOMPARE(entriesOf(comboBoxNamed(form, "ComboBox2")), (QStringList{"COM3", "COM7"}));
    QCOMPARE(comboBoxNamed(form, "ComboBox2")->currentText(), QStringLiteral("COM3"));
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("Подключен порт COM3"));
    QCOMPARE(form.port().portName(), QStringLiteral("COM3"));
    QVERIFY(form.port().rtsRaised());
}

void ConsoleWindowTest::startUpWithNoFreePort()
{
    FreePorts free{};
    verifyStartUpWithNoFreePort<ConsoleWindow>();
}

void ConsoleWindowTest::typedPortsAreOpenedOneAfterTheOther()
{
    FreePorts free{"COM1", "COM12"};
    ConsoleWindow form;
    form.discoverPorts();
    form.show();
    QCOMPARE(form.port().portName(), QStringLiteral("COM1"));

    QLineEdit *text = comboBoxNamed(form, "ComboBox2")->lineEdit();
    // With the text selected, the first key replaces "COM1" instead of adding to it.
    text->selectAll();
    // The keys arrive one by one, so the field reads "COM1" on the way to "COM12". Both are free,
    // and the checks below require the complete name to win.
    QTest::keyClicks(text, QStringLiteral("COM12"));
    QCOMPARE(comboBoxNamed(form, "ComboBox2")->currentText(), QStringLiteral("COM12"));
    QCOMPARE(form.port().portName(), QStringLiteral("COM12"));
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("Подключен порт COM12"));
    QVERIFY(form.port().rtsRaised());
}

void ConsoleWindowTest::numberThatIsNoNumberShowsTheErrorAndKeepsThePort()
{
    FreePorts free{"COM3"};
    // This variant keeps the error texts in a list that the test can compare.
    RecordingWindow<ConsoleWindow> form;
    const QStringList &errors = form.errors;
    form.discoverPorts();
    form.show();

    QLineEdit *text = comboBoxNamed(form, "ComboBox2")->lineEdit();
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("COMx"));
    // Exactly one error is expected from four keys: the unfinished "C", "CO" and "COM" must stay
    // silent, and the message quotes only what follows "COM".
    QCOMPARE(errors, QStringList{QStringLiteral("'x' is not a valid integer value")});
    QCOMPARE(form.port().portName(), QStringLiteral("COM3"));
    // The status line still shows the message from discovery, so the failed entry changed neither
    // the port nor the text.
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("Подключен порт COM3"));
}

void ConsoleWindowTest::closingClosesThePortAndStopsCapturing()
{
    FreePorts free{"COM3"};
    ConsoleWindow form;
    form.discoverPorts();
    form.show();
    // Started directly rather than through a button, so that closing has both an open port and a
    // running capture to end.
    form.capture().begin();
    QVERIFY(form.close());
    QVERIFY(!form.port().isOpen());
    QCOMPARE(form.port().handle(), -1);
    QVERIFY(!form.capture().running());
}

// Creates the QApplication that widgets and the palette need before any slot runs. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ConsoleWindowTest)
#include "tst_consolewindow.moc"
