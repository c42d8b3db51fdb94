#include "seriallink/PortSelection.h"
#include "seriallink/SerialPort.h"
#include "tests/support/FakePortList.h"
#include "tests/support/FreePorts.h"
#include "usertext/IntegerText.h"

#include <QTest>

#include <functional>

using namespace seriallink;
using namespace usertext;

namespace {

// True when some other program could open the port now.
bool isFree(const char *name)
{
    SerialPort probe;
    probe.setPortNumber(1);
    probe.OpenPort(QString::fromLatin1(name));
    return probe.PortNumber() != 0;
}

QStringList comItems(int count)
{
    QStringList items;
    for (int n = 1; n <= count; ++n)
        items << QStringLiteral("COM%1").arg(n);
    return items;
}

} // namespace

class PortSelectionTest : public QObject {
    Q_OBJECT

private slots:
    void consoleFindsTheLowestFreePort();
    void consoleWithNoFreePort();
    void monitorKeepsEmptyItemsForPorts19And20();
    void monitorWithOnlyAPortBeyondTheList();
    void portThatVanishesBetweenThePassesIsPassedOver();
    void selectionOpensEachTypedPort();
    void selectionOfTheOpenPortReopensIt();
    void selectionThatFailsClosesAndSaysSo();
    void selectionThatFailsWithNoPortOpenSaysNothing();
    void numberThatIsNoNumberChangesNothing();
    void otherLettersOpenTheNamedDevice();
    void numberZeroLeavesNoDeviceOpen();
    void textsOfOtherLengthsAreIgnored_data();
    void textsOfOtherLengthsAreIgnored();
    void integerText_data();
    void integerText();
};

void PortSelectionTest::consoleFindsTheLowestFreePort()
{
    FreePorts free{"COM3", "COM7"};
    FakePortList view(comItems(99));
    SerialPort port;
    discoverPorts(port, view, {99, true});

    QCOMPARE(view.items, (QStringList{"COM3", "COM7"}));
    QCOMPARE(view.text, QStringLiteral("COM3"));
    QCOMPARE(view.status, QStringLiteral("Подключен порт COM3"));
    QVERIFY(view.tones.isEmpty()); // written directly, no colour
    QCOMPARE(port.PortNumber(), std::uint8_t(3));
    QVERIFY(port.rtsRaised());
    QVERIFY(!isFree("COM3")); // held open
    QVERIFY(isFree("COM7")); // released after pruning
}

void PortSelectionTest::consoleWithNoFreePort()
{
    FreePorts free{"COM120"};
    FakePortList view(comItems(99));
    SerialPort port;
    discoverPorts(port, view, {99, true});

    QVERIFY(view.items.isEmpty());
    QCOMPARE(view.text, QStringLiteral("COM1"));
    QCOMPARE(view.status, QStringLiteral("Нет свободных СОМ портов"));
    QCOMPARE(port.PortNumber(), std::uint8_t(0));
}

void PortSelectionTest::monitorKeepsEmptyItemsForPorts19And20()
{
    FreePorts free{"COM5", "COM19"};
    FakePortList view(comItems(18) + QStringList{QString(), QString()});
    SerialPort port;
    discoverPorts(port, view, {30, false});

    QCOMPARE(view.items, (QStringList{"COM5", QString()}));
    QCOMPARE(view.text, QStringLiteral("COM5"));
    QCOMPARE(view.status, QStringLiteral("Подключен порт COM5"));
    QCOMPARE(port.PortNumber(), std::uint8_t(5));
    QVERIFY(!port.rtsRaised());
}

void PortSelectionTest::monitorWithOnlyAPortBeyondTheList()
{
    FreePorts free{"COM25"};
    FakePortList view(comItems(18) + QStringList{QString(), QString()});
    SerialPort port;
    discoverPorts(port, view, {30, false});

    QVERIFY(view.items.isEmpty());
    QCOMPARE(view.text, QStringLiteral("COM25"));
    QCOMPARE(view.status, QStringLiteral("Подключен порт COM25"));
    QCOMPARE(port.PortNumber(), std::uint8_t(25));
}

void PortSelectionTest::portThatVanishesBetweenThePassesIsPassedOver()
{
    FreePorts free{"COM3", "COM5"};
    FakePortList view(comItems(99));
    // Pass 1 removes item COM2 right after it has tried COM3: pull COM3 then.
    view.onDelete = [&](int index) {
        if (index == 1)
            free.dir.unlink(QStringLiteral("COM3"));
    };
    SerialPort port;
    discoverPorts(port, view, {99, true});

    QCOMPARE(view.items, (QStringList{"COM3", "COM5"}));
    QCOMPARE(view.text, QStringLiteral("COM5"));
    QCOMPARE(view.status, QStringLiteral("Подключен порт COM5"));
    QCOMPARE(port.PortNumber(), std::uint8_t(5));
}

void PortSelectionTest::selectionOpensEachTypedPort()
{
    FreePorts free{"COM1", "COM12"};
    FakePortList view(comItems(99));
    SerialPort port;

    view.text = QStringLiteral("COM1");
    QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Opened);
    QCOMPARE(view.status, QStringLiteral("Подключен порт COM1"));
    QCOMPARE(port.PortNumber(), std::uint8_t(1));
    QVERIFY(port.rtsRaised());

    view.text = QStringLiteral("COM12");
    QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Opened);
    QCOMPARE(view.status, QStringLiteral("Подключен порт COM12"));
    QCOMPARE(port.PortNumber(), std::uint8_t(12));
    QVERIFY(port.rtsRaised());
    QVERIFY(isFree("COM1"));
    QCOMPARE(view.tones, (QList<StatusTone>{StatusTone::Neutral, StatusTone::Neutral}));
}

