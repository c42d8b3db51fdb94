#pragma once

#include <QString>

namespace sim {

// `text` as one word of a POSIX shell: as it is when it holds nothing the
// shell would take apart or expand, else in single quotes (a single quote
// inside becomes '\''), so that a printed line can be pasted into a shell.
QString shellQuoted(const QString &text);

} // namespace sim
