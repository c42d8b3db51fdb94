// A user who may not open the serial ports is told so in the window: one
// message box naming the device and the fix, at start-up when no port opened,
// and at a selection that was refused. The windows run in a child process
// that may not open the ports (as root: the user nobody).
#include "monitor/MonitorWindow.h"
#include "rxpanel/ConsoleWindow.h"
#include "tests/support/FreePorts.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/WidgetQueries.h"
#include "window/PortListBox.h"

#include <QLineEdit>
#include <QTest>

#include <sys/stat.h>

namespace {

// What a window showed: its status line after start-up, the warnings then,
// and the warnings after the user typed a refused port's name.
template <typename Form>
QByteArray runWindow(const QString &typedPort)
{
    RecordingWindow<Form> form;
    QStringList &warnings = form.warnings;
    form.discoverPorts();
    const QString status = editNamed(form, "Edit2")->text();
    const QStringList atStartUp = warnings;
    warnings.clear();
    form.show();
    comboBoxNamed(form, "ComboBox2")->lineEdit()->selectAll();
    QTest::keyClicks(comboBoxNamed(form, "ComboBox2")->lineEdit(), typedPort);
    QStringList result{status, QString::number(atStartUp.size()), atStartUp.join(QStringLiteral("\n---\n")),
                       QString::number(warnings.size()), warnings.join(QStringLiteral("\n---\n"))};
    return result.join(QLatin1Char('\x1f')).toUtf8();
}

QByteArray runProgram(const QString &program, const QString &typedPort)
{
    return program == QLatin1String("rxpanel") ? runWindow<rxpanel::ConsoleWindow>(typedPort)
                                               : runWindow<monitor::MonitorWindow>(typedPort);
}

} // namespace

class PermissionBoxTest : public QObject {
    Q_OBJECT

private slots:
    void refusedPortsAreExplained_data();
    void refusedPortsAreExplained();
};

void PermissionBoxTest::refusedPortsAreExplained_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("oneFree");
    for (const char *program : {"rxpanel", "monitor"}) {
        QTest::addRow("%s, every port refused", program) << QString::fromLatin1(program) << false;
        QTest::addRow("%s, one port free", program) << QString::fromLatin1(program) << true;
    }
}

void PermissionBoxTest::refusedPortsAreExplained()
{
    QFETCH(QString, program);
    QFETCH(bool, oneFree);
    FreePorts ports{"COM1", "COM2", "COM3"};
    QVERIFY(QFile::setPermissions(
        ports.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    // The lock directory stays closed to the child: the free port opens
    // without a lock file.
    for (const char *name : {"COM1", "COM2", "COM3"}) {
        const bool refused = !(oneFree && qstrcmp(name, "COM3") == 0);
        QCOMPARE(::chmod(QFile::encodeName(ports.line(name).slavePath()).constData(), refused ? 0 : 0666), 0);
    }
    const QString com1 = ports.dir.path() + QStringLiteral("/com1");
    const QString com2 = ports.dir.path() + QStringLiteral("/com2");

    const QList<QByteArray> shown =
        runUnprivileged([&] { return runProgram(program, QStringLiteral("COM2")); }).split('\x1f');
    QCOMPARE(shown.size(), 5);
    const QString status = QString::fromUtf8(shown[0]);
    const QString startUpBox = QString::fromUtf8(shown[2]);
    const QString selectionBox = QString::fromUtf8(shown[4]);

    if (oneFree) {
        QCOMPARE(status, QStringLiteral("Подключен порт COM3"));
        QCOMPARE(shown[1], QByteArray("0"));
    } else {
        QCOMPARE(status, QStringLiteral("Нет свободных СОМ портов"));
        QCOMPARE(shown[1], QByteArray("1"));
        QVERIFY2(startUpBox.contains(com1) && startUpBox.contains(com2), qPrintable(startUpBox));
        QVERIFY(startUpBox.contains(QStringLiteral("sudo usermod -aG dialout $USER")));
    }
    QCOMPARE(shown[3], QByteArray("1"));
    QVERIFY2(selectionBox.contains(com2) && !selectionBox.contains(com1), qPrintable(selectionBox));
    QVERIFY(selectionBox.contains(QStringLiteral("dialout")));
}

QTEST_MAIN(PermissionBoxTest)
#include "tst_permissionbox.moc"
