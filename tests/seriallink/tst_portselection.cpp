/*
 * Drives discoverPorts() and selectPort() with ports made by FreePorts and a FakePortList in place
 * of a real list. A test first creates the ports, then the list with its items and text, then a
 * closed SerialPort, and lets the function under test work on port and list together. The result
 * is read from both: items, text, status and tones in the list, name, handle and RTS line in the
 * port. isFree() opens a port a second time to tell whether it is still held. Several selection
 * tests open COM3 first and then type another text, to see what becomes of the open port.
 */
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
    // A second SerialPort in this process is refused a port that the first one holds, as another
    // program would be. A port that does not exist also counts as not free.
    SerialPort probe;
    return probe.open(QString::fromLatin1(name)) == OpenRefusal::None;
}

QStringList comItems(int count)
{
    QStringList items;
    for (int n = 1; n <= count; ++n)
        items << QStringLiteral("COM%1").arg(n);
    return items;
}

// What a discovery row checks of the RTS line of the port it opened.
constexpr int RtsUnchecked = 0;
constexpr int RtsRaised = 1;
constexpr int RtsLowered = 2;

} // namespace

class PortSelectionTest : public QObject {
    Q_OBJECT

private slots:
    void discovery_data();
    void discovery();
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
};

void PortSelectionTest::discovery_data()
{
    QTest::addColumn<QStringList>("freePorts");
    QTest::addColumn<QStringList>("listItems");
    QTest::addColumn<int>("portCount");
    QTest::addColumn<bool>("raiseRts");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("openPort"); // empty: none
    // Checked only where a row names them:
    QTest::addColumn<bool>("statusUncoloured"); // the status written directly, no colour
    QTest::addColumn<int>("rts"); // RtsRaised, RtsLowered or RtsUnchecked
    QTest::addColumn<QStringList>("heldOpen");
    QTest::addColumn<QStringList>("released");

    // 18 names and two empty items make 20, so index 18 belongs to port 19 and index 19 to port
    // 20.
    const QStringList monitorList = comItems(18) + QStringList{QString(), QString()};
    QTest::newRow("console finds the lowest free port")
        << QStringList{"COM3", "COM7"} << comItems(99) << 99 << true << QStringList{"COM3", "COM7"} << "COM3"
        << "Подключен порт COM3"
        << "COM3" << true << RtsRaised << QStringList{"COM3"} << QStringList{"COM7"};
    // COM120 exists but lies beyond the 99 ports to be tried, so the list ends up empty, the text
    // is COM1 and nothing is open.
    QTest::newRow("console with no free port")
        << QStringList{"COM120"} << comItems(99) << 99 << true << QStringList() << "COM1"
        << "Нет свободных СОМ портов"
        << "" << false << RtsUnchecked << QStringList() << QStringList();
    // Port 19 can be opened, so its empty item survives next to COM5, while the one for port 20
    // goes. Ports 21 to 30 have no item at all.
    QTest::newRow("monitor keeps empty items for ports 19 and 20")
        << QStringList{"COM5", "COM19"} << monitorList << 30 << false << QStringList{"COM5", QString()} << "COM5"
        << "Подключен порт COM5"
        << "COM5" << false << RtsLowered << QStringList() << QStringList();
    // Port 25 has no item among the 20, so the pruned list is empty; the port is opened all the
    // same and its name goes into the text.
    QTest::newRow("monitor with only a port beyond the list")
        << QStringList{"COM25"} << monitorList << 30 << false << QStringList() << "COM25"
        << "Подключен порт COM25"
        << "COM25" << false << RtsUnchecked << QStringList() << QStringList();
}

void PortSelectionTest::discovery()
{
    QFETCH(QStringList, freePorts);
    QFETCH(QStringList, listItems);
    QFETCH(int, portCount);
    QFETCH(bool, raiseRts);
    QFETCH(QStringList, items);
    QFETCH(QString, text);
    QFETCH(QString, status);
    QFETCH(QString, openPort);
    QFETCH(bool, statusUncoloured);
    QFETCH(int, rts);
    QFETCH(QStringList, heldOpen);
    QFETCH(QStringList, released);

    FreePorts free;
    for (const QString &name : freePorts)
        free.add(name);
    FakePortList view(listItems);
    SerialPort port;
    discoverPorts(port, view, {portCount, raiseRts});

    QCOMPARE(view.items, items);
    QCOMPARE(view.text, text);
    QCOMPARE(view.status, status);
    if (statusUncoloured)
        QVERIFY(view.tones.isEmpty());
    QCOMPARE(port.portName(), openPort);
    QCOMPARE(port.isOpen(), !openPort.isEmpty());
    if (rts == RtsRaised)
        QVERIFY(port.rtsRaised());
    if (rts == RtsLowered)
        QVERIFY(!port.rtsRaised());
    for (const QString &name : heldOpen)
        QVERIFY2(!isFree(qPrintable(name)), qPrintable(name));
    for (const QString &name : released) // released after pruning
        QVERIFY2(isFree(qPrintable(name)), qPrintable(name));
}

void PortSelectionTest::portThatVanishesBetweenThePassesIsPassedOver()
{
    FreePorts free{"COM3", "COM5"};
    FakePortList view(comItems(99));
    // Pass 1 removes item COM2 right after it has tried COM3: pull COM3 then.
    view.onDelete = [&](int index) {
        // Index 1 is COM2 as long as COM1 still stands before it, which holds when items are
        // removed from the end of the list downward.
        if (index == 1)
            free.dir.unlink(QStringLiteral("COM3"));
    };
    SerialPort port;
    discoverPorts(port, view, {99, true});

    // COM3 keeps its item, as it could be opened in the first round; by the second it is gone, and
    // the choice falls on COM5.
    QCOMPARE(view.items, (QStringList{"COM3", "COM5"}));
    QCOMPARE(view.text, QStringLiteral("COM5"));
    QCOMPARE(view.status, QStringLiteral("Подключен порт COM5"));
    QCOMPARE(port.portName(), QStringLiteral("COM5"));
}

