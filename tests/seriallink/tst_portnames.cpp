/*
 * Checks how a port name typed by a user turns into a device file. Without a ports directory, a
 * COM number is looked up in a fixed table of device nodes; with one, a name that can serve as a
 * single file name becomes its lower-case form in that directory. The directory is passed as an
 * argument or comes from the environment variable, which the tests set and clear themselves. In
 * the tables an empty expected value stands for an empty optional, since value_or turns the one
 * into the other.
 */
#include "seriallink/PortNames.h"

#include <QTest>

using seriallink::portFileName;
using seriallink::resolvePortName;

class PortNamesTest : public QObject {
    Q_OBJECT

private slots:
    void fixedTable_data();
    void fixedTable();
    void portsDirectory_data();
    void portsDirectory();
    void environmentChoosesTheDirectory();
    void commandLineTakesNamesAndPaths_data();
    void commandLineTakesNamesAndPaths();
};

void PortNamesTest::fixedTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("device"); // empty: resolves to nothing

    // The table has three runs: 1 to 16 give ttyACM0 to 15, 17 to 32 ttyUSB0 to 15, 33 to 64 ttyS0
    // to 31. Testing both ends of each run catches an offset that is one out: COM17 has to give 17
    // - 17 = 0.
    QTest::newRow("COM1") << "COM1"
                          << "/dev/ttyACM0";
    QTest::newRow("COM16") << "COM16"
                           << "/dev/ttyACM15";
    QTest::newRow("COM17") << "COM17"
                           << "/dev/ttyUSB0";
    QTest::newRow("COM32") << "COM32"
                           << "/dev/ttyUSB15";
    QTest::newRow("COM33") << "COM33"
                           << "/dev/ttyS0";
    QTest::newRow("COM64") << "COM64"
                           << "/dev/ttyS31";
    QTest::newRow("lower case") << "com3"
                                << "/dev/ttyACM2";
    QTest::newRow("mixed case") << "cOm20"
                                << "/dev/ttyUSB3";
    // 0 and 65 are the nearest numbers outside the table.
    QTest::newRow("COM0") << "COM0"
                          << "";
    QTest::newRow("COM65") << "COM65"
                           << "";
    QTest::newRow("COM99") << "COM99"
                           << "";
    // Each number has one accepted spelling; a lenient integer conversion would also take "01" or
    // "+5".
    QTest::newRow("leading zero") << "COM01"
                                  << "";
    QTest::newRow("other letters") << "ABC5"
                                   << "";
    QTest::newRow("sign") << "COM+5"
                          << "";
    QTest::newRow("trailing blank") << "COM5 "
                                    << "";
    // In Perl-style patterns a plain $ also matches before a final line feed, so a pattern check
    // needs a strict end anchor to turn this name down.
    QTest::newRow("trailing line feed") << "COM3\n"
                                        << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("path") << "/dev/ttyS0"
                          << "";
}

void PortNamesTest::fixedTable()
{
    QFETCH(QString, name);
    QFETCH(QString, device);
    const std::optional<QString> resolved = resolvePortName(name, QString());
    QCOMPARE(resolved.value_or(QString()), device);
}

void PortNamesTest::portsDirectory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file"); // empty: resolves to nothing

    QTest::newRow("COM3") << "COM3"
                          << "/ports/com3";
    QTest::newRow("any name, lower case") << "ABC5"
                                          << "/ports/abc5";
    QTest::newRow("beyond the table") << "COM99"
                                      << "/ports/com99";
    // A leading colon marks a Qt resource path, but behind the directory it is an ordinary
    // character.
    QTest::newRow("resource-like") << ":x"
                                   << "/ports/:x";
    // Names with a slash, and the two dot names, would lead out of the directory or to the
    // directory itself.
    QTest::newRow("slash") << "../x"
                           << "";
    QTest::newRow("absolute") << "/etc/passwd"
                              << "";
    QTest::newRow("dot") << "."
                         << "";
    QTest::newRow("dot dot") << ".."
                             << "";
    // The system ends a path at the first NUL, so this name would reach it cut short, as
    // "/ports/co".
    QTest::newRow("NUL") << QStringLiteral("CO%1M").arg(QChar(0)) << "";
    QTest::newRow("empty") << ""
                           << "";
}

