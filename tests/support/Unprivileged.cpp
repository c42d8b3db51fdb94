/*
 * Supplies the child run with the step that gives up root; without root there is nothing to drop.
 */
#include "tests/support/Unprivileged.h"

#include "tests/support/ChildRun.h"

#include <grp.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

bool dropPrivileges()
{
    if (::geteuid() != 0)
        return true;
    // The groups go first: after setuid the process may no longer change them.
    return ::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0;
}

} // namespace

QByteArray runUnprivileged(const std::function<QByteArray()> &work)
{
    return runInChild(dropPrivileges, work, QByteArrayLiteral("cannot drop privileges"));
}
