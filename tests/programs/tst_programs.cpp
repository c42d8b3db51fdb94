// The installed programs as a user starts them: --help and --version answer
// without a display, no display is a clear message and exit code 1, and on
// an X display each window carries its icon and the WM_CLASS its desktop
// entry names.
#include <QtTest>

#include <memory>

namespace {

struct Program {
    const char *command;
    QString path;
    QString caption;
};

const Program Console{"km40-rxpanel", QStringLiteral(RXPANEL_PATH), QStringLiteral("Пульт приемников KM40")};
const Program Monitor{"km40-monitor", QStringLiteral(MONITOR_PATH),
                      QStringLiteral("Анализатор спектра для приёмника KM-40A/40C")};

QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

// What a finished run of a program left.
struct Run {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString out;
    QString err;
};

Run run(const QString &path, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(path, arguments);
    Run result;
    result.finished = process.waitForFinished(20000);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(2000);
    }
    result.status = process.exitStatus();
    result.code = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString output(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A virtual X display of its own for the test, on a free display number.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        server_.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.endsWith('\n') && clock.elapsed() < 10000 && server_.state() != QProcess::NotRunning) {
            server_.waitForReadyRead(100);
            number += server_.readAllStandardOutput();
        }
        if (number.endsWith('\n'))
            name_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    }
    ~VirtualDisplay()
    {
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(2000);
        }
    }

    bool isUp() const { return !name_.isEmpty(); }
    QString error() { return server_.errorString() + QString::fromLocal8Bit(server_.readAllStandardError()); }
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

std::optional<TopLevel> findTopLevel(const VirtualDisplay &display, const QString &caption)
{
    const QString listing = output(QStringLiteral("xwininfo"), {"-root", "-children"}, display.environment());
    const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"(.*)\": \\(\"([^\"]*)\" \"([^\"]*)\"\\)"),
                                  QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(listing); match.hasNext();) {
        const auto found = match.next();
        if (found.captured(2) == caption)
            return TopLevel{found.captured(1), found.captured(3), found.captured(4)};
    }
    return std::nullopt;
}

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

class ProgramsTest : public QObject {
    Q_OBJECT

private slots:
    void helpAndVersionWithoutDisplay_data();
    void helpAndVersionWithoutDisplay();
    void noDisplayIsAClearRefusal_data();
    void noDisplayIsAClearRefusal();
    void windowIdentityOnAnXDisplay_data();
    void windowIdentityOnAnXDisplay();
};

void ProgramsTest::helpAndVersionWithoutDisplay_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expectedStart");
    QTest::addColumn<QString>("display");

    for (const Program *program : {&Console, &Monitor}) {
        const QString command = QString::fromLatin1(program->command);
        const QString usage = QStringLiteral("Usage: %1 [--help | --version]\n").arg(command);
        const QString version = QStringLiteral("%1 %2\n").arg(command, KM40_VERSION);
        QTest::addRow("%s --help", program->command) << program->path << command << QStringList{"--help"} << usage << "";
        QTest::addRow("%s -h", program->command) << program->path << command << QStringList{"-h"} << usage << "";
        QTest::addRow("%s --version", program->command) << program->path << command << QStringList{"--version"} << version << "";
        QTest::addRow("%s ignored then --help", program->command)
            << program->path << command << QStringList{"-style", "fusion", "--help"} << usage << "";
        // A display that is set but not there: never even tried.
        QTest::addRow("%s --help, display set", program->command)
            << program->path << command << QStringList{"--help"} << usage << ":4093";
        QTest::addRow("%s --version, display set", program->command)
            << program->path << command << QStringList{"--version"} << version << ":4093";
    }
}

void ProgramsTest::helpAndVersionWithoutDisplay()
{
    QFETCH(QString, path);
    QFETCH(QString, command);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expectedStart);
    QFETCH(QString, display);

    QProcessEnvironment environment = withoutDisplay();
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    const Run result = run(path, arguments, environment);
    QVERIFY(result.finished);
    QCOMPARE(result.status, QProcess::NormalExit);
    QCOMPARE(result.code, 0);
    QVERIFY2(result.out.startsWith(expectedStart), qPrintable(result.out));
    QCOMPARE(result.err, QString());
}

void ProgramsTest::noDisplayIsAClearRefusal_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("expectedReason");

    const auto rows = [](const char *name, QStringList variables, const char *reason) {
        for (const Program *program : {&Console, &Monitor}) {
            QTest::addRow("%s, %s", program->command, name)
                << program->path << QString::fromLatin1(program->command) << variables << QString::fromLatin1(reason);
        }
    };
    rows("no display at all", {}, "no display");
    rows("xcb without DISPLAY", {"QT_QPA_PLATFORM=xcb"}, "no display");
    // Set, but nothing listens there: Qt itself finds out.
    rows("unreachable DISPLAY", {"DISPLAY=:4093"}, "cannot open a window");
    rows("unknown platform", {"QT_QPA_PLATFORM=nosuchplatform"}, "cannot open a window");
}

void ProgramsTest::noDisplayIsAClearRefusal()
{
    QFETCH(QString, path);
    QFETCH(QString, command);
    QFETCH(QStringList, variables);
    QFETCH(QString, expectedReason);

    QProcessEnvironment environment = withoutDisplay();
    for (const QString &variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    const Run result = run(path, {}, environment);
    QVERIFY(result.finished);
    QCOMPARE(result.status, QProcess::NormalExit);   // no abort, no core
    QCOMPARE(result.code, 1);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.startsWith(command + QStringLiteral(": ") + expectedReason), qPrintable(result.err));
    QVERIFY2(!result.err.contains(QStringLiteral("Reinstalling")), qPrintable(result.err));
    QVERIFY2(!result.err.contains(QStringLiteral("Available platform plugins")), qPrintable(result.err));
    QVERIFY2(result.err.count(QLatin1Char('\n')) <= 2, qPrintable(result.err));
}

void ProgramsTest::windowIdentityOnAnXDisplay_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("caption");

    for (const Program *program : {&Console, &Monitor})
        QTest::addRow("%s", program->command) << program->path << QString::fromLatin1(program->command) << program->caption;
}

void ProgramsTest::windowIdentityOnAnXDisplay()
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

    VirtualDisplay display;
    QVERIFY2(display.isUp(), qPrintable(QStringLiteral("Xvfb did not start: ") + display.error()));
    QTemporaryDir noPorts;
    QProcessEnvironment environment = display.environment();
    environment.insert(QStringLiteral("KM40_PORTS_DIR"), noPorts.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(path, {});
    const auto stopProgram = qScopeGuard([&] {
        program.terminate();
        if (!program.waitForFinished(5000))
            program.kill();
        program.waitForFinished(2000);
    });

    std::optional<TopLevel> window;
    QTRY_VERIFY_WITH_TIMEOUT((window = findTopLevel(display, caption)).has_value(), 15000);
    QCOMPARE(window->instance, command);
    QCOMPARE(window->wmClass, desktopEntryValue(entryName.constData(), "StartupWMClass"));

    // The icon comes with the window at the sizes a desktop asks for.
    const QString icon = output(QStringLiteral("xprop"), {"-len", "2000000", "-id", window->id, "_NET_WM_ICON"},
                                display.environment());
    for (const char *size : {"16 x 16", "32 x 32", "48 x 48", "256 x 256"})
        QVERIFY2(icon.contains(QStringLiteral("Icon (%1)").arg(QString::fromLatin1(size))), qPrintable(icon.left(200)));
}

QTEST_GUILESS_MAIN(ProgramsTest)
#include "tst_programs.moc"
