#include "appstart/ParentConsole.h"

namespace appstart {

void reachParentConsole() {}

} // namespace appstart
