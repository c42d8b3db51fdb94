// Ports that follow the cable, in both windows: a port plugged in while the
// window is open joins its list, one pulled out leaves it, and the port a
// hang-up closed is opened again, without a click, once it is back; a
// capture the hang-up ended stays ended. With no port open, a port plugged
// in is opened as at start-up, unless the user chose another one or a
// recording plays.
#include "monitor/MonitorWindow.h"
#include "rxpanel/ConsoleWindow.h"
#include "seriallink/PortFolderWatcher.h"
#include "tests/support/FrameStreamer.h"
#include "tests/support/FreePorts.h"
#include "tests/support/RecordingFiles.h"
#include "tests/support/WidgetQueries.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Generous = 10000;

std::unique_ptr<window::SpectrumWindow> makeWindow(bool console)
{
    if (console)
        return std::make_unique<rxpanel::ConsoleWindow>();
    return std::make_unique<monitor::MonitorWindow>();
}

QStringList namedEntries(QComboBox *box)
{
    QStringList names = entriesOf(box);
    names.removeAll(QString());
    return names;
}

// Long enough for the window to have looked at a change of the ports
// folder, and looked again.
constexpr int Looks = seriallink::PortFolderWatcher::SettleMs + 2 * seriallink::PortFolderWatcher::SecondLookMs;

// The port list's line edit typed over, as the user picks a port by name.
void typePort(QComboBox *list, const QString &name)
{
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), name);
}

// The cable pulled: the line hangs up and its device leaves the ports folder.
void pullOut(FreePorts &ports, const char *name)
{
    ports.line(name).hangUp();
    ports.dir.unlink(QString::fromLatin1(name));
}

} // namespace

class PortsFollowCableTest : public QObject {
    Q_OBJECT

private slots:
    void listFollowsPlugAndUnplug_data();
    void listFollowsPlugAndUnplug();
    void lostPortComesBackByItself_data();
    void lostPortComesBackByItself();
    void lostPortHeldWhenBackOpensOnceFree_data();
    void lostPortHeldWhenBackOpensOnceFree();
    void captureEndedByHangUpStaysEnded();
    void pluggedInWithNoPortOpenOpens_data();
    void pluggedInWithNoPortOpenOpens();
    void pluggedInWaitsForThePortChosen_data();
    void pluggedInWaitsForThePortChosen();
    void pluggedInWaitsWhileARecordingPlays();
};

void PortsFollowCableTest::listFollowsPlugAndUnplug_data()
{
    QTest::addColumn<bool>("console");
    QTest::newRow("console") << true;
    QTest::newRow("monitor") << false;
}

void PortsFollowCableTest::listFollowsPlugAndUnplug()
{
    QFETCH(bool, console);
    FreePorts ports{"COM2", "COM9"};
    const std::unique_ptr<window::SpectrumWindow> form = makeWindow(console);
    form->discoverPorts();
    form->show();
    QComboBox *list = comboBoxNamed(*form, "ComboBox2");
    QCOMPARE(namedEntries(list), QStringList({"COM2", "COM9"}));

    ports.add(QStringLiteral("COM5"));
    QTRY_COMPARE_WITH_TIMEOUT(namedEntries(list), QStringList({"COM2", "COM5", "COM9"}), Generous);
    QVERIFY(list->itemData(1, Qt::ToolTipRole).toString().contains(ports.line("COM5").slavePath()));

    // Pulled out: gone from the list, the open port once the window has closed it.
    pullOut(ports, "COM5");
    pullOut(ports, "COM2");
    QTRY_COMPARE_WITH_TIMEOUT(namedEntries(list), QStringList({"COM9"}), Generous);
    QCOMPARE(editNamed(*form, "Edit2")->text(), QStringLiteral("COM порт не подключен"));
    QCOMPARE(list->currentText(), QStringLiteral("COM2"));
}

void PortsFollowCableTest::lostPortComesBackByItself_data()
{
    listFollowsPlugAndUnplug_data();
}

void PortsFollowCableTest::lostPortComesBackByItself()
{
    QFETCH(bool, console);
    FreePorts ports{"COM1", "COM3"};
    const std::unique_ptr<window::SpectrumWindow> form = makeWindow(console);
    form->discoverPorts();
    form->show();
    QLineEdit *status = editNamed(*form, "Edit2");
    QCOMPARE(status->text(), QStringLiteral("Подключен порт COM1"));

    pullOut(ports, "COM1");
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("COM порт не подключен"), Generous);
    // Picking it again while it is away opens nothing and still waits for it.
    QLineEdit *edit = comboBoxNamed(*form, "ComboBox2")->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("COM1"));
    QCOMPARE(status->text(), QStringLiteral("COM порт не подключен"));

    ports.add(QStringLiteral("COM1"));
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Подключен порт COM1"), Generous);
    QCOMPARE(comboBoxNamed(*form, "ComboBox2")->currentText(), QStringLiteral("COM1"));
    // The device plugged in anew is the one open: a second open is refused.
    seriallink::SerialPort other;
    QCOMPARE(other.open(QStringLiteral("COM1")), seriallink::OpenRefusal::Busy);
}

