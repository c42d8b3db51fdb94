// The port names of Windows: COMn always, any other name only when Windows
// lists it as a serial port and it cannot reach a file, a drive or another
// device.
#include "seriallink/WindowsPortNames.h"

#include <QTest>

class WindowsPortNamesTest : public QObject {
    Q_OBJECT

private slots:
    void deviceOfAName_data();
    void deviceOfAName();
    void nameOfADevicePath_data();
    void nameOfADevicePath();
};

void WindowsPortNamesTest::deviceOfAName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("device"); // empty: names nothing

    // Three of these names hold a backslash, a colon or a slash, to show that being listed is not
    // enough for a name to be accepted.
    const QStringList listed{"COM3", "CNCA0", "A\\B", "x:y", "odd/one"};
    // The empty list shows that COMn does not depend on what Windows lists.
    QTest::newRow("COM1") << "COM1" << QStringList() << "\\\\.\\COM1";
    // COMn comes back in capitals, while a listed name keeps the caller's spelling: "cnca0" gives
    // \\.\cnca0 though the list has CNCA0.
    QTest::newRow("any case") << "com12" << QStringList() << "\\\\.\\COM12";
    QTest::newRow("three digits") << "COM255" << QStringList() << "\\\\.\\COM255";
    QTest::newRow("COMn unlisted still names its device") << "COM7" << listed << "\\\\.\\COM7";
    QTest::newRow("a listed name of another driver") << "CNCA0" << listed << "\\\\.\\CNCA0";
    QTest::newRow("listed names compare without case") << "cnca0" << listed << "\\\\.\\cnca0";
    QTest::newRow("an unlisted name") << "CNCB0" << listed << "";
    // The number may not start with a zero, which rules out COM01 and COM0 alike.
    QTest::newRow("a leading zero") << "COM01" << listed << "";
    QTest::newRow("COM0") << "COM0" << listed << "";
    QTest::newRow("the null device") << "NUL" << listed << "";
    QTest::newRow("a printer") << "LPT1" << listed << "";
    QTest::newRow("the console") << "CON" << listed << "";
    QTest::newRow("a file on a drive") << "C:\\ab" << listed << "";
    QTest::newRow("a relative file") << "..\\x" << listed << "";
    QTest::newRow("a device path") << "\\\\.\\C:" << listed << "";
    QTest::newRow("COM1 with a colon") << "COM1:" << listed << "";
    // The whole name must match: a pattern ending in $ could accept a line feed at the end.
    QTest::newRow("COM3 with a line feed") << "COM3\n" << listed << "";
    QTest::newRow("a listed name with a backslash") << "A\\B" << listed << "";
    QTest::newRow("a listed name with a colon") << "x:y" << listed << "";
    QTest::newRow("a listed name with a slash") << "odd/one" << listed << "";
    // The list holds the empty name too, so it is refused for being empty and not for being
    // unlisted.
    QTest::newRow("empty") << "" << QStringList{""} << "";
    QTest::newRow("a blank") << "COM 3" << QStringList{"COM 3"} << "";
}

void WindowsPortNamesTest::deviceOfAName()
{
    QFETCH(QString, name);
    QFETCH(QStringList, listed);
    QFETCH(QString, device);
    const std::optional<QByteArray> found = seriallink::windowsPortDevice(name, listed);
    // An empty column asks for no value at all, not for an empty one; on failure the message shows
    // the device that was found.
    if (device.isEmpty())
        QVERIFY2(!found, found ? found->constData() : "");
    else
        QCOMPARE(found.value_or(QByteArray()), device.toLatin1());
}

void WindowsPortNamesTest::nameOfADevicePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("a device path") << "\\\\.\\COM3"
                                   << "COM3";
    QTest::newRow("a port name") << "COM3"
                                 << "";
    QTest::newRow("a drive path") << "C:\\COM3"
                                  << "";
}

void WindowsPortNamesTest::nameOfADevicePath()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    // No value and an empty name compare equal here, so these rows accept either.
    QCOMPARE(seriallink::portNameOfWindowsDevice(path).value_or(QString()), name);
}

QTEST_APPLESS_MAIN(WindowsPortNamesTest)
#include "tst_windowsportnames.moc"
