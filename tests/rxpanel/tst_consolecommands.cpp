// The console's receiver commands against a scripted receiver on a real
// pseudo-terminal: the exact bytes on the line, the status line, the
// buttons and the groups after each outcome.
#include "rxpanel/ConsoleWindow.h"
#include "tests/support/FreePorts.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/ScriptedReceiver.h"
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

#include <map>

using rxpanel::ConsoleWindow;

namespace {

// Background of the status line after a failure; the neutral one is the application's own Base
// colour.
const QColor Magenta(255, 0, 255);

// What the scripted receiver answers, by command code ("00", "06", ...):
// the data digits, or the whole reply when it starts with '!'; a missing
// code gets no reply.
using Answers = std::map<QByteArray, QByteArray>;

// A console window wired to a scripted receiver on the port COM1. The receiver's callback keeps a
// pointer to this object, so a Console must stay where it was built. It looks the answers up anew
// for each frame, which lets a test change or clear them between two clicks.
struct Console {
    explicit Console(Answers answers)
        : answers(std::move(answers))
        , receiver(ports.add(QStringLiteral("COM1")).masterFd(), [this](const QByteArray &frame) {
            // The code is the two characters after the leading 'M': "M070700" gives "07". The
            // this-> is needed, as the plain name means the constructor's parameter, which has
            // been moved from.
            const auto found = this->answers.find(frame.mid(1, 2));
            if (found == this->answers.end())
                return QByteArray();
            // What follows the '!' goes out untouched, so a test can send a wrong first letter,
            // such as "N000A" with CR LF.
            if (found->second.startsWith('!'))
                return found->second.mid(1);
            // An empty value still sends a reply, one without data, and so confirms the command.
            // That differs from a missing code, which leaves the line silent.
            return ScriptedReceiver::reply(frame, found->second);
        })
    {
        // COM1 already exists here, since the receiver's initializer added it, so the window can
        // find it.
        form.discoverPorts();
        form.show();
    }

    // Keeps the order of commandGroup(). Comparing lists compares their order too, so an expected
    // list names its buttons in that same order.
    QList<QPushButton *> enabledCommandButtons() const
    {
        QList<QPushButton *> enabled;
        for (QPushButton *button : commandGroup())
            if (button->isEnabled())
                enabled << button;
        return enabled;
    }
    // Button4 is not in the group; the tests that care about it check it separately, as it stays
    // disabled when these are enabled.
    QList<QPushButton *> commandGroup() const
    {
        return buttonsNamed(
            form,
            {"Button1", "Button2", "Button8", "Button9", "Button12", "Button14", "Button15", "Button3", "Button5"});
    }
    QColor statusColour() const { return editNamed(form, "Edit2")->palette().color(QPalette::Base); }
    QByteArray wire() { return receiver.received(); }

    // The order of the members matters. The receiver is built from a port of `ports`, and its
    // callback reads `answers`, so both come before it. Destruction runs backwards: the window
    // goes first, while the receiver and the port still exist.
    Answers answers;
    FreePorts ports;
    ScriptedReceiver receiver;
    RecordingWindow<ConsoleWindow> form;
};

} // namespace

// Each test builds its own Console, clicks buttons by their object names and then compares the
// bytes on the line, the status line and the enabled buttons, so no state passes from one test to
// the next. A click returns after the command has finished, which is why the results can be
// checked on the next line.
class ConsoleCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void connectIdentifiesAndReadsSettings();
    void connectShowsTheModel_data();
    void connectShowsTheModel();
    void connectNotConfirmed();
    void connectWithSettingsNotConfirmed();
    void silentReceiverAfterAGoodReplyIsNotConfirmed();
    void connectWithNoNumberInThePortListStops();
    void writeSendsTheControlsRecord();
    void writeNotConfirmedLeavesTheButtons();
    void writeRefusesALetterOutsideOneToFour_data();
    void writeRefusesALetterOutsideOneToFour();
    void km40bGroupStaysAfterAnotherModel();
    void analyzerModeConfirmed();
    void analyzerModeNotConfirmed();
    void hardwareChecks_data();
    void hardwareChecks();
};

