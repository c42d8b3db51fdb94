/*
 * Turns typed text into an int by stepping past blanks, a sign and a base prefix in that order,
 * and builds the error text for input that is no number.
 */
#include "usertext/IntegerText.h"

namespace usertext {

std::optional<int> parseIntegerText(const QString &text)
{
    qsizetype at = 0;
    while (at < text.size() && text.at(at) == QLatin1Char(' '))
        ++at;
    bool negative = false;
    if (at < text.size() && (text.at(at) == QLatin1Char('+') || text.at(at) == QLatin1Char('-'))) {
        negative = text.at(at) == QLatin1Char('-');
        ++at;
    }
    int base = 10;
    if (at < text.size() && text.at(at) == QLatin1Char('$')) {
        base = 16;
        ++at;
    } else if (text.mid(at, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        base = 16;
        at += 2;
    }
    const QString digits = text.mid(at);
    if (digits.isEmpty())
        return std::nullopt;
    // toInt alone would also take a second sign or trailing blanks, as in "+-5" or "5 ", so every
    // character is checked first.
    for (const QChar c : digits) {
        const bool isDigit = base == 10 ? (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                                        : QStringLiteral("0123456789abcdefABCDEF").contains(c);
        if (!isDigit)
            return std::nullopt;
    }
    bool ok = false;
    // The magnitude is converted without its sign and must fit an int: "-$1F" gives 31, then -31,
    // while "$FFFFFFFF" gives nullopt.
    const int value = digits.toInt(&ok, base);
    if (!ok)
        return std::nullopt;
    return negative ? -value : value;
}

QString invalidIntegerMessage(const QString &text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

} // namespace usertext