void PortsFollowCableTest::lostPortHeldWhenBackOpensOnceFree_data()
{
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<bool>("holderLocks"); // a port of ours, else a program that only opens the device
    QTest::newRow("a moment, by a program that locks") << 2 * seriallink::PortFolderWatcher::SecondLookMs << true;
    QTest::newRow("30 s, by a program that only opens it") << 30000 << false;
}

void PortsFollowCableTest::lostPortHeldWhenBackOpensOnceFree()
{
    QFETCH(int, holdMs);
    QFETCH(bool, holderLocks);
    FreePorts ports{"COM1"};
    monitor::MonitorWindow form;
    form.discoverPorts();
    form.show();
    QLineEdit *status = editNamed(form, "Edit2");
    pullOut(ports, "COM1");
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("COM порт не подключен"), Generous);

    // Back, but another program has it first (a modem manager probing it, a
    // terminal program left open): once that lets go, with no change in the
    // folder, the port opens, however long it was held.
    sim::PtyLine back;
    seriallink::SerialPort locking;
    int plainHolder = -1;
    if (holderLocks)
        QCOMPARE(locking.openDevice(QFile::encodeName(back.slavePath())), seriallink::OpenRefusal::None);
    else
        QVERIFY((plainHolder = ::open(QFile::encodeName(back.slavePath()).constData(), O_RDWR | O_NOCTTY)) >= 0);
    auto *watcher = form.findChild<seriallink::PortFolderWatcher *>();
    QVERIFY(watcher);
    QList<qint64> looks; // ms since the device came back
    QElapsedTimer sinceBack;
    connect(watcher, &seriallink::PortFolderWatcher::portsMayHaveChanged, this, [&] { looks << sinceBack.elapsed(); });
    QVERIFY(back.linkAs(ports.dir.path(), QStringLiteral("COM1")));
    sinceBack.start();
    QTest::qWait(holdMs);
    QCOMPARE(status->text(), QStringLiteral("COM порт не подключен"));
    // Looked at all along, and at most once a second (a change of the
    // folder meanwhile, by another program, may add one).
    const auto looksAfter = [&looks](qint64 ms) {
        return std::count_if(looks.begin(), looks.end(), [ms](qint64 at) { return at >= ms; });
    };
    QVERIFY2(looksAfter(holdMs - 3 * seriallink::PortFolderWatcher::SecondLookMs) >= 2,
             qPrintable(QString::number(looks.size())));
    QVERIFY2(looks.size() <= holdMs / 1000 + 3, qPrintable(QString::number(looks.size())));

    if (holderLocks)
        locking.close();
    else
        ::close(plainHolder);
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Подключен порт COM1"), Generous);
    QVERIFY(form.port().isOpen());
}

void PortsFollowCableTest::captureEndedByHangUpStaysEnded()
{
    FreePorts ports{"COM1"};
    monitor::MonitorWindow form;
    form.discoverPorts();
    form.show();
    FrameStreamer receiver(ports.line("COM1").masterFd(), FrameStreamer::frame(0x00, 0x00, 512, 0x0A));

    QTimer::singleShot(300, &form, [&] {
        receiver.stop();
        pullOut(ports, "COM1");
    });
    // A bound for a hang-up that went unnoticed.
    QTimer::singleShot(Generous, &form, [&] { buttonNamed(form, "Button2")->click(); });
    buttonNamed(form, "Button3")->click(); // "Автозапуск": returns once the capture has ended
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("COM порт не подключен"));

    ports.add(QStringLiteral("COM1"));
    QTRY_COMPARE_WITH_TIMEOUT(editNamed(form, "Edit2")->text(), QStringLiteral("Подключен порт COM1"), Generous);
    QVERIFY(form.port().isOpen());
    QCOMPARE(form.capturesRunning(), 0);
    QVERIFY(buttonNamed(form, "Button3")->isEnabled());
    QVERIFY(!buttonNamed(form, "Button2")->isEnabled());
}

void PortsFollowCableTest::pluggedInWithNoPortOpenOpens_data()
{
    QTest::addColumn<bool>("console");
    QTest::addColumn<int>("heldMs"); // a modem manager probes the new port first
    QTest::newRow("console") << true << 0;
    QTest::newRow("monitor") << false << 0;
    QTest::newRow("monitor, probed first") << false << 2 * seriallink::PortFolderWatcher::SecondLookMs;
}