void ConsoleCommandsTest::connectIdentifiesAndReadsSettings()
{
    Console console(Answers{{"00", "0A"}, {"06", "2E0F"}});
    buttonNamed(console.form, "Button12")->click();

    // The type request goes out twice before the settings are read; the settings request goes out
    // once.
    QCOMPARE(console.wire(), QByteArray("M00\r\nM00\r\nM06\r\n"));
    QCOMPARE(labelNamed(console.form, "Label8")->text(), QStringLiteral("Приемник KM40B"));
    QCOMPARE(editNamed(console.form, "Edit2")->text(), QStringLiteral("Приемник подключен, настройки считаны "));
    QCOMPARE(console.statusColour(), QApplication::palette().color(QPalette::Base));
    QCOMPARE(console.enabledCommandButtons(), console.commandGroup());
    QVERIFY(!buttonNamed(console.form, "Button4")->isEnabled());
    QVERIFY(!groupBoxNamed(console.form, "GroupBox2")->isHidden());
    QVERIFY(groupBoxNamed(console.form, "GroupBox3")->isHidden());
    // 2Eh 0Fh for a KM40B: relay code 2, letter 4, its options from the second byte.
    QCOMPARE(comboBoxNamed(console.form, "ComboBox3")->currentText(), QStringLiteral("На 3 секунды"));
    QCOMPARE(comboBoxNamed(console.form, "ComboBox1")->currentText(), QStringLiteral("4"));
    QVERIFY(!checkBoxNamed(console.form, "CheckBox1")->isChecked()); // kept: not read for a KM40B
    // All four option bits of 0Fh are set: bit 0 checks CheckBox2, bits 1-2 hold code 3, shown as
    // "20", and bit 3 selects RadioButton5 instead of RadioButton6.
    QVERIFY(checkBoxNamed(console.form, "CheckBox2")->isChecked());
    QVERIFY(radioButtonNamed(console.form, "RadioButton5")->isChecked());
    QVERIFY(!radioButtonNamed(console.form, "RadioButton6")->isChecked());
    QCOMPARE(comboBoxNamed(console.form, "ComboBox4")->currentText(), QStringLiteral("20"));
    QCOMPARE(console.form.port().portName(), QStringLiteral("COM1"));
}

// The type digits are hexadecimal: 08, 0A and 14 are the types 8, 10 and 20. 09 and 15 lie right
// beside known types and show that the match is exact; 0A in lower case is not taken for a KM40B.
void ConsoleCommandsTest::connectShowsTheModel_data()
{
    QTest::addColumn<QByteArray>("typeDigits");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("settingsRead");

    QTest::newRow("08") << QByteArray("08") << "Приемник KM40A" << true;
    QTest::newRow("0A") << QByteArray("0A") << "Приемник KM40B" << true;
    QTest::newRow("14") << QByteArray("14") << "Приемник KM40C" << true;
    QTest::newRow("00") << QByteArray("00") << "Тип не определен" << false;
    QTest::newRow("09") << QByteArray("09") << "Тип не определен" << false;
    QTest::newRow("15") << QByteArray("15") << "Тип не определен" << false;
    QTest::newRow("lower case") << QByteArray("0a") << "Тип не определен" << false;
}

void ConsoleCommandsTest::connectShowsTheModel()
{
    QFETCH(QByteArray, typeDigits);
    QFETCH(QString, model);
    QFETCH(bool, settingsRead);

    Console console(Answers{{"00", typeDigits}, {"06", "2E0F"}});
    // A text left from earlier makes sure that the status checked below was set by this connect.
    console.form.showStatus(QStringLiteral("earlier"), seriallink::StatusTone::Neutral);
    buttonNamed(console.form, "Button12")->click();

    QCOMPARE(labelNamed(console.form, "Label8")->text(), model);
    QCOMPARE(console.wire().contains("M06\r\n"), settingsRead);
    QCOMPARE(console.enabledCommandButtons(), console.commandGroup());
    // With an unknown type the connect stops before the settings request, yet the command buttons
    // are enabled. The relay entry keeps its initial text; reading 2Eh would have shown "На 3
    // секунды".
    if (!settingsRead) {
        QCOMPARE(editNamed(console.form, "Edit2")->text(), QStringLiteral("Подключен порт COM1"));
        QCOMPARE(comboBoxNamed(console.form, "ComboBox3")->currentText(), QStringLiteral("До сброса"));
    }
}

