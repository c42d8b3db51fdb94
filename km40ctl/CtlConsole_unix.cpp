#include "km40ctl/CtlConsole.h"

namespace km40ctl {

void prepareConsole() {}

} // namespace km40ctl
