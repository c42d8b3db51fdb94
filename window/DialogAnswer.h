#pragma once

#include <QString>

#include <functional>

namespace window {

// What a dialog answers once the user is done with it: the file chosen or
// the text typed; an empty (null) string when the user cancelled.
using DialogAnswer = std::function<void(const QString &)>;

} // namespace window