void ConsoleCommandsTest::connectNotConfirmed()
{
    // The digits 0A would name a KM40B, but the reply starts with 'N', so they must not be used:
    // the model label stays empty and only connecting again is possible.
    Console console(Answers{{"00", "!N000A\r\n"}});
    buttonNamed(console.form, "Button12")->click();

    QCOMPARE(editNamed(console.form, "Edit2")->text(), QStringLiteral("Плата не подтверждает команду подключения"));
    QCOMPARE(console.statusColour(), Magenta);
    QCOMPARE(console.enabledCommandButtons(), buttonsNamed(console.form, {"Button12"}));
    QVERIFY(comboBoxNamed(console.form, "ComboBox2")->isEnabled());
    QVERIFY(labelNamed(console.form, "Label8")->text().isEmpty());
    QVERIFY(!console.wire().contains("M06"));
}

void ConsoleCommandsTest::connectWithSettingsNotConfirmed()
{
    // Only the second step fails. The model found by the first one stays on show and the buttons
    // are enabled, while the controls keep their values.
    Console console(Answers{{"00", "08"}, {"06", "!X062E0F\r\n"}});
    buttonNamed(console.form, "Button12")->click();

    QCOMPARE(labelNamed(console.form, "Label8")->text(), QStringLiteral("Приемник KM40A"));
    QCOMPARE(editNamed(console.form, "Edit2")->text(), QStringLiteral("Плата не подтверждает команду "));
    QCOMPARE(console.statusColour(), Magenta);
    QCOMPARE(console.enabledCommandButtons(), console.commandGroup());
    QCOMPARE(comboBoxNamed(console.form, "ComboBox3")->currentText(), QStringLiteral("До сброса")); // untouched
}

void ConsoleCommandsTest::silentReceiverAfterAGoodReplyIsNotConfirmed()
{
    Console console(Answers{{"00", "08"}, {"06", "2E0F"}});
    buttonNamed(console.form, "Button12")->click();
    QCOMPARE(editNamed(console.form, "Edit2")->text(), QStringLiteral("Приемник подключен, настройки считаны "));

    // The receive buffer still starts with the last reply's 'M'.
    console.answers.clear();
    buttonNamed(console.form, "Button12")->click();
    QCOMPARE(editNamed(console.form, "Edit2")->text(), QStringLiteral("Плата не подтверждает команду подключения"));
    QCOMPARE(console.statusColour(), Magenta);
    QCOMPARE(console.enabledCommandButtons(), buttonsNamed(console.form, {"Button12"}));

    // The failed connect has left only Button12 enabled, and click() does nothing on a disabled
    // button, so Button8 has to be enabled first.
    console.form.Buttons_true();
    buttonNamed(console.form, "Button8")->click();
    QCOMPARE(editNamed(console.form, "Edit2")->text(), QStringLiteral("Плата не подтверждает команду "));
    QVERIFY(groupBoxNamed(console.form, "GroupBox3")->isHidden());
}

void ConsoleCommandsTest::connectWithNoNumberInThePortListStops()
{
    Console console(Answers{{"00", "08"}, {"06", "2E0F"}});
    controlOf<window::PortListBox>(console.form, "ComboBox2")->setTextQuietly(QStringLiteral("COMx"));
    buttonNamed(console.form, "Button12")->click();

    // The number is taken from what follows "COM". The error comes before anything is sent, and
    // the port opened earlier stays open.
    QCOMPARE(console.form.errors, QStringList{QStringLiteral("'x' is not a valid integer value")});
    QVERIFY(console.wire().isEmpty());
    QCOMPARE(console.enabledCommandButtons(), buttonsNamed(console.form, {"Button12"}));
    QCOMPARE(console.form.port().portName(), QStringLiteral("COM1")); // still open
}

void ConsoleCommandsTest::writeSendsTheControlsRecord()
{
    Console console(Answers{{"00", "08"}, {"06", "0000"}, {"07", ""}});
    buttonNamed(console.form, "Button12")->click();
    // Drops the bytes of the connect, so that the comparison below sees the write alone.
    console.receiver.clear();

    // The write goes by the text in the entries. "Триггерный" is code 3 and letter 2 adds 1
    // shifted left twice: 3 + 4 = 07h. The second byte is 00 for a KM40A.
    comboBoxNamed(console.form, "ComboBox3")->setEditText(QStringLiteral("Триггерный"));
    comboBoxNamed(console.form, "ComboBox1")->setEditText(QStringLiteral("2"));
    buttonNamed(console.form, "Button1")->click();

    QCOMPARE(console.wire(), QByteArray("M070700\r\n"));
    QCOMPARE(editNamed(console.form, "Edit2")->text(), QStringLiteral("Настройки записаны "));
    QCOMPARE(console.enabledCommandButtons(), console.commandGroup());
}

