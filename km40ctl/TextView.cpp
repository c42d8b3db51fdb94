/*
 * Each status replaces the last, so lastStatus() gives the newest; failures and input errors are
 * printed even with -q.
 */
#include "km40ctl/TextView.h"

#include "km40ctl/CtlOutput.h"

namespace km40ctl {

void TextView::showStatus(const QString &text, rxpanel::StatusTone tone)
{
    status_ = text;
    if (tone == rxpanel::StatusTone::Failure)
        printError(text);
}

void TextView::reportInputError(const QString &text)
{
    printError(text);
}

} // namespace km40ctl
