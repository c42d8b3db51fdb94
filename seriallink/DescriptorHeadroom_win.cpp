// Windows gives a process millions of handles and no limit that a user sets
// low (Linux's ulimit -n): every claim has what it needs.
#include "seriallink/DescriptorHeadroom.h"

namespace seriallink {

int spareDescriptors(int wanted)
{
    return wanted;
}

} // namespace seriallink