// As at start-up: the port list names it, "Подключен порт COMn", and RTS as
// after the program's own start-up. A port that was there all along and
// only became free was not plugged in: it joins the list and stays closed.
void PortsFollowCableTest::pluggedInWithNoPortOpenOpens()
{
    QFETCH(bool, console);
    QFETCH(int, heldMs);
    FreePorts ports{"COM1"};
    const int busy = ::open(QFile::encodeName(ports.line("COM1").slavePath()).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(busy >= 0);
    const std::unique_ptr<window::SpectrumWindow> form = makeWindow(console);
    form->discoverPorts();
    form->show();
    QLineEdit *status = editNamed(*form, "Edit2");
    QCOMPARE(status->text(), QStringLiteral("Нет свободных СОМ портов"));

    ::close(busy);
    sim::PtyLine plugged;
    int prober = -1;
    if (heldMs > 0)
        QVERIFY((prober = ::open(QFile::encodeName(plugged.slavePath()).constData(), O_RDWR | O_NOCTTY)) >= 0);
    QVERIFY(plugged.linkAs(ports.dir.path(), QStringLiteral("COM4")));
    if (prober >= 0) {
        QTest::qWait(heldMs);
        QCOMPARE(status->text(), QStringLiteral("Нет свободных СОМ портов"));
        ::close(prober);
    }
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Подключен порт COM4"), Generous);
    QComboBox *list = comboBoxNamed(*form, "ComboBox2");
    QCOMPARE(list->currentText(), QStringLiteral("COM4"));
    QCOMPARE(namedEntries(list), QStringList({"COM1", "COM4"}));
    const seriallink::SerialPort &port = console ? static_cast<rxpanel::ConsoleWindow &>(*form).port()
                                                 : static_cast<monitor::MonitorWindow &>(*form).port();
    QCOMPARE(port.portName(), QStringLiteral("COM4"));
    QCOMPARE(port.rtsRaised(), console);
}

void PortsFollowCableTest::pluggedInWaitsForThePortChosen_data()
{
    listFollowsPlugAndUnplug_data();
}

// The user picked a port that is not there: it is the one the window waits
// for. Another one plugged in meanwhile only joins the list.
void PortsFollowCableTest::pluggedInWaitsForThePortChosen()
{
    QFETCH(bool, console);
    FreePorts ports;
    const std::unique_ptr<window::SpectrumWindow> form = makeWindow(console);
    form->discoverPorts();
    form->show();
    QLineEdit *status = editNamed(*form, "Edit2");
    QComboBox *list = comboBoxNamed(*form, "ComboBox2");
    typePort(list, QStringLiteral("COM5"));
    QCOMPARE(status->text(), QStringLiteral("Нет свободных СОМ портов"));

    ports.add(QStringLiteral("COM3"));
    QTRY_COMPARE_WITH_TIMEOUT(namedEntries(list), QStringList({"COM3"}), Generous);
    QTest::qWait(Looks);
    QCOMPARE(status->text(), QStringLiteral("Нет свободных СОМ портов"));
    QCOMPARE(list->currentText(), QStringLiteral("COM5"));

    ports.add(QStringLiteral("COM5"));
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Подключен порт COM5"), Generous);
    QCOMPARE(list->currentText(), QStringLiteral("COM5"));
}

// A port plugged in while a recording plays waits until it closes; closing
// it goes back to the list's port, and where that is not there, to the one
// plugged in.
void PortsFollowCableTest::pluggedInWaitsWhileARecordingPlays()
{
    FreePorts ports;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.raw"));
    QVERIFY(recordingfiles::write(path, recordingfiles::wholeFrames(3)));
    monitor::MonitorWindow form;
    form.discoverPorts();
    form.show();
    QVERIFY(form.openRecording(path));
    QLineEdit *status = editNamed(form, "Edit2");
    QCOMPARE(status->text(), QStringLiteral("Открыта запись «site.raw»"));

    ports.add(QStringLiteral("COM3"));
    QComboBox *list = comboBoxNamed(form, "ComboBox2");
    QTRY_COMPARE_WITH_TIMEOUT(namedEntries(list), QStringList({"COM3"}), Generous);
    QTest::qWait(Looks);
    QCOMPARE(status->text(), QStringLiteral("Открыта запись «site.raw»"));
    QVERIFY(!form.port().isOpen());

    form.closeRecording();
    QCOMPARE(status->text(), QStringLiteral("Подключен порт COM3"));
    QCOMPARE(list->currentText(), QStringLiteral("COM3"));
    QVERIFY(form.port().isOpen());
}

QTEST_MAIN(PortsFollowCableTest)
#include "tst_portsfollowcable.moc"
