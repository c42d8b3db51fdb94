// Ports that follow the cable: the watcher of the ports folder, the port
// list gaining and losing ports while a window is open, the lost port opened
// again once its device is back, a port plugged in while none is open
// opened as at start-up, and the one walk of /proc that serves a whole
// discovery.
#include "seriallink/DeviceHolderSnapshot.h"
#include "seriallink/PortArrivals.h"
#include "seriallink/PortFolderWatcher.h"
#include "seriallink/PortListFollowing.h"
#include "seriallink/PortSelection.h"
#include "seriallink/SerialPort.h"
#include "tests/support/FakePortList.h"
#include "tests/support/FreePorts.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace seriallink;

namespace {

QStringList comNames(int count)
{
    QStringList names;
    for (int n = 1; n <= count; ++n)
        names << QStringLiteral("COM%1").arg(n);
    return names;
}

PortListChanges follow(const SerialPort &port, FakePortList &view, int candidates = 20)
{
    return followPortChanges(port, view, comNames(candidates), DeviceHolderSnapshot::take());
}

// A device under a port whose link stays when the device is pulled out. The
// port's link leads to an entry in a folder of this test's own, and that to
// the pseudo-terminal; pulling the device out hangs the line up and removes
// the entry, so the port's link dangles as one to an unplugged /dev/ttyUSB0
// does. A link straight to /dev/pts/N would not stay dangling in a parallel
// run: the kernel hands the freed number to the next terminal opened, maybe
// another test's, and the port would count as present again.
class PluggedDevice {
public:
    PluggedDevice(PortsDir &ports, const QString &name)
        : entry_(devices_.filePath(name.toLower()))
    {
        linked_ = QFile::link(line_.slavePath(), entry_) && ports.link(name, entry_);
    }

    bool linked() const { return linked_; }
    void pullOut()
    {
        line_.hangUp();
        QFile::remove(entry_);
    }

private:
    QTemporaryDir devices_;
    QString entry_;
    sim::PtyLine line_;
    bool linked_ = false;
};

} // namespace

class PortFollowingTest : public QObject {
    Q_OBJECT

private slots:
    void watcherTellsOfNewAndRemovedFiles();
    void appearingPortTakesItsPlace_data();
    void appearingPortTakesItsPlace();
    void goneOrHeldPortsStayOut();
    void vanishedPortLeavesUnlessOpen();
    void lostPortReopensWhenBack_data();
    void lostPortReopensWhenBack();
    void arrivalsAreThePortsPluggedIn();
    void arrivedPortOpensAsAtStartUp_data();
    void arrivedPortOpensAsAtStartUp();
    void snapshotNamesOtherHolders();
    void discoveryWithSnapshotStillSeesHolders();
};

void PortFollowingTest::watcherTellsOfNewAndRemovedFiles()
{
    PortsDir dir;
    PortFolderWatcher watcher;
    QCOMPARE(watcher.folder(), dir.path());
    QSignalSpy told(&watcher, &PortFolderWatcher::portsMayHaveChanged);

    sim::PtyLine line;
    QVERIFY(line.linkAs(dir.path(), QStringLiteral("COM4")));
    QVERIFY(told.wait(5000));
    // A burst is told again a second later, once the device has settled.
    QVERIFY(told.wait(5000));

    told.clear();
    line.unlink();
    QVERIFY(told.wait(5000));
}

void PortFollowingTest::appearingPortTakesItsPlace_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("appearing");
    QTest::addColumn<QStringList>("expected");

    const QString blank;
    QTest::newRow("between") << QStringList{"COM1", "COM5"} << "COM3" << QStringList{"COM1", "COM3", "COM5"};
    QTest::newRow("first") << QStringList{"COM2"} << "COM1" << QStringList{"COM1", "COM2"};
    QTest::newRow("last") << QStringList{"COM1", "COM2"} << "COM12" << QStringList{"COM1", "COM2", "COM12"};
    QTest::newRow("into an empty list") << QStringList{} << "COM7" << QStringList{"COM7"};
    // The monitor's list ends in two empty entries.
    QTest::newRow("before the empty entries")
        << QStringList{"COM1", blank, blank} << "COM18" << QStringList{"COM1", "COM18", blank, blank};
}

void PortFollowingTest::appearingPortTakesItsPlace()
{
    QFETCH(QStringList, items);
    QFETCH(QString, appearing);
    QFETCH(QStringList, expected);

    FreePorts ports;
    for (const QString &name : std::as_const(items)) {
        if (!name.isEmpty())
            ports.add(name);
    }
    FakePortList view(items);
    SerialPort port;
    QCOMPARE(follow(port, view).added, QStringList());

    ports.add(appearing);
    const PortListChanges changes = follow(port, view);
    QCOMPARE(changes.added, QStringList{appearing});
    QCOMPARE(view.items, expected);
    QCOMPARE(view.text, QStringLiteral("COM1"));
}