void ConsoleCommandsTest::writeNotConfirmedLeavesTheButtons()
{
    // There is no answer for code 07, so the write meets a silent receiver.
    Console console(Answers{{"00", "08"}, {"06", "0000"}});
    buttonNamed(console.form, "Button12")->click();
    buttonNamed(console.form, "Button3")->setEnabled(false); // a state the write must not touch
    buttonNamed(console.form, "Button1")->click();

    QCOMPARE(editNamed(console.form, "Edit2")->text(), QStringLiteral("Плата не подтверждает команду "));
    QCOMPARE(console.statusColour(), Magenta);
    QVERIFY(!buttonNamed(console.form, "Button3")->isEnabled());
}

void ConsoleCommandsTest::writeRefusesALetterOutsideOneToFour_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("status"); // empty: an error box instead
    QTest::newRow("5") << "5"
                       << "Частотная литера должна быть от 1 до 4";
    QTest::newRow("0") << "0"
                       << "Частотная литера должна быть от 1 до 4";
    QTest::newRow("65") << "65"
                        << "Частотная литера должна быть от 1 до 4";
    // An entry that is no number raises an error box, while a number out of range is reported in
    // the status line.
    QTest::newRow("empty entry") << ""
                                 << "";
    QTest::newRow("letters") << "x"
                             << "";
}

void ConsoleCommandsTest::writeRefusesALetterOutsideOneToFour()
{
    QFETCH(QString, letter);
    QFETCH(QString, status);
    Console console(Answers{{"00", "08"}, {"06", "0000"}, {"07", ""}});
    buttonNamed(console.form, "Button12")->click();
    console.receiver.clear();

    comboBoxNamed(console.form, "ComboBox1")->setEditText(letter);
    buttonNamed(console.form, "Button1")->click();
    // Nothing signals that no bytes were sent, so a stray frame gets time to arrive before the
    // line is checked.
    QTest::qWait(50);
    QVERIFY(console.wire().isEmpty());
    if (status.isEmpty()) {
        QCOMPARE(console.form.errors, QStringList{QStringLiteral("'%1' is not a valid integer value").arg(letter)});
    } else {
        QCOMPARE(editNamed(console.form, "Edit2")->text(), status);
        QCOMPARE(console.statusColour(), Magenta);
    }
}

void ConsoleCommandsTest::km40bGroupStaysAfterAnotherModel()
{
    Console console(Answers{{"00", "0A"}, {"06", "000F"}, {"07", ""}});
    buttonNamed(console.form, "Button12")->click();
    QVERIFY(!groupBoxNamed(console.form, "GroupBox2")->isHidden());

    // The receiver now reports type 08 but still answers 000F to the settings request.
    console.answers[QByteArray("00")] = "08";
    buttonNamed(console.form, "Button12")->click();
    QCOMPARE(labelNamed(console.form, "Label8")->text(), QStringLiteral("Приемник KM40A"));
    QVERIFY(!groupBoxNamed(console.form, "GroupBox2")->isHidden());

    console.receiver.clear();
    // The controls still show the options read from 0Fh, so the 00 in the second byte comes from
    // the model and not from empty controls.
    buttonNamed(console.form, "Button1")->click();
    QCOMPARE(console.wire(), QByteArray("M070000\r\n")); // no KM40B options for a KM40A
}

void ConsoleCommandsTest::analyzerModeConfirmed()
{
    Console console(Answers{{"00", "08"}, {"06", "0000"}, {"0B", ""}});
    buttonNamed(console.form, "Button12")->click();
    console.receiver.clear();
    buttonNamed(console.form, "Button8")->click();

    QCOMPARE(console.wire(), QByteArray("M0B\r\n"));
    QCOMPARE(editNamed(console.form, "Edit2")->text(), QStringLiteral("Режим анализатора включен"));
    // The analyzer view leaves the connect button and two of the capture buttons usable; the
    // remaining commands are locked until a new connect.
    QCOMPARE(console.enabledCommandButtons(), buttonsNamed(console.form, {"Button12", "Button3", "Button5"}));
    QVERIFY(!buttonNamed(console.form, "Button4")->isEnabled());
    QVERIFY(!groupBoxNamed(console.form, "GroupBox3")->isHidden());
    QVERIFY(groupBoxNamed(console.form, "GroupBox1")->isHidden());
    QVERIFY(checkBoxNamed(console.form, "CheckBox4")->isHidden());

    // A later connect leaves the analyzer view.
    buttonNamed(console.form, "Button12")->click();
    QVERIFY(groupBoxNamed(console.form, "GroupBox3")->isHidden());
    QCOMPARE(console.enabledCommandButtons(), console.commandGroup());
}

