#pragma once

#include <QByteArray>

#include <functional>

#include <sys/types.h>

// Runs `work` in a forked child once `prepare` has succeeded there (drop
// privileges, take a terminal, ...), and returns what `work` returned;
// `refusal` when `prepare` failed, "child failed" when the child did not
// finish cleanly.
QByteArray runInChild(const std::function<bool()> &prepare, const std::function<QByteArray()> &work,
                      const QByteArray &refusal);

// The number of a process that has ended and been reaped: no process holds it
// now (until the system hands it out again, which takes a while).
pid_t deadPid();
