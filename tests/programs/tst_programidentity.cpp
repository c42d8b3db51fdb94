// The built programs on an X display: each window carries its icon, and
// its WM_CLASS is what its desktop entry names.
#include "ProgramRuns.h"

#include <QtTest>

#include <optional>

using namespace programs;

namespace {

// A virtual X display of its own for the test, on a free display number.
class VirtualDisplay {
public:
    // Blocks until the server has reported its display number, has exited, or ten seconds have
    // passed.
    VirtualDisplay()
    {
        // With -displayfd 1 the server picks a free display number itself and writes it to
        // standard output with a newline once it is ready. That avoids clashes with displays
        // already in use.
        server_.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        // The number may arrive in pieces, so it counts as complete only with its newline; half of
        // "99" would name another display.
        while (!number.endsWith('\n') && clock.elapsed() < 10000 && server_.state() != QProcess::NotRunning) {
            server_.waitForReadyRead(100);
            number += server_.readAllStandardOutput();
        }
        if (number.endsWith('\n'))
            name_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    }
    ~VirtualDisplay()
    {
        // Asks the server to end and kills it if it hasn't done so after five seconds, so no stray
        // server outlives the test.
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(2000);
        }
    }

    // The name is set only from a complete number, for example ":99", so an empty name stands for
    // a failed start.
    bool isUp() const { return !name_.isEmpty(); }
    // Reading standard error empties it, so a second call no longer returns the same text.
    QString error() { return server_.errorString() + QString::fromLocal8Bit(server_.readAllStandardError()); }
    // Starts from an environment stripped of the user's display settings, so a program can't open
    // its window on the real desktop instead.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = withoutDisplay();
        environment.insert(QStringLiteral("DISPLAY"), name_);
        return environment;
    }

private:
    QProcess server_;
    QString name_;
};

// The top-level window with this caption, as "xwininfo -root -children" lists
// it: 0x200006 "caption": ("instance" "class")  1059x554+416+224  +416+224
struct TopLevel {
    QString id;
    QString instance;
    QString wmClass;
};

// Returns the first window whose caption matches exactly, or nothing, which the caller takes as a
// reason to look again. No window manager runs on this display to put frames around windows, so a
// program's window is a direct child of the root and appears in the listing.
std::optional<TopLevel> findTopLevel(const VirtualDisplay &display, const QString &caption)
{
    const QString listing = output(QStringLiteral("xwininfo"), {"-root", "-children"}, display.environment());
    // MultilineOption lets ^ match at each line of the listing. The caption group is greedy, so a
    // caption may itself contain quotes.
    const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"(.*)\": \\(\"([^\"]*)\" \"([^\"]*)\"\\)"),
                                  QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(listing); match.hasNext();) {
        const auto found = match.next();
        // Compared as plain text instead of being built into the pattern, where characters such as
        // brackets would act as pattern syntax.
        if (found.captured(2) == caption)
            return TopLevel{found.captured(1), found.captured(3), found.captured(4)};
    }
    return std::nullopt;
}

// Returns the text after "key=" from the first line that starts with it, so "Exec" doesn't pick up
// a "TryExec=" line. An entry that can't be opened and a key that isn't there both give an empty
// string, which fails the comparisons with the command.
QString desktopEntryValue(const char *command, const char *key)
{
    QFile entry(QStringLiteral(SOURCE_DIR "/packaging/%1.desktop").arg(QString::fromLatin1(command)));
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

// Starts each program on its own virtual display and compares its window with its desktop entry.
class ProgramIdentityTest : public QObject {
    Q_OBJECT

private slots:
    void windowIdentityOnAnXDisplay_data();
    void windowIdentityOnAnXDisplay();
};

void ProgramIdentityTest::windowIdentityOnAnXDisplay_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("caption");

    for (const Program *program : {&Console, &Monitor})
        QTest::addRow("%s", program->command) << program->path << QString::fromLatin1(program->command) << program->caption;
}

void ProgramIdentityTest::windowIdentityOnAnXDisplay()
{
    QFETCH(QString, path);
    QFETCH(QString, command);
    QFETCH(QString, caption);

    // The desktop entry is named after the command, starts it and expects
    // its windows under the same class.
    const QByteArray entryName = command.toLatin1();
    QCOMPARE(desktopEntryValue(entryName.constData(), "Exec"), command);
    QCOMPARE(desktopEntryValue(entryName.constData(), "StartupWMClass"), command);
    QCOMPARE(desktopEntryValue(entryName.constData(), "Icon"), command);

    // Declared before the program, so it is destroyed after it: the program is stopped while its
    // display still exists.
    VirtualDisplay display;
    QVERIFY2(display.isUp(), qPrintable(QStringLiteral("Xvfb did not start: ") + display.error()));
    // A new, empty directory, removed at the end of the test after the program has been stopped.
    QTemporaryDir noPorts;
    QProcessEnvironment environment = display.environment();
    environment.insert(QStringLiteral("KM40_PORTS_DIR"), noPorts.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(path, {});
    // A failing check returns from the test at once; the guard stops the program on that path too.
    const auto stopProgram = qScopeGuard([&] {
        program.terminate();
        if (!program.waitForFinished(5000))
            program.kill();
        program.waitForFinished(2000);
    });

    std::optional<TopLevel> window;
    // The window appears some time after the start, so the listing is fetched again until it shows
    // up or 15 seconds are over. The assignment keeps the last result for the checks below.
    QTRY_VERIFY_WITH_TIMEOUT((window = findTopLevel(display, caption)).has_value(), 15000);
    QCOMPARE(window->instance, command);
    QCOMPARE(window->wmClass, desktopEntryValue(entryName.constData(), "StartupWMClass"));

    // The icon comes with the window at the sizes a desktop asks for.
    const QString icon = output(QStringLiteral("xprop"), {"-len", "2000000", "-id", window->id, "_NET_WM_ICON"},
                                display.environment());
    // xprop prints one "Icon (W x H)" heading for each size in the property. The large -len is
    // needed because the 256 x 256 image alone takes 65536 values of 32 bits.
    for (const char *size : {"16 x 16", "32 x 32", "48 x 48", "256 x 256"})
        QVERIFY2(icon.contains(QStringLiteral("Icon (%1)").arg(QString::fromLatin1(size))), qPrintable(icon.left(200)));
}

// The test process needs no display itself; only the programs it starts do.
QTEST_GUILESS_MAIN(ProgramIdentityTest)
#include "tst_programidentity.moc"
