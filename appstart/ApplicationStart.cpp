#include "appstart/ApplicationStart.h"

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <cstdlib>

namespace appstart {

namespace {

// One message that Qt gave while the application was being made.
struct HeldMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

// The messages of the start are held back until it is known whether the
// window system came up: on success they go on to the usual handler, on
// failure only the reason is told.
struct StartMessages {
    const char *command = "";
    QtMessageHandler previous = nullptr;
    QList<HeldMessage> held;
};

StartMessages startMessages;

QString windowSystemReason()
{
    for (const HeldMessage &message : std::as_const(startMessages.held)) {
        if (message.category.startsWith("qt.qpa") && message.type != QtDebugMsg)
            return message.text;
    }
    return QStringLiteral("the window system could not be started");
}

[[noreturn]] void refuseStart()
{
    std::fprintf(stderr, "%s: cannot open a window: %s\n", startMessages.command,
                 windowSystemReason().toLocal8Bit().constData());
    std::fflush(stderr);
    // Nothing of the half-made application may run any more: no exit handlers.
    std::_Exit(1);
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg)
        refuseStart();
    startMessages.held.append({type, QByteArray(context.file), context.line, QByteArray(context.function),
                               QByteArray(context.category), text});
}

void passHeldMessagesOn()
{
    for (const HeldMessage &message : std::as_const(startMessages.held)) {
        const QMessageLogContext context(message.file.isEmpty() ? nullptr : message.file.constData(), message.line,
                                         message.function.isEmpty() ? nullptr : message.function.constData(),
                                         message.category.isEmpty() ? nullptr : message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    startMessages.held.clear();
}

} // namespace

std::unique_ptr<QApplication> startApplication(int &argc, char **argv, const char *command)
{
    startMessages.command = command;
    startMessages.previous = qInstallMessageHandler(holdMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(startMessages.previous);
    passHeldMessagesOn();
    return application;
}

} // namespace appstart
