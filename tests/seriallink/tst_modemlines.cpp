// Discovering a port never raises its modem lines: the looks of a discovery
// (the port list following the cable, the listing of the ports) open no port
// where a look without opening tells enough, and any port they do open has
// its DTR and RTS cleared at once, as every open of a port does.
#include "seriallink/DeviceHolderSnapshot.h"
#include "seriallink/PortInventory.h"
#include "seriallink/PortListFollowing.h"
#include "seriallink/PortLockFile.h"
#include "seriallink/SerialPort.h"
#include "tests/seriallink/ModemLineRequests.h"
#include "tests/support/FakePortList.h"
#include "tests/support/FakeSysfs.h"
#include "tests/support/FreePorts.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace seriallink;

namespace {

// Counts the opens of one device node from now on, as the kernel tells them.
class DeviceOpens {
public:
    explicit DeviceOpens(const QString &path)
        : watch_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(watch_, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~DeviceOpens() { ::close(watch_); }
    DeviceOpens(const DeviceOpens &) = delete;
    DeviceOpens &operator=(const DeviceOpens &) = delete;

    bool watching() const { return watch_ >= 0; }
    int count()
    {
        alignas(inotify_event) char events[4096];
        ssize_t got = 0;
        while ((got = ::read(watch_, events, sizeof events)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                if (event->mask & IN_OPEN)
                    ++opens_;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return opens_;
    }

private:
    int watch_;
    int opens_ = 0;
};

enum class Look {
    HotPlug, // a port that appeared while the window is open
    HotPlugListed, // the same, for a port already in the list
    Listing, // km40ctl ports
    Pick, // the user's pick: every open of a port
};

enum class PortKind { Free, Usb, HeldOpen, Locked };

// Whether the look found COM1 free.
bool lookAt(Look look)
{
    switch (look) {
    case Look::HotPlug:
    case Look::HotPlugListed: {
        const SerialPort none;
        FakePortList view(look == Look::HotPlugListed ? QStringList{QStringLiteral("COM1")} : QStringList{});
        followPortChanges(none, view, {QStringLiteral("COM1")}, DeviceHolderSnapshot::take());
        return view.items.contains(QStringLiteral("COM1"));
    }
    case Look::Listing: {
        const QList<PortEntry> listed = PortInventory::listPorts().ports;
        return listed.size() == 1 && listed.first().state == PortEntry::State::Free;
    }
    case Look::Pick: {
        SerialPort port;
        return port.open(QStringLiteral("COM1")) == OpenRefusal::None;
    }
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Look)
Q_DECLARE_METATYPE(PortKind)

class ModemLinesTest : public QObject {
    Q_OBJECT

private slots:
    void discoveryNeverLeavesTheLinesRaised_data();
    void discoveryNeverLeavesTheLinesRaised();
};

void ModemLinesTest::discoveryNeverLeavesTheLinesRaised_data()
{
    QTest::addColumn<Look>("look");
    QTest::addColumn<PortKind>("kind");
    QTest::addColumn<bool>("free");
    QTest::addColumn<int>("opens");

    // Every open, the pick's as the reference, clears both lines at once.
    QTest::newRow("pick, free port") << Look::Pick << PortKind::Free << true << 1;
    for (const Look look : {Look::HotPlug, Look::Listing}) {
        const char *name = look == Look::HotPlug ? "port appearing" : "port listing";
        // Only an open tells whether an on-board port has its hardware.
        QTest::addRow("%s, free on-board port", name) << look << PortKind::Free << true << 1;
        // A USB device's node says that it is there.
        QTest::addRow("%s, free USB port", name) << look << PortKind::Usb << true << 0;
        QTest::addRow("%s, held open elsewhere", name) << look << PortKind::HeldOpen << false << 0;
        QTest::addRow("%s, locked by a live program", name) << look << PortKind::Locked << false << 0;
    }
    QTest::newRow("port already listed") << Look::HotPlugListed << PortKind::Free << true << 0;
}

void ModemLinesTest::discoveryNeverLeavesTheLinesRaised()
{
    QFETCH(Look, look);
    QFETCH(PortKind, kind);
    QFETCH(bool, free);
    QFETCH(int, opens);

    FreePorts ports{"COM1"};
    const QString slave = ports.line("COM1").slavePath();
    FakeSysfs sysfs;
    if (kind == PortKind::Usb)
        sysfs.makeKm40Interface(QFileInfo(slave).fileName());
    int holder = -1;
    if (kind == PortKind::HeldOpen)
        holder = ::open(QFile::encodeName(slave).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (kind == PortKind::Locked) {
        QFile lock(
            QFile::decodeName(PortLockFile::directory() + '/' + PortLockFile::fileName(QFile::encodeName(slave))));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(::getppid()) + "\nminicom\nlocalhost\n");
    }
    struct stat node {};
    QCOMPARE(::stat(QFile::encodeName(slave).constData(), &node), 0);

    DeviceOpens opened(slave);
    QVERIFY(opened.watching());
    const ModemLineRequests lines(node.st_rdev);
    QCOMPARE(lookAt(look), free);
    if (holder >= 0)
        ::close(holder);

    QCOMPARE(opened.count(), opens);
    // No open left the lines as it raised them.
    QCOMPARE(lines.bothCleared(), opens);
    QVERIFY2(lines.requests().size() == opens, qPrintable(lines.requests().join(u',')));
}

QTEST_GUILESS_MAIN(ModemLinesTest)
#include "tst_modemlines.moc"
