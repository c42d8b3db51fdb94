#include "km40ctl/TextView.h"

#include <cstdio>

namespace km40ctl {

void printError(const QString &text)
{
    std::fprintf(stderr, "km40ctl: %s\n", text.trimmed().toUtf8().constData());
}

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