void PortFollowingTest::goneOrHeldPortsStayOut()
{
    FreePorts ports{"COM2", "COM3"};
    FakePortList view({});
    // COM2 is held by another open (this program's other port); COM3 is
    // beyond the names the list may hold; COM4 leads nowhere.
    SerialPort other;
    QCOMPARE(other.open(QStringLiteral("COM2")), OpenRefusal::None);
    QVERIFY(QFile::link(QStringLiteral("/nonexistent/tty"), ports.dir.path() + QStringLiteral("/com4")));
    SerialPort port;
    QCOMPARE(follow(port, view, 2).added, QStringList());
    QCOMPARE(follow(port, view, 4).added, QStringList{QStringLiteral("COM3")});
    QCOMPARE(view.items, QStringList{QStringLiteral("COM3")});
}

void PortFollowingTest::vanishedPortLeavesUnlessOpen()
{
    FreePorts ports{"COM1"};
    PluggedDevice com2(ports.dir, QStringLiteral("COM2"));
    PluggedDevice com3(ports.dir, QStringLiteral("COM3"));
    QVERIFY(com2.linked() && com3.linked());
    FakePortList view(comNames(3), QStringLiteral("COM2"));
    SerialPort port;
    QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Opened);

    // The open port's device is pulled out: its line hangs up, but until the
    // window has closed it, it stays in the list.
    com2.pullOut();
    com3.pullOut();
    PortListChanges changes = follow(port, view);
    QCOMPARE(changes.removed, QStringList{QStringLiteral("COM3")});
    QCOMPARE(view.items, QStringList({"COM1", "COM2"}));

    QVERIFY(port.checkLine());
    closeLostLine(port, view);
    changes = follow(port, view);
    QCOMPARE(changes.removed, QStringList{QStringLiteral("COM2")});
    QCOMPARE(view.items, QStringList{QStringLiteral("COM1")});
    // The port list's text stays: the user sees which port was lost.
    QCOMPARE(view.text, QStringLiteral("COM2"));
}

void PortFollowingTest::lostPortReopensWhenBack_data()
{
    QTest::addColumn<QString>("textMeanwhile");
    QTest::addColumn<bool>("reopens");

    QTest::newRow("same port") << QStringLiteral("COM2") << true;
    QTest::newRow("user chose another") << QStringLiteral("COM1") << false;
}

void PortFollowingTest::lostPortReopensWhenBack()
{
    QFETCH(QString, textMeanwhile);
    QFETCH(bool, reopens);

    FreePorts ports{"COM1", "COM2"};
    FakePortList view(comNames(2), QStringLiteral("COM2"));
    SerialPort port;
    QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Opened);
    const QString lost = port.portName();

    ports.line("COM2").hangUp();
    QVERIFY(port.checkLine());
    closeLostLine(port, view);
    QCOMPARE(view.status, QStringLiteral("COM порт не подключен"));
    // The device is gone, as an unplugged one is: a link left to the old
    // pseudo-terminal could meet another test's new one under its number.
    ports.dir.unlink(QStringLiteral("COM2"));
    // Not back yet.
    QVERIFY(!reopenLostPort(port, view, lost, DeviceHolderSnapshot::take()));
    QVERIFY(!port.isOpen());

    view.text = textMeanwhile;
    sim::PtyLine &back = ports.add(QStringLiteral("COM2"));
    QCOMPARE(reopenLostPort(port, view, lost, DeviceHolderSnapshot::take()), reopens);
    QCOMPARE(port.isOpen(), reopens);
    if (!reopens) {
        QCOMPARE(view.status, QStringLiteral("COM порт не подключен"));
        return;
    }
    QCOMPARE(view.status, QStringLiteral("Подключен порт COM2"));
    QCOMPARE(view.tones.last(), StatusTone::Neutral);
    QVERIFY(port.rtsRaised());
    // It is the new device that is open: what it sends arrives.
    back.send("\x55\xAA");
    RxBlock block{};
    QCOMPARE(port.read(block), 2);
    // Once open it is not opened again.
    QVERIFY(!reopenLostPort(port, view, lost, DeviceHolderSnapshot::take()));
}

