#pragma once

#include "sim/PtyLine.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace bench {

// A port directory holding COM1..COMcount, each a pseudo-terminal whose
// receiver's end this object holds open (nobody writes to it), so that every
// port opens. With count 0 the directory is empty.
class PseudoTerminalPorts {
public:
    explicit PseudoTerminalPorts(int count);

    QString path() const { return dir_.path(); }
    // How many links were made.
    int count() const { return int(lines_.size()); }

private:
    QTemporaryDir dir_;
    std::vector<std::unique_ptr<sim::PtyLine>> lines_;
};

} // namespace bench
