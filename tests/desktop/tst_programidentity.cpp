// The built programs on a desktop (Xvfb with openbox): each window carries
// its icon at the sizes a desktop asks for, and its WM_CLASS is what its
// desktop entry names.
#include "tests/desktop/ChildProcess.h"
#include "tests/desktop/VirtualDesktop.h"
#include "tests/programs/ProgramRuns.h"

#include <QtTest>

using namespace programs;

namespace {

// Returns what follows "key=" on the first line that starts with it, in whatever group that line
// stands. The "=" belongs to the prefix, so "Icon" does not match a translated "Icon[ru]=" line. A
// missing file and a missing key both give an empty string.
QString desktopEntryValue(const QString &command, const char *key)
{
    QFile entry(QStringLiteral(SOURCE_DIR "/packaging/%1.desktop").arg(command));
    if (!entry.open(QIODevice::ReadOnly))
        return {};
    const QString prefix = QString::fromLatin1(key) + QLatin1Char('=');
    for (const QString &line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}

} // namespace

class ProgramIdentityTest : public QObject {
    Q_OBJECT

private slots:
    void windowIdentity_data();
    void windowIdentity();
};

void ProgramIdentityTest::windowIdentity_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("command");

    for (const Program *program : {&Console, &Monitor})
        QTest::addRow("%s", program->command) << program->path << QString::fromLatin1(program->command);
}

void ProgramIdentityTest::windowIdentity()
{
    QFETCH(QString, path);
    QFETCH(QString, command);

    // The desktop entry is named after the command, starts it, shows its icon
    // and expects its windows under the same class.
    QCOMPARE(desktopEntryValue(command, "Exec"), command);
    QCOMPARE(desktopEntryValue(command, "Icon"), command);
    QCOMPARE(desktopEntryValue(command, "StartupWMClass"), command);

    // Declared before the program, so it is destroyed after it: the program ends while its server
    // still runs.
    const VirtualDesktop desktop(QSize(1280, 1024));
    QVERIFY2(desktop.failure().isEmpty(), qPrintable(desktop.failure()));
    QTemporaryDir noPorts;
    QProcessEnvironment environment = desktop.environment();
    environment.insert(QStringLiteral("KM40_PORTS_DIR"), noPorts.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(path, {});
    // A failing QVERIFY returns from the function at once; the guard ends the program on those
    // paths too.
    const auto end = qScopeGuard([&] { endChildProcess(program); });
    QVERIFY(program.waitForStarted(5000));

    const QString pid = QString::number(program.processId());
    // With --sync xdotool waits for a match, so the 20 s limit bounds the wait for the window. It
    // prints one id per line and the first is taken; splitting empty output still yields one empty
    // element, so constFirst() is valid.
    const QString window = QString::fromLatin1(
        desktop.tool(QStringLiteral("xdotool"), {"search", "--sync", "--onlyvisible", "--pid", pid}, 20000)
            .split('\n')
            .constFirst());
    QVERIFY2(!window.isEmpty(), "the program's window did not appear");

    const QByteArray wmClass = desktop.tool(QStringLiteral("xprop"), {"-id", window, "WM_CLASS"});
    // WM_CLASS holds an instance and a class name, and the single arg() fills both places: both
    // must equal the entry's value.
    QCOMPARE(QString::fromLatin1(wmClass).trimmed(),
             QStringLiteral("WM_CLASS(STRING) = \"%1\", \"%1\"").arg(desktopEntryValue(command, "StartupWMClass")));

    // The length has to cover the whole property: at 4 bytes a pixel, the 256 x 256 icon alone
    // takes 262144 bytes.
    const QByteArray icon = desktop.tool(QStringLiteral("xprop"), {"-len", "2000000", "-id", window, "_NET_WM_ICON"});
    // xprop heads each image with its size, as in "Icon (16 x 16)". The failure message is cut to
    // 200 bytes because the dump goes on with the pixels.
    for (const char *size : {"16 x 16", "32 x 32", "48 x 48", "256 x 256"})
        QVERIFY2(icon.contains(QByteArray("Icon (") + size + ')'), icon.left(200).constData());
}

QTEST_GUILESS_MAIN(ProgramIdentityTest)
#include "tst_programidentity.moc"
