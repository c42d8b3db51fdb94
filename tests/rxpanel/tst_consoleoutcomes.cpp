// Every console command against the simulated receiver in its three moods:
// answering, refusing (--nak), and silent after an earlier good reply, when
// the receive buffer still starts with that reply's 'M'.
#include "rxpanel/ConsoleWindow.h"
#include "tests/support/PortsDir.h"
#include "tests/support/SimulatorThread.h"
#include "tests/support/WidgetQueries.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using rxpanel::ConsoleWindow;

namespace {

enum class Mood { Answering, Refusing, SilentAfterAGoodReply };

sim::SimulatorSettings receiverThat(Mood mood)
{
    sim::SimulatorSettings settings;
    settings.receiver.typeCode = sim::TypeCodeKM40A;
    settings.receiver.nak = mood == Mood::Refusing;
    settings.receiver.silent = mood == Mood::SilentAfterAGoodReply;
    return settings;
}

} // namespace

class ConsoleOutcomesTest : public QObject {
    Q_OBJECT

private slots:
    void eachCommandInEachMood_data();
    void eachCommandInEachMood();
};

void ConsoleOutcomesTest::eachCommandInEachMood_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("mood");
    QTest::addColumn<QString>("status");

    const QString refused = QStringLiteral("Плата не подтверждает команду ");
    const QString connectRefused = QStringLiteral("Плата не подтверждает команду подключения");
    struct Command {
        const char *button;
        const char *success;
    };
    const Command commands[] = {
        {"Button12", "Приемник подключен, настройки считаны "},
        {"Button1", "Настройки записаны "},
        {"Button9", "Код АЦП считан"},
        {"Button14", "Тест успешно пройден"},
        {"Button15", "Неисправность 3"},
        {"Button2", "Тест аппаратуры"},
        {"Button8", "Режим анализатора включен"},
    };
    for (const Command &command : commands) {
        const QString failure = QLatin1String(command.button) == QLatin1String("Button12") ? connectRefused : refused;
        QTest::addRow("%s answered", command.button)
            << command.button << int(Mood::Answering) << QString::fromUtf8(command.success);
        QTest::addRow("%s refused", command.button) << command.button << int(Mood::Refusing) << failure;
        QTest::addRow("%s silent", command.button) << command.button << int(Mood::SilentAfterAGoodReply) << failure;
    }
}

void ConsoleOutcomesTest::eachCommandInEachMood()
{
    QFETCH(QString, button);
    QFETCH(int, mood);
    QFETCH(QString, status);

    // A good connect first, to a receiver that answers.
    SimulatorThread answering(receiverThat(Mood::Answering));
    PortsDir dir;
    dir.link(QStringLiteral("COM1"), answering.slavePath());
    ConsoleWindow form;
    form.discoverPorts();
    form.show();
    buttonNamed(form, "Button12")->click();
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("Приемник подключен, настройки считаны "));

    // Then the receiver under test on the same port name, opened afresh.
    SimulatorThread receiver(receiverThat(Mood(mood)));
    dir.unlink(QStringLiteral("COM1"));
    dir.link(QStringLiteral("COM1"), receiver.slavePath());
    form.ComboBox2Change(); // as a pick of the port in the list: it is opened afresh
    QCOMPARE(form.port().portName(), QStringLiteral("COM1"));
    form.Buttons_true();

    form.findChild<QPushButton *>(button)->click();
    QCOMPARE(editNamed(form, "Edit2")->text(), status);
    const bool red = editNamed(form, "Edit2")->palette().color(QPalette::Base) == QColor(255, 0, 255);
    QCOMPARE(red, Mood(mood) != Mood::Answering || status.startsWith(QStringLiteral("Неисправность")));
}

QTEST_MAIN(ConsoleOutcomesTest)
#include "tst_consoleoutcomes.moc"
