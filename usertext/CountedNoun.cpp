/*
 * Chooses the noun's form by the count's last two digits, testing 11 to 14 first: 12 takes `many`,
 * though 2 takes `few`.
 */
#include "usertext/CountedNoun.h"

namespace usertext {

QString countedNoun(long long count, const QString &one, const QString &few, const QString &many)
{
    const long long lastTwo = (count < 0 ? -count : count) % 100;
    const long long last = lastTwo % 10;
    const QString &noun = lastTwo >= 11 && lastTwo <= 14 ? many : last == 1 ? one : last >= 2 && last <= 4 ? few : many;
    return QString::number(count) + QLatin1Char(' ') + noun;
}

} // namespace usertext
