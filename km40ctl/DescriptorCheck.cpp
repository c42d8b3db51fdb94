/*
 * Tests the limit by trial: opens /dev/null up to `needed` times, stops at the first failure and
 * closes all it opened before it answers.
 */
#include "km40ctl/DescriptorCheck.h"

#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace km40ctl {

bool descriptorsFree(int needed)
{
    std::vector<int> opened;
    bool enough = true;
    for (int k = 0; k < needed; ++k) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            enough = false;
            break;
        }
        opened.push_back(fd);
    }
    for (const int fd : opened)
        ::close(fd);
    return enough;
}

} // namespace km40ctl
