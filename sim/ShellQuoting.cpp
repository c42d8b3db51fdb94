/*
 * Decides whether a text needs quoting by a list of harmless ASCII characters; anything outside
 * it, accented letters included, leads to quotes.
 */
#include "sim/ShellQuoting.h"

#include <algorithm>

namespace sim {

namespace {

bool isPlainInAShell(QChar c)
{
    static const QString plainPunctuation = QStringLiteral("@%+=:,./_-");
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || plainPunctuation.contains(c);
}

} // namespace

QString shellQuoted(const QString &text)
{
    // Empty text is quoted too, or the shell would see no word.
    if (!text.isEmpty() && std::all_of(text.begin(), text.end(), isPlainInAShell))
        return text;
    QString quoted = text;
    // For example, it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace sim
