/*
 * Opens one of the two program windows and takes it through the steps that make its start button
 * usable. Both paths discover ports, show the window, let pending events run and only then judge
 * the port. A failure does not throw: it is kept as text in failure_, and the window and its
 * buttons are stored all the same.
 */
#include "bench/ProgramWindow.h"

#include "monitor/MonitorWindow.h"
#include "rxpanel/ConsoleWindow.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

namespace bench {

namespace {

// The window with its error boxes and the serial link's messages on stderr.
// No Q_OBJECT: moc reads no class templates, and this one adds no signals,
// slots or properties.
template <typename Form>
class QuietWindow : public Form {
protected:
    void showMessageBox(window::SpectrumWindow::MessageKind kind, const QString &text) override
    {
        // Warnings keep the form's own handling; any other kind becomes one line on stderr and the
        // call returns at once, with no box to wait for.
        if (kind == window::SpectrumWindow::MessageKind::Warning) {
            Form::showMessageBox(kind, text);
            return;
        }
        std::fprintf(stderr, "window message: %s\n", text.toLocal8Bit().constData());
    }
};

// The name must be the button's object name in the form: findChild gives null for an unknown one,
// and openConsole uses some results directly.
QPushButton *button(const QWidget &form, const char *name)
{
    return form.findChild<QPushButton *>(QString::fromLatin1(name));
}

QString statusText(const QWidget &form)
{
    // Edit2's text is added to the failure reasons, so they carry what the window itself reported.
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
    auto form = std::make_unique<QuietWindow<rxpanel::ConsoleWindow>>();
    form->discoverPorts();
    form->show();
    QCoreApplication::processEvents();
    if (!form->port().isOpen())
        failure_ = QStringLiteral("the console found no port: ") + statusText(*form);
    else {
        // The order matters: whether Button8 is enabled is looked at after Button12Click, and
        // Button3, the later start button, shows whether both steps worked.
        form->Button12Click();
        if (button(*form, "Button8")->isEnabled())
            form->Button8Click();
        if (!button(*form, "Button3")->isEnabled())
            failure_ = QStringLiteral("analyzer mode is not on: ") + statusText(*form);
    }
    // Looked up before the move, which leaves form null. The buttons stay valid afterwards,
    // because only ownership of the window changes hands.
    start_ = button(*form, "Button3");
    stop_ = button(*form, "Button4");
    window_ = std::move(form);
}

void ProgramWindow::openMonitor()
{
    auto form = std::make_unique<QuietWindow<monitor::MonitorWindow>>();
    form->discoverPorts();
    form->show();
    QCoreApplication::processEvents();
    if (!form->port().isOpen())
        failure_ = QStringLiteral("the monitor found no port: ") + statusText(*form);
    start_ = button(*form, "Button3");
    // The stop button is Button2 in this window, but Button4 in the console.
    stop_ = button(*form, "Button2");
    window_ = std::move(form);
}

} // namespace bench
