/*
 * Only the latest status text is kept; its tone is dropped.
 */
#include "km40ctl/TextView.h"

namespace km40ctl {

void TextView::showStatus(const QString &text, seriallink::StatusTone)
{
    status_ = text;
}

} // namespace km40ctl
