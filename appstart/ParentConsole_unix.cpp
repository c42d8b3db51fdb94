#include "appstart/ParentConsole.h"

namespace spectrum {

void reachParentConsole() {}

} // namespace spectrum
