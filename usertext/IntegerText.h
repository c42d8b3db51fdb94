#pragma once

#include <QString>

#include <optional>

namespace usertext {

// Whole-number text as the user interface accepts it: optional blanks, an
// optional sign, then decimal digits, or hexadecimal digits after '$' or
// "0x". Anything else is not a number.
std::optional<int> parseIntegerText(const QString &text);

// The error shown when a text is not a whole number: "'x' is not a valid integer value".
QString invalidIntegerMessage(const QString &text);

} // namespace usertext
