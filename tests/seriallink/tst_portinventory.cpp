// The port list of the command line: which ports a user can name, what state
// each is in and who holds a busy one, what a USB device says of itself, and
// paths made safe to print.
#include "seriallink/PortDescription.h"
#include "seriallink/PortInventory.h"
#include "seriallink/PortLockFile.h"
#include "seriallink/PrintablePath.h"
#include "seriallink/SerialPort.h"
#include "seriallink/UsbIdentity.h"
#include "tests/support/FakeSysfs.h"
#include "tests/support/FreePorts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace seriallink;

namespace {

// QVERIFY returns from this helper alone: a failure is recorded, but the calling test runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class PortInventoryTest : public QObject {
    Q_OBJECT

private slots:
    void listsWhatAUserCanName();
    void usbIdentityFromSysfs_data();
    void usbIdentityFromSysfs();
    void printablePaths_data();
    void printablePaths();
};

void PortInventoryTest::listsWhatAUserCanName()
{
    FreePorts ports{"COM1", "COM3", "COM10", "COM12"};
    QTemporaryDir place;
    writeFile(place.filePath(QStringLiteral("plain")), "not a port\n");
    QVERIFY(ports.dir.link(QStringLiteral("COM2"), place.filePath(QStringLiteral("plain"))));
    QVERIFY(ports.dir.link(QStringLiteral("COM4"), place.filePath(QStringLiteral("gone")))); // dangling: not listed
    QVERIFY(QFile::link(ports.line("COM1").slavePath(), ports.dir.path() + QStringLiteral("/notes"))); // no COM name
    QVERIFY(
        QFile::link(ports.line("COM1").slavePath(), ports.dir.path() + QStringLiteral("/COM5"))); // no name reaches it
    // COM3 open elsewhere in this process, COM10 locked by a live program,
    // COM12 opened by the program itself.
    const int heldOpen = ::open(QFile::encodeName(ports.line("COM3").slavePath()).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(heldOpen >= 0);
    // Kept to compare with the settings after the listing: a probe that switched the line to raw
    // mode would change these flags under the program that holds the port.
    termios com3Before{};
    QCOMPARE(::tcgetattr(heldOpen, &com3Before), 0);
    // The lock is named after the slave device, not after COM10, because that name is just a link
    // in the test's directory. The three lines are PID, program and host; our parent's PID makes
    // the owner a live process other than this one.
    writeFile(QFile::decodeName(PortLockFile::directory() + '/'
                                + PortLockFile::fileName(QFile::encodeName(ports.line("COM10").slavePath()))),
              QByteArray::number(::getppid()) + "\nminicom\nlocalhost\n");
    SerialPort own;
    own.open(QStringLiteral("COM12"));
    QVERIFY(own.isOpen());

    const PortInventory::Listing listing = PortInventory::listPorts();
    QCOMPARE(listing.problem, QString());
    QStringList seen;
    for (const PortEntry &entry : listing.ports)
        seen << entry.name + QLatin1Char('=') + PortInventory::stateName(entry.state);
    // COM3 is busy through an open descriptor alone and COM10 through a lock file alone, so both
    // ways of finding a holder are tried. A mismatch ends the test here, which keeps the fixed
    // indexes 0 to 4 below in range.
    QCOMPARE(seen, QStringList({"COM1=free", "COM2=not a terminal", "COM3=busy", "COM10=busy", "COM12=busy"}));

    // The device is the link in the ports' directory, in lower case, not the slave path behind it.
    // That is also why the upper-case COM5 file above is not listed.
    QCOMPARE(listing.ports[0].device, QFile::encodeName(ports.dir.path() + QStringLiteral("/com1")));
    QCOMPARE(listing.ports[0].detail, QString());
    QCOMPARE(listing.ports[1].detail, QStringLiteral("a regular file"));
    // value_or puts an empty holder in place of a missing one, so a lost holder shows as a failed
    // comparison instead of a read through an empty optional.
    QCOMPARE(listing.ports[2].holder.value_or(PortHolder{}).pid, ::getpid());
    QCOMPARE(listing.ports[2].holder.value_or(PortHolder{}).program, QStringLiteral("tst_portinventory"));
    QCOMPARE(listing.ports[2].detail, QStringLiteral("open in tst_portinventory (PID %1)").arg(::getpid()));
    QCOMPARE(listing.ports[3].holder.value_or(PortHolder{}).pid, ::getppid());
    QCOMPARE(listing.ports[3].holder.value_or(PortHolder{}).program, QStringLiteral("minicom"));
    QCOMPARE(listing.ports[4].holder.value_or(PortHolder{}).pid, ::getpid());
    for (const PortEntry &entry : listing.ports)
        QCOMPARE(entry.usb, std::optional<UsbIdentity>()); // pseudo-terminals are no USB devices

    // Looking changed nothing: the holders keep their ports as they were.
    termios com3After{};
    QCOMPARE(::tcgetattr(heldOpen, &com3After), 0);
    QCOMPARE(com3After.c_lflag, com3Before.c_lflag);
    QCOMPARE(com3After.c_cflag, com3Before.c_cflag);
    QCOMPARE(ports.line("COM3").receive(100), QByteArray());
    QVERIFY(own.isOpen());
    ::close(heldOpen);
    // With the descriptor gone COM3 turns free at once: the first listing left behind neither a
    // lock nor an open descriptor of its own.
    QCOMPARE(PortInventory::listPorts().ports[2].state, PortEntry::State::Free);
}

void PortInventoryTest::usbIdentityFromSysfs_data()
{
    QTest::addColumn<QString>("deviceFolder"); // what class/tty/<name>/device leads to; empty: no link
    QTest::addColumn<bool>("described"); // the USB device has its attributes
    QTest::addColumn<bool>("found");
    QTest::newRow("USB virtual COM port: the interface")
        << FakeSysfs::UsbDevice + QStringLiteral("/1-2:1.0") << true << true;
    QTest::newRow("USB-serial adapter: the port below the interface")
        << FakeSysfs::UsbDevice + QStringLiteral("/1-2:1.0/ttyUSB0") << true << true;
    // Same folder as in the first row, but without describeKm40() there are no attributes to read,
    // so the place in the tree is not enough.
    QTest::newRow("no USB device above") << FakeSysfs::UsbDevice + QStringLiteral("/1-2:1.0") << false << false;
    // The USB device is described here too, yet the port does not hang below it: the lookup has to
    // go by the port's own ancestors.
    QTest::newRow("on-board port") << QStringLiteral("devices/platform/serial8250") << true << false;
    QTest::newRow("no device link") << QString() << true << false;
}

void PortInventoryTest::usbIdentityFromSysfs()
{
    QFETCH(QString, deviceFolder);
    QFETCH(bool, described);
    QFETCH(bool, found);
    FakeSysfs sysfs;
    if (described)
        sysfs.describeKm40();
    if (!deviceFolder.isEmpty())
        sysfs.linkTty(QStringLiteral("ttyACM0"), deviceFolder);
    const std::optional<UsbIdentity> identity = usbIdentityOf("/dev/ttyACM0");
    QCOMPARE(identity.has_value(), found);
    if (found)
        QCOMPARE(*identity, (UsbIdentity{"0483", "5740", "Кварц-М", "KM40 receiver", "A1B2C3"}));

    // The same through a port listing, by the device the port's link leads to.
    FreePorts ports{"COM1"};
    // The fake entry is named by the last part of the device path: a slave at /dev/pts/7 gives the
    // name 7. The listing has to resolve COM1 to that slave before it can find the link.
    const QString ptyName = QFileInfo(ports.line("COM1").slavePath()).fileName();
    if (!deviceFolder.isEmpty())
        sysfs.linkTty(ptyName, deviceFolder);
    const QList<PortEntry> listed = PortInventory::listPorts().ports;
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0].usb, identity);

    // The port list's tooltip: the device, and what a USB device says of itself.
    const QString description = portDescription(QStringLiteral("COM1"));
    // Both arguments are put in by one call, so a path that itself holds a %2 is not filled in
    // again. This first line is expected in all rows; the USB lines follow just where an identity
    // was found.
    QString expected = QStringLiteral("Устройство: %1/com1 → %2").arg(ports.dir.path(), ports.line("COM1").slavePath());
    if (found)
        expected += QStringLiteral("\nПроизводитель: 0483 (Кварц-М)\nИзделие: 5740 (KM40 receiver)"
                                   "\nСерийный номер: A1B2C3");
    QCOMPARE(description, expected);
}