void PortNamesTest::portsDirectory()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    const std::optional<QString> resolved = resolvePortName(name, QStringLiteral("/ports"));
    QCOMPARE(resolved.value_or(QString()), file);
    // The simulated receiver links its line under the same file name.
    const std::optional<QString> fileName = portFileName(name);
    // portFileName gives the bare name, so the directory goes in front before comparing; a refused
    // name must come out empty here too.
    QCOMPARE(fileName ? QStringLiteral("/ports/") + *fileName : QString(), file);
}

void PortNamesTest::environmentChoosesTheDirectory()
{
    qputenv(seriallink::PortsDirVariable, "/tmp/km40-ports");
    QCOMPARE(resolvePortName(QStringLiteral("COM2")).value_or(QString()), QStringLiteral("/tmp/km40-ports/com2"));
    qunsetenv(seriallink::PortsDirVariable);
    // The same call now gives the table's entry (2 - 1 = 1), so the variable is read anew and not
    // remembered from the call before.
    QCOMPARE(resolvePortName(QStringLiteral("COM2")).value_or(QString()), QStringLiteral("/dev/ttyACM1"));
}

void PortNamesTest::commandLineTakesNamesAndPaths_data()
{
    QTest::addColumn<QByteArray>("portsDir");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QByteArray>("device"); // empty: nothing

    const QByteArray table;
    const QByteArray dir("/tmp/km40-ports");
    QTest::newRow("COM name") << table << "COM3" << QByteArray("/dev/ttyACM2");
    QTest::newRow("COM name, ports folder") << dir << "COM3" << QByteArray("/tmp/km40-ports/com3");
    QTest::newRow("device path") << table << "/dev/ttyACM0" << QByteArray("/dev/ttyACM0");
    QTest::newRow("device path, ports folder") << dir << "/dev/ttyUSB1" << QByteArray("/dev/ttyUSB1");
    QTest::newRow("by-id link") << table << "/dev/serial/by-id/usb-KM_KM40_A1-if00"
                                << QByteArray("/dev/serial/by-id/usb-KM_KM40_A1-if00");
    QTest::newRow("relative path") << table << "./com1" << QByteArray("./com1");
    // The result is a byte string: the four Cyrillic letters become eight UTF-8 bytes.
    QTest::newRow("non-ASCII path") << table << "/tmp/порт" << QByteArray("/tmp/\xd0\xbf\xd0\xbe\xd1\x80\xd1\x82");
    // Without a slash the text counts as a port name, not a path, and the table has no such name.
    QTest::newRow("device name without folder") << table << "ttyACM0" << QByteArray();
    QTest::newRow("empty") << table << "" << QByteArray();
    QTest::newRow("empty, ports folder") << dir << "" << QByteArray();
    QTest::newRow("NUL in a path") << table << QStringLiteral("/dev/tty%1S0").arg(QChar(0)) << QByteArray();
}

void PortNamesTest::commandLineTakesNamesAndPaths()
{
    QFETCH(QByteArray, portsDir);
    QFETCH(QString, given);
    QFETCH(QByteArray, device);
    // Each row sets or clears the variable itself, so no row depends on what the one before it
    // left behind.
    if (portsDir.isEmpty())
        qunsetenv(seriallink::PortsDirVariable);
    else
        qputenv(seriallink::PortsDirVariable, portsDir);
    QCOMPARE(seriallink::resolvePortOrDevicePath(given).value_or(QByteArray()), device);
    qunsetenv(seriallink::PortsDirVariable);
}

QTEST_GUILESS_MAIN(PortNamesTest)
#include "tst_portnames.moc"
