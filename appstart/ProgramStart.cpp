#include "appstart/ProgramStart.h"

#include "appstart/ApplicationStart.h"
#include "appstart/CommandLine.h"
#include "appstart/DesignFonts.h"
#include "appstart/DisplayCheck.h"
#include "appstart/ParentConsole.h"
#include "appstart/QtRussian.h"
#include "window/DesignStyle.h"
#include "window/TerminationSignals.h"

#include "seriallink/DescriptorHeadroom.h"

#include <QDir>

#include <cstdio>

namespace appstart {

namespace {

// What a window needs beyond what it holds once Qt is up: a port claim (a
// handful at once, one kept), the threads Qt starts when the window shows
// (an event descriptor each), dialogs and fonts. With fewer, the window
// system's libraries abort later, when a port may be open and locked.
constexpr int DescriptorsForAWindow = 12;

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

QStringList argumentsAfterName(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

QIcon programIcon(const char *command)
{
    const QString name = QString::fromUtf8(command);
    const QDir builtIn(QStringLiteral(":/icons/") + name);
    QIcon icon;
    for (const QString &file : builtIn.entryList(QDir::Files))
        icon.addFile(builtIn.filePath(file));
    return icon.isNull() ? QIcon::fromTheme(name) : icon;
}

void applyIdentity(const ProgramIdentity &identity)
{
    const QString command = QString::fromUtf8(identity.command);
    QCoreApplication::setApplicationName(command);
    QCoreApplication::setApplicationVersion(QString::fromUtf8(identity.version));
    QGuiApplication::setDesktopFileName(command);
    QApplication::setWindowIcon(programIcon(identity.command));
}

int runProgram(int argc, char *argv[], const ProgramIdentity &identity, const WindowType &windowType)
{
    reachParentConsole();
    const CommandLine commandLine(argumentsAfterName(argc, argv));
    switch (commandLine.request()) {
    case CommandLine::Request::Help:
        print(stdout, CommandLine::helpText(identity));
        return 0;
    case CommandLine::Request::Version:
        print(stdout, CommandLine::versionText(identity));
        return 0;
    case CommandLine::Request::Run:
        break;
    }
    if (!commandLine.ignoredArguments().isEmpty())
        print(stderr, CommandLine::ignoredText(identity, commandLine.ignoredArguments()));
    if (const QString reason = missingDisplayReason(processEnvironment); !reason.isEmpty()) {
        print(stderr,
              QStringLiteral("%1: %2.\nThe program opens a window: start it in a graphical session.\n")
                  .arg(QString::fromUtf8(identity.command), reason));
        return 1;
    }

    // Qt sees the program's name only: its own options (-style, -stylesheet,
    // -reverse, ...) do not change the program either.
    int qtArgc = 1;
    const std::unique_ptr<QApplication> application = startApplication(qtArgc, argv, identity.command);
    applyIdentity(identity);
    if (!installQtRussian(*application))
        print(stderr,
              QStringLiteral("%1: Qt's Russian texts (qtbase_ru.qm) are missing in %2; "
                             "install qt6-translations-l10n\n")
                  .arg(QString::fromUtf8(identity.command), qtTranslationsDirectory()));

    window::applyDesignStyle();
    loadDesignFonts();

    // Checked before any port is opened or locked: failing here leaves nothing behind.
    if (const int spare = seriallink::spareDescriptors(DescriptorsForAWindow); spare < DescriptorsForAWindow) {
        print(stderr,
              QStringLiteral("%1: too few file descriptors: %2 more can be opened, the program needs %3; "
                             "raise the limit (ulimit -n)\n")
                  .arg(QString::fromUtf8(identity.command))
                  .arg(spare)
                  .arg(DescriptorsForAWindow));
        return 1;
    }

    const std::unique_ptr<QWidget> window = windowType.construct();
    // Before the discovery opens a port: a signal from then on closes the window.
    window::TerminationSignals::closeWindowOn(*window);
    windowType.discoverPorts(*window);
    window->show();
    return application->exec();
}

} // namespace appstart
