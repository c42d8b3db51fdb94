#pragma once

#include <QString>

namespace usertext {

// The system's text for a Windows error code (GetLastError()), in the
// system's language, as FormatMessage gives it: whole, with the line break
// that Windows' texts end in, or empty when the system has none.
QString windowsErrorTextAsGiven(unsigned long code);

// The same without the final line break, for "path: text" lines.
QString windowsErrorText(unsigned long code);

} // namespace usertext
