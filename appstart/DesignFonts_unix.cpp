#include "appstart/DesignFonts.h"

namespace spectrum {

void loadDesignFonts() {}

} // namespace spectrum
