#include "appstart/DisplayCheck.h"

namespace spectrum {

QString processEnvironment(const char *name)
{
    return qEnvironmentVariable(name);
}

} // namespace spectrum