void PortInventoryTest::printablePaths_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("printable");
    QTest::newRow("plain") << QByteArray("/dev/ttyACM0") << "/dev/ttyACM0";
    QTest::newRow("UTF-8 kept") << QByteArray("/tmp/порт") << "/tmp/порт";
    QTest::newRow("escape sequence") << QByteArray("/tmp/\x1b]0;owned\x07x") << "/tmp/\\x1b]0;owned\\x07x";
    QTest::newRow("line end and tab") << QByteArray("/tmp/a\nb\tc\r") << "/tmp/a\\x0ab\\x09c\\x0d";
    QTest::newRow("DEL") << QByteArray("/tmp/\x7f") << "/tmp/\\x7f";
    // The bytes c2 9b decode to U+009B, a control that terminals may take as the start of a
    // command, and are written as one code. The literal is split because a hex escape takes in all
    // hex digits that follow, here the 2.
    QTest::newRow("C1 control as UTF-8") << QByteArray("/tmp/\xc2\x9b"
                                                       "2J")
                                         << "/tmp/\\x9b2J";
    QTest::newRow("invalid byte") << QByteArray("/tmp/\xff\xfe") << "/tmp/\\xff\\xfe";
    QTest::newRow("cut sequence") << QByteArray("/tmp/\xd0") << "/tmp/\\xd0";
    // c0 af would decode to 0x2f, a slash, in more bytes than needed, which UTF-8 forbids; it is
    // shown as raw bytes and not as a path separator.
    QTest::newRow("overlong slash") << QByteArray("/tmp/\xc0\xaf") << "/tmp/\\xc0\\xaf";
    QTest::newRow("surrogate") << QByteArray("/tmp/\xed\xa0\x80") << "/tmp/\\xed\\xa0\\x80";
    // A backslash in the name is doubled. Without that, a file really named a\x41 would look like
    // the escape of a byte.
    QTest::newRow("backslash") << QByteArray("/tmp/a\\x41") << "/tmp/a\\\\x41";
    QTest::newRow("right-to-left override") << QByteArray("/tmp/\xe2\x80\xae"
                                                          "exe.txt")
                                            << "/tmp/\\u202eexe.txt";
    QTest::newRow("empty") << QByteArray() << "";
}

void PortInventoryTest::printablePaths()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, printable);
    QCOMPARE(printablePath(path), printable);
}

QTEST_GUILESS_MAIN(PortInventoryTest)
#include "tst_portinventory.moc"
