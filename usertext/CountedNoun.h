#pragma once

#include <QString>

namespace usertext {

// A count and its noun as Russian says them: the noun takes the form the
// count's last digits call for, "1 кадр", "4 кадра", "8 кадров", "12 кадров",
// "21 кадр", "32 кадра".
QString countedNoun(long long count, const QString &one, const QString &few, const QString &many);

} // namespace usertext
