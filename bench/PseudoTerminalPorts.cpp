/*
 * Links pseudo-terminals one by one and stops at the first failure, so count() may be lower than
 * asked.
 */
#include "bench/PseudoTerminalPorts.h"

namespace bench {

PseudoTerminalPorts::PseudoTerminalPorts(int count)
{
    for (int n = 1; n <= count; ++n) {
        auto line = std::make_unique<sim::PtyLine>();
        if (!line->isOpen() || !line->linkAs(dir_.path(), QStringLiteral("COM%1").arg(n)))
            return;
        lines_.push_back(std::move(line));
    }
}

} // namespace bench