void PortFollowingTest::arrivalsAreThePortsPluggedIn()
{
    FreePorts ports{"COM2"};
    PortArrivals arrivals;
    // What is there at the first look was not plugged in.
    arrivals.look(comNames(9));
    QCOMPARE(arrivals.waiting(), QStringList());

    PluggedDevice seventh(ports.dir, QStringLiteral("COM7"));
    PluggedDevice third(ports.dir, QStringLiteral("COM3"));
    QVERIFY(seventh.linked() && third.linked());
    arrivals.look(comNames(9));
    QCOMPARE(arrivals.waiting(), QStringList({"COM3", "COM7"}));
    // They wait until opened (forget()) or pulled out; COM2, there all along, never does.
    arrivals.look(comNames(9));
    QCOMPARE(arrivals.waiting(), QStringList({"COM3", "COM7"}));
    third.pullOut();
    arrivals.look(comNames(9));
    QCOMPARE(arrivals.waiting(), QStringList({"COM7"}));
    arrivals.forget();
    arrivals.look(comNames(9));
    QCOMPARE(arrivals.waiting(), QStringList());
}

void PortFollowingTest::arrivedPortOpensAsAtStartUp_data()
{
    QTest::addColumn<bool>("raiseRts"); // the console raises it after its start-up open, the monitor does not
    QTest::addColumn<bool>("firstHeld"); // the first arrival held by another program
    QTest::newRow("console") << true << false;
    QTest::newRow("monitor") << false << false;
    QTest::newRow("the first one held") << true << true;
}

void PortFollowingTest::arrivedPortOpensAsAtStartUp()
{
    QFETCH(bool, raiseRts);
    QFETCH(bool, firstHeld);
    FreePorts ports{"COM3", "COM5"};
    FakePortList view(comNames(9), QStringLiteral("COM1"));
    view.status = QStringLiteral("COM порт не подключен");
    int holder = -1;
    if (firstHeld)
        QVERIFY((holder = ::open(QFile::encodeName(ports.line("COM3").slavePath()).constData(), O_RDWR | O_NOCTTY))
                >= 0);
    SerialPort port;
    QCOMPARE(openArrivedPort(port, view, {"COM3", "COM5"}, raiseRts, DeviceHolderSnapshot::take()),
             firstHeld ? QStringLiteral("COM5") : QStringLiteral("COM3"));
    if (holder >= 0)
        ::close(holder);
    const QString opened = firstHeld ? QStringLiteral("COM5") : QStringLiteral("COM3");
    QVERIFY(port.isOpen());
    QCOMPARE(port.portName(), opened);
    QCOMPARE(view.text, opened);
    QCOMPARE(view.status, QStringLiteral("Подключен порт ") + opened);
    QCOMPARE(view.tones, QList<StatusTone>{StatusTone::Neutral});
    QCOMPARE(port.rtsRaised(), raiseRts);
    // With a port open, nothing more is opened.
    QCOMPARE(openArrivedPort(port, view, {"COM3", "COM5"}, raiseRts, DeviceHolderSnapshot::take()), QString());
    QCOMPARE(port.portName(), opened);
}

void PortFollowingTest::snapshotNamesOtherHolders()
{
    sim::PtyLine line;
    const int first = ::open(QFile::encodeName(line.slavePath()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(first >= 0);
    struct stat info {};
    QCOMPARE(::fstat(first, &info), 0);

    const DeviceHolderSnapshot holders = DeviceHolderSnapshot::take();
    const std::optional<PortHolder> seen = holders.holderOf(info.st_rdev, -1);
    QVERIFY(seen);
    QCOMPARE(seen->pid, ::getpid());
    QVERIFY(!seen->program.isEmpty());
    // Its own descriptor does not count for a claim that holds it.
    QVERIFY(!holders.holderOf(info.st_rdev, first));
    ::close(first);
    // Taken before the close: the snapshot still says so; a new one does not.
    QVERIFY(holders.holderOf(info.st_rdev, -1));
    QVERIFY(!DeviceHolderSnapshot::take().holderOf(info.st_rdev, -1));
}

void PortFollowingTest::discoveryWithSnapshotStillSeesHolders()
{
    // A port that another descriptor holds (a program that takes no lock)
    // is left out of a discovery that walks /proc once for all ports.
    FreePorts ports{"COM1", "COM2", "COM3"};
    const int holder =
        ::open(QFile::encodeName(ports.line("COM1").slavePath()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(holder >= 0);
    SerialPort port;
    FakePortList view(comNames(3));
    discoverPorts(port, view, {3, false});
    ::close(holder);
    QCOMPARE(view.items, QStringList({"COM2", "COM3"}));
    QCOMPARE(view.text, QStringLiteral("COM2"));
    QCOMPARE(view.status, QStringLiteral("Подключен порт COM2"));
    QCOMPARE(port.portName(), QStringLiteral("COM2"));
    // The snapshot served only the discovery: a later open walks again.
    QCOMPARE(port.open(QStringLiteral("COM1")), OpenRefusal::None);
}

QTEST_GUILESS_MAIN(PortFollowingTest)
#include "tst_portfollowing.moc"
