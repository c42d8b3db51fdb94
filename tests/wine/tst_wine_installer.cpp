// The Windows installer under wine: a silent install puts the programs into
// Program Files, their entries into the Start menu and km40ctl on the PATH;
// the installed console starts; a silent uninstall leaves no file behind.
#include "tests/desktop/DesktopProgram.h"
#include "tests/desktop/VirtualDesktop.h"
#include "tests/wine/WinePrefix.h"

#include <QFileInfo>
#include <QTest>

#include <optional>

namespace {

const QString InstallFolder = QStringLiteral("drive_c/Program Files/KM40 Tools");
const QString MenuFolder = QStringLiteral("drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/KM40 Tools");

// Wine's own bookkeeping on drive C:, which any program run changes.
bool isWinesOwn(const QString &file)
{
    return file.startsWith(QLatin1String("users/")) || file.startsWith(QLatin1String("windows/"));
}

QStringList withoutWinesOwn(QStringList files)
{
    files.removeIf(isWinesOwn);
    return files;
}

} // namespace

class WineInstallerTest : public QObject {
    Q_OBJECT

private slots:
    void silentInstallRunsAndSilentUninstallLeavesNothing();

private:
    // A Windows program or the installer, run to its end with wine.
    int runToEnd(const QString &program, const QStringList &arguments);
    QByteArray systemPath();

    std::optional<WinePrefix> prefix_;
};

int WineInstallerTest::runToEnd(const QString &program, const QStringList &arguments)
{
    QProcess run;
    run.setProcessEnvironment(prefix_->environment());
    run.start(prefix_->runner(), QStringList{program} + arguments);
    if (!run.waitForFinished(120000)) {
        run.kill();
        run.waitForFinished(3000);
        return -1;
    }
    // An uninstaller goes on from a copy of itself: wait for every program.
    QProcess wait;
    wait.setProcessEnvironment(prefix_->environment());
    wait.start(QStringLiteral("wineserver"), {QStringLiteral("--wait")});
    wait.waitForFinished(120000);
    return run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
}

QByteArray WineInstallerTest::systemPath()
{
    QProcess query;
    query.setProcessEnvironment(prefix_->environment());
    query.start(prefix_->runner(),
                {QStringLiteral("reg"), QStringLiteral("query"),
                 QStringLiteral("HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"),
                 QStringLiteral("/v"), QStringLiteral("Path")});
    query.waitForFinished(60000);
    return query.readAllStandardOutput();
}

void WineInstallerTest::silentInstallRunsAndSilentUninstallLeavesNothing()
{
    prefix_.emplace();
    QVERIFY2(prefix_->failure().isEmpty(), qPrintable(prefix_->failure()));
    const QStringList before = withoutWinesOwn(prefix_->filesOnDriveC());
    const QByteArray pathBefore = systemPath();

    QCOMPARE(runToEnd(QStringLiteral(WINDOWS_INSTALLER), {QStringLiteral("/S")}), 0);
    const QDir installed(prefix_->path() + u'/' + InstallFolder);
    for (const char *file : {"km40-rxpanel.exe", "km40-monitor.exe", "km40ctl.exe", "Qt6Core.dll",
                             "platforms/qwindows.dll", "translations/qtbase_ru.qm", "fonts/LiberationSans-Regular.ttf",
                             "docs/user/README.md", "docs/user/rxpanel.png", "uninstall.exe"})
        QVERIFY2(installed.exists(QString::fromLatin1(file)), file);
    const QDir menu(prefix_->path() + u'/' + MenuFolder);
    QVERIFY(menu.exists(QStringLiteral("Пульт приемников KM40.lnk")));
    QVERIFY(menu.exists(QStringLiteral("Анализатор спектра для приёмника KM-40A∕40C.lnk"))); // U+2215
    QVERIFY(menu.exists(QStringLiteral("Руководство пользователя.lnk")));
    QVERIFY2(systemPath().contains("KM40 Tools"), systemPath().constData());
    // km40ctl from a console, through the PATH.
    QCOMPARE(
        runToEnd(QStringLiteral("cmd"), {QStringLiteral("/c"), QStringLiteral("km40ctl"), QStringLiteral("--version")}),
        0);

    {
        // The installed console comes up (with no port: "Нет свободных СОМ
        // портов") and ends when its window is closed.
        const VirtualDesktop desktop(QSize(1920, 1080));
        QVERIFY2(desktop.failure().isEmpty(), qPrintable(desktop.failure()));
        ProgramLaunch launch;
        launch.program = prefix_->runner();
        launch.arguments = {QStringLiteral("C:\\Program Files\\KM40 Tools\\km40-rxpanel.exe")};
        launch.usePorts = [this](const QString &, QProcessEnvironment &environment) {
            environment = prefix_->environment(environment);
            return prefix_->linkPorts({});
        };
        DesktopProgram console(desktop, launch, {});
        QVERIFY2(console.failure().isEmpty(), qPrintable(console.failure()));
        console.closeByWindowManager();
        int exitCode = -1;
        QVERIFY(console.waitForExit(20000, &exitCode));
        QCOMPARE(exitCode, 0);
    }

    QCOMPARE(
        runToEnd(prefix_->path() + u'/' + InstallFolder + QStringLiteral("/uninstall.exe"), {QStringLiteral("/S")}), 0);
    QVERIFY(!QFileInfo::exists(prefix_->path() + u'/' + InstallFolder));
    QVERIFY(!QFileInfo::exists(prefix_->path() + u'/' + MenuFolder));
    QCOMPARE(withoutWinesOwn(prefix_->filesOnDriveC()), before);
    QCOMPARE(systemPath(), pathBefore);
}

QTEST_GUILESS_MAIN(WineInstallerTest)
#include "tst_wine_installer.moc"
