#include "appstart/DesignFonts.h"

namespace appstart {

void loadDesignFonts() {}

} // namespace appstart
