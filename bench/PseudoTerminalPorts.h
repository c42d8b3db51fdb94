#pragma once

#include <QTemporaryDir>

#include <vector>

namespace bench {

// A port directory holding COM1..COMcount, each a pseudo-terminal whose
// master this object holds open (nobody writes to it), so that every port
// opens. With count 0 the directory is empty.
class PseudoTerminalPorts {
public:
    explicit PseudoTerminalPorts(int count);
    ~PseudoTerminalPorts();
    PseudoTerminalPorts(const PseudoTerminalPorts &) = delete;
    PseudoTerminalPorts &operator=(const PseudoTerminalPorts &) = delete;

    QString path() const { return dir_.path(); }
    // How many links were made.
    int count() const { return int(masters_.size()); }

private:
    QTemporaryDir dir_;
    std::vector<int> masters_;
};

} // namespace bench