void PortSelectionTest::selectionOpensEachTypedPort()
{
    FreePorts free{"COM1", "COM12"};
    FakePortList view(comItems(99));
    SerialPort port;

    view.text = QStringLiteral("COM1");
    QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Opened);
    QCOMPARE(view.status, QStringLiteral("Подключен порт COM1"));
    QCOMPARE(port.portName(), QStringLiteral("COM1"));
    QVERIFY(port.rtsRaised());

    view.text = QStringLiteral("COM12");
    QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Opened);
    QCOMPARE(view.status, QStringLiteral("Подключен порт COM12"));
    QCOMPARE(port.portName(), QStringLiteral("COM12"));
    QVERIFY(port.rtsRaised());
    // Opening COM12 must let go of COM1, or the first port would stay locked to everyone.
    QVERIFY(isFree("COM1"));
    QCOMPARE(view.tones, (QList<StatusTone>{StatusTone::Neutral, StatusTone::Neutral}));
}

void PortSelectionTest::selectionOfTheOpenPortReopensIt()
{
    FreePorts free{"COM3"};
    FakePortList view(comItems(99), QStringLiteral("COM3"));
    SerialPort port;
    selectPort(port, view);
    // A reopened port may well get the same number back, since open returns the lowest free
    // descriptor; the number alone cannot tell the two apart.
    const int firstHandle = port.handle();
    QVERIFY(firstHandle >= 0);

    view.status.clear();
    QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Opened);
    QCOMPARE(view.status, QStringLiteral("Подключен порт COM3"));
    QCOMPARE(port.portName(), QStringLiteral("COM3"));
    QVERIFY(port.rtsRaised());
}

void PortSelectionTest::selectionThatFailsClosesAndSaysSo()
{
    FreePorts free{"COM3"};
    FakePortList view(comItems(99), QStringLiteral("COM3"));
    SerialPort port;
    selectPort(port, view);

    // No COM4 exists. The open port is given up all the same, so a failed choice leaves neither
    // the old port nor a new one.
    view.text = QStringLiteral("COM4");
    QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Failed);
    QCOMPARE(view.status, QStringLiteral("COM порт не подключен"));
    QCOMPARE(view.tones.last(), StatusTone::Failure);
    QVERIFY(!port.isOpen());
    QVERIFY(isFree("COM3"));
}

void PortSelectionTest::selectionThatFailsWithNoPortOpenSaysNothing()
{
    FreePorts free{"COM3"};
    FakePortList view(comItems(99), QStringLiteral("COM4"));
    SerialPort port;
    QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Failed);
    // This is the text the fake list starts with, so the failure has written nothing.
    QCOMPARE(view.status, QStringLiteral("earlier text"));
    QVERIFY(view.tones.isEmpty());
}

void PortSelectionTest::numberThatIsNoNumberChangesNothing()
{
    FreePorts free{"COM3"};
    FakePortList view(comItems(99), QStringLiteral("COM3"));
    SerialPort port;
    selectPort(port, view);

    // The first three characters are taken as the name and x as the number. The text is rejected
    // while the open port stays as it is.
    view.text = QStringLiteral("COMx");
    const SelectionResult result = selectPort(port, view);
    QCOMPARE(result.outcome, SelectionOutcome::NotAnInteger);
    QCOMPARE(invalidIntegerMessage(result.numberText), QStringLiteral("'x' is not a valid integer value"));
    QCOMPARE(port.portName(), QStringLiteral("COM3")); // still open: the status line stays true
    QCOMPARE(view.status, QStringLiteral("Подключен порт COM3"));
    QVERIFY(!isFree("COM3"));
}

void PortSelectionTest::otherLettersOpenTheNamedDevice()
{
    FreePorts free{"ABC5"};
    FakePortList view(comItems(99), QStringLiteral("ABC5"));
    SerialPort port;
    QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Opened);
    // The status is put together from COM and the number even though other letters were typed; the
    // device opened is ABC5.
    QCOMPARE(view.status, QStringLiteral("Подключен порт COM5"));
    QCOMPARE(port.portName(), QStringLiteral("ABC5"));
}

void PortSelectionTest::numberZeroLeavesNoDeviceOpen()
{
    FreePorts free{"COM0", "COM3"};
    FakePortList view(comItems(99), QStringLiteral("COM3"));
    SerialPort port;
    selectPort(port, view);

    // A COM0 device does exist and is free, so the failure comes from the number zero and not from
    // a missing device. COM3 is closed as well.
    view.text = QStringLiteral("COM0");
    QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Failed);
    QVERIFY(!port.isOpen());
    QCOMPARE(port.handle(), -1);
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
    // COM120 exists here, so the six-character row is ignored for its length; texts of four and
    // five characters are what the other tests select with.
    FreePorts free{"COM3", "COM120"};
    FakePortList view(comItems(99), QStringLiteral("COM3"));
    SerialPort port;
    selectPort(port, view);

    view.text = text;
    view.status.clear();
    QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Ignored);
    QCOMPARE(port.portName(), QStringLiteral("COM3"));
    QVERIFY(view.status.isEmpty());
}

QTEST_GUILESS_MAIN(PortSelectionTest)
#include "tst_portselection.moc"
