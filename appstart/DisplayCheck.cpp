/*
 * Looks up one variable through Qt, in the shape of EnvironmentLookup, so that
 * missingDisplayReason can take the function directly.
 */
#include "appstart/DisplayCheck.h"

namespace appstart {

QString processEnvironment(const char *name)
{
    return qEnvironmentVariable(name);
}

} // namespace appstart
