#include "bench/ProgramWindow.h"

#include "monitor/MonitorWindow.h"
#include "rxpanel/ConsoleWindow.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

namespace bench {

namespace {

void toStderr(const QString &text)
{
    std::fprintf(stderr, "window message: %s\n", text.toLocal8Bit().constData());
}

template <typename Form>
void quieten(Form &form)
{
    form.showError = toStderr;
    form.showMessage = toStderr;
}

QPushButton *button(const QWidget &form, const char *name)
{
    return form.findChild<QPushButton *>(QString::fromLatin1(name));
}

QString statusText(const QWidget &form)
{
    return form.findChild<QLineEdit *>(QStringLiteral("Edit2"))->text();
}

} // namespace

const char *ProgramWindow::name(Program program)
{
    return program == Program::Console ? "console" : "monitor";
}

ProgramWindow::ProgramWindow(Program program)
{
    if (program == Program::Console)
        openConsole();
    else
        openMonitor();
}

ProgramWindow::~ProgramWindow() = default;

void ProgramWindow::openConsole()
{
    auto form = std::make_unique<rxpanel::TForm1>();
    quieten(*form);
    form->FormCreate();
    form->show();
    QCoreApplication::processEvents();
    if (!form->port().isOpen())
        failure_ = QStringLiteral("the console found no port: ") + statusText(*form);
    else {
        form->Button12Click();
        if (button(*form, "Button8")->isEnabled())
            form->Button8Click();
        if (!button(*form, "Button3")->isEnabled())
            failure_ = QStringLiteral("analyzer mode is not on: ") + statusText(*form);
    }
    start_ = button(*form, "Button3");
    stop_ = button(*form, "Button4");
    window_ = std::move(form);
}

void ProgramWindow::openMonitor()
{
    auto form = std::make_unique<monitor::TForm1>();
    quieten(*form);
    form->FormCreate();
    form->show();
    QCoreApplication::processEvents();
    if (!form->port().isOpen())
        failure_ = QStringLiteral("the monitor found no port: ") + statusText(*form);
    start_ = button(*form, "Button3");
    stop_ = button(*form, "Button2");
    window_ = std::move(form);
}

} // namespace bench
