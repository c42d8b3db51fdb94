/*
 * Gives the display text for a type code; code 0, held before any identification, gets the default
 * text.
 */
#include "protocol/ReceiverType.h"

namespace protocol {

QString ReceiverType::modelText() const
{
    switch (code_) {
    case KM40A:
        return QStringLiteral("Приемник KM40A");
    case KM40B:
        return QStringLiteral("Приемник KM40B");
    case KM40C:
        return QStringLiteral("Приемник KM40C");
    default:
        return QStringLiteral("Тип не определен");
    }
}

} // namespace protocol
