#pragma once

#include "sim/PtyLine.h"
#include "tests/support/PortsDir.h"

#include <QString>

// A port of the programs (SerialPort, CommandPort) opened as COM1 of a
// temporary port directory, on a pseudo-terminal whose receiver's end the
// test holds as `line`. Goes in reverse: port closed, line hung up, directory
// removed.
template <typename Port>
struct OpenedPort {
    OpenedPort()
    {
        if (line.isOpen() && dir.link(QStringLiteral("COM1"), line.slavePath())) {
            port.open(QStringLiteral("COM1"));
        }
    }

    // True when the line is there and the port has it open as COM1.
    bool isOpen() const { return line.isOpen() && port.isOpen() && port.portName() == QStringLiteral("COM1"); }

    PortsDir dir;
    sim::PtyLine line;
    Port port;
};
