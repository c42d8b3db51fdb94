#pragma once

#include <QByteArray>

#include <functional>

// Runs `work` in a child process that may not open what only its owner or
// root may: as root (as in CI) the child becomes the user nobody. Returns
// what `work` returned, or "child failed" when the child did not finish.
// Everything the child needs must be reachable by nobody.
QByteArray runUnprivileged(const std::function<QByteArray()> &work);