void PortSelectionTest::selectionOfTheOpenPortReopensIt()
{
    FreePorts free{"COM3"};
    FakePortList view(comItems(99), QStringLiteral("COM3"));
    SerialPort port;
    selectPort(port, view);
    const int firstHandle = port.PortHandle();
    QVERIFY(firstHandle >= 0);

    view.status.clear();
    QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Opened);
    QCOMPARE(view.status, QStringLiteral("Подключен порт COM3"));
    QCOMPARE(port.PortNumber(), std::uint8_t(3));
    QVERIFY(port.rtsRaised());
}

void PortSelectionTest::selectionThatFailsClosesAndSaysSo()
{
    FreePorts free{"COM3"};
    FakePortList view(comItems(99), QStringLiteral("COM3"));
    SerialPort port;
    selectPort(port, view);

    view.text = QStringLiteral("COM4");
    QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Failed);
    QCOMPARE(view.status, QStringLiteral("COM порт не подключен"));
    QCOMPARE(view.tones.last(), StatusTone::Failure);
    QCOMPARE(port.PortNumber(), std::uint8_t(0));
    QVERIFY(isFree("COM3"));
}

void PortSelectionTest::selectionThatFailsWithNoPortOpenSaysNothing()
{
    FreePorts free{"COM3"};
    FakePortList view(comItems(99), QStringLiteral("COM4"));
    SerialPort port;
    QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Failed);
    QCOMPARE(view.status, QStringLiteral("earlier text"));
    QVERIFY(view.tones.isEmpty());
}

void PortSelectionTest::numberThatIsNoNumberChangesNothing()
{
    FreePorts free{"COM3"};
    FakePortList view(comItems(99), QStringLiteral("COM3"));
    SerialPort port;
    selectPort(port, view);

    view.text = QStringLiteral("COMx");
    const SelectionResult result = selectPort(port, view);
    QCOMPARE(result.outcome, SelectionOutcome::NotAnInteger);
    QCOMPARE(invalidIntegerMessage(result.numberText), QStringLiteral("'x' is not a valid integer value"));
    QCOMPARE(port.PortNumber(), std::uint8_t(3)); // still open: the status line stays true
    QCOMPARE(view.status, QStringLiteral("Подключен порт COM3"));
    QVERIFY(!isFree("COM3"));
}

void PortSelectionTest::otherLettersOpenTheNamedDevice()
{
    FreePorts free{"ABC5"};
    FakePortList view(comItems(99), QStringLiteral("ABC5"));
    SerialPort port;
    QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Opened);
    QCOMPARE(view.status, QStringLiteral("Подключен порт COM5"));
    QCOMPARE(port.PortNumber(), std::uint8_t(5));
}

void PortSelectionTest::numberZeroLeavesNoDeviceOpen()
{
    FreePorts free{"COM0", "COM3"};
    FakePortList view(comItems(99), QStringLiteral("COM3"));
    SerialPort port;
    selectPort(port, view);

    view.text = QStringLiteral("COM0");
    QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Failed);
    QCOMPARE(port.PortNumber(), std::uint8_t(0));
    QCOMPARE(port.PortHandle(), -1);
    QCOMPARE(view.status, QStringLiteral("COM порт не подключен"));
    QVERIFY(isFree("COM0"));
}

void PortSelectionTest::textsOfOtherLengthsAreIgnored_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("3 characters") << "COM";
    QTest::newRow("6 characters") << "COM120";
    QTest::newRow("empty") << "";
}

void PortSelectionTest::textsOfOtherLengthsAreIgnored()
{
    QFETCH(QString, text);
    FreePorts free{"COM3", "COM120"};
    FakePortList view(comItems(99), QStringLiteral("COM3"));
    SerialPort port;
    selectPort(port, view);

    view.text = text;
    view.status.clear();
    QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Ignored);
    QCOMPARE(port.PortNumber(), std::uint8_t(3));
    QVERIFY(view.status.isEmpty());
}

void PortSelectionTest::integerText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("valid");

    QTest::newRow("digit") << "5" << 5 << true;
    QTest::newRow("two digits") << "12" << 12 << true;
    QTest::newRow("leading zero") << "07" << 7 << true;
    QTest::newRow("leading blank") << " 4" << 4 << true;
    QTest::newRow("minus") << "-1" << -1 << true;
    QTest::newRow("hex $") << "$A" << 10 << true;
    QTest::newRow("letter") << "x" << 0 << false;
    QTest::newRow("empty") << "" << 0 << false;
    QTest::newRow("trailing blank") << "4 " << 0 << false;
    QTest::newRow("sign only") << "-" << 0 << false;
    QTest::newRow("mixed") << "1a" << 0 << false;
    QTest::newRow("too large") << "99999999999" << 0 << false;
}

void PortSelectionTest::integerText()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(bool, valid);
    const std::optional<int> parsed = parseIntegerText(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, value);
}

QTEST_GUILESS_MAIN(PortSelectionTest)
#include "tst_portselection.moc"
