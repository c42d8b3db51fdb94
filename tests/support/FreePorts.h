#pragma once

#include "sim/PtyLine.h"
#include "tests/support/PortsDir.h"

#include <initializer_list>
#include <map>
#include <memory>

// Free ports for a test, each a pseudo-terminal linked into a temporary port
// directory under its port name; the test holds the receiver's side.
class FreePorts {
public:
    explicit FreePorts(std::initializer_list<const char *> names = {})
    {
        for (const char *name : names)
            add(QString::fromLatin1(name));
    }

    sim::PtyLine &add(const QString &name)
    {
        auto line = std::make_unique<sim::PtyLine>();
        dir.link(name, line->slavePath());
        sim::PtyLine &added = *line;
        lines[name] = std::move(line);
        return added;
    }

    // The receiver's side of a port.
    sim::PtyLine &line(const char *name) { return *lines.at(QString::fromLatin1(name)); }

    PortsDir dir;
    std::map<QString, std::unique_ptr<sim::PtyLine>> lines;
};