void ConsoleCommandsTest::analyzerModeNotConfirmed()
{
    // A refusal must change nothing in the view: the buttons stay enabled and the analyzer group
    // stays hidden.
    Console console(Answers{{"00", "08"}, {"06", "0000"}, {"0B", "!N0B\r\n"}});
    buttonNamed(console.form, "Button12")->click();
    buttonNamed(console.form, "Button8")->click();

    QCOMPARE(editNamed(console.form, "Edit2")->text(), QStringLiteral("Плата не подтверждает команду "));
    QCOMPARE(console.enabledCommandButtons(), console.commandGroup());
    QVERIFY(groupBoxNamed(console.form, "GroupBox3")->isHidden());
}

// Button14 and Button15 send the same frame, M0A, and differ only in how they judge the answer.
// Bit 2 does not count: 07 passes like 03 for the closed check, and 04 like 00 for the open one.
// Edit8 shows the whole value in decimal, so 03E8 appears as 1000, and a failure repeats that
// value in the status line.
void ConsoleCommandsTest::hardwareChecks_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("edit8");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("red");

    QTest::newRow("ADC 03E8") << "Button9" << QByteArray("M05\r\n") << QByteArray("03E8") << "1000"
                              << "Код АЦП считан" << false;
    QTest::newRow("ADC FFFF") << "Button9" << QByteArray("M05\r\n") << QByteArray("FFFF") << "65535"
                              << "Код АЦП считан" << false;
    QTest::newRow("closed 03") << "Button14" << QByteArray("M0A\r\n") << QByteArray("03") << "3"
                               << "Тест успешно пройден" << false;
    QTest::newRow("closed 07") << "Button14" << QByteArray("M0A\r\n") << QByteArray("07") << "7"
                               << "Тест успешно пройден" << false;
    QTest::newRow("closed 02") << "Button14" << QByteArray("M0A\r\n") << QByteArray("02") << "2"
                               << "Неисправность 2" << true;
    QTest::newRow("open 00") << "Button15" << QByteArray("M0A\r\n") << QByteArray("00") << "0"
                             << "Тест успешно пройден" << false;
    QTest::newRow("open 04") << "Button15" << QByteArray("M0A\r\n") << QByteArray("04") << "4"
                             << "Тест успешно пройден" << false;
    QTest::newRow("open 01") << "Button15" << QByteArray("M0A\r\n") << QByteArray("01") << "1"
                             << "Неисправность 1" << true;
    // This check returns no data: the confirmation alone is enough, and Edit8 stays empty.
    QTest::newRow("hardware") << "Button2" << QByteArray("M09\r\n") << QByteArray() << ""
                              << "Тест аппаратуры" << false;
}

void ConsoleCommandsTest::hardwareChecks()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, data);
    QFETCH(QString, edit8);
    QFETCH(QString, status);
    QFETCH(bool, red);

    // The script answers just the command under test, keyed by the code cut from the expected
    // frame: "M05" gives "05".
    Console console(Answers{{frame.mid(1, 2), data}});
    console.form.Buttons_true(); // the checks' group is never shown; its buttons work all the same
    console.form.findChild<QPushButton *>(button)->click();

    // No connect was clicked, so the port was already open after the window's setup, and the one
    // frame is all the traffic there is.
    QCOMPARE(console.wire(), frame);
    QCOMPARE(editNamed(console.form, "Edit8")->text(), edit8);
    QCOMPARE(editNamed(console.form, "Edit2")->text(), status);
    QCOMPARE(console.statusColour() == Magenta, red);
    // A failed check is a result and not a lost connection, so the buttons stay enabled after it
    // as well.
    QCOMPARE(console.enabledCommandButtons(), console.commandGroup());
}

// The tests create widgets, so this main sets up a full application object first.
QTEST_MAIN(ConsoleCommandsTest)
#include "tst_consolecommands.moc"
