/*
 * Counts free descriptors by holding up to `wanted` open at once, then closes them all before
 * returning the count.
 */
#include "seriallink/DescriptorHeadroom.h"

#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace seriallink {

int spareDescriptors(int wanted)
{
    std::vector<int> opened;
    opened.reserve(size_t(wanted > 0 ? wanted : 0));
    if (wanted > 0) {
        const int first = ::open("/", O_PATH | O_CLOEXEC);
        if (first >= 0)
            opened.push_back(first);
    }
    while (!opened.empty() && int(opened.size()) < wanted) {
        // Duplicates are enough for the count, since each occupies its own slot in the descriptor
        // table.
        const int next = ::fcntl(opened.front(), F_DUPFD_CLOEXEC, 0);
        if (next < 0)
            break;
        opened.push_back(next);
    }
    for (const int fd : opened)
        ::close(fd);
    return int(opened.size());
}

} // namespace seriallink
