#pragma once

#include "rxpanel/ConsoleWindow.h"
#include "sim/PtyLine.h"
#include "tests/support/FreePorts.h"
#include "tests/support/ScriptedReceiver.h"
#include "tests/support/WidgetQueries.h"

#include <QTest>

// Brings the console into its analyzer view as a user does: a connect, then
// the analyzer-mode command, both answered by a KM40A on `line` that falls
// silent afterwards.
inline void enterAnalyzerView(rxpanel::ConsoleWindow &form, sim::PtyLine &line)
{
    ScriptedReceiver receiver(line.masterFd(), [](const QByteArray &frame) {
        const QByteArray code = frame.mid(1, 2);
        return ScriptedReceiver::reply(frame, code == "00" ? "08" : code == "06" ? "0000" : "");
    });
    buttonNamed(form, "Button12")->click();
    buttonNamed(form, "Button8")->click();
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("Режим анализатора включен"));
}

// The console on a free COM1, found, shown and brought into its analyzer
// view as above; the test holds the receiver's side of the line.
struct ConsoleInAnalyzerView {
    ConsoleInAnalyzerView()
    {
        form.discoverPorts();
        form.show();
        enterAnalyzerView(form, line());
    }

    sim::PtyLine &line() { return ports.line("COM1"); }

    FreePorts ports{"COM1"};
    rxpanel::ConsoleWindow form;
};
