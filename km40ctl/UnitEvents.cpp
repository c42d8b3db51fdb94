/*
 * Turns an event into one compact JSON line and flushes it, so a reader on a pipe need not wait
 * for a full buffer.
 */
#include "km40ctl/UnitEvents.h"

#include <QJsonDocument>

#include <cstdio>

namespace km40ctl {

bool unitevent::send(const QString &event, QJsonObject fields)
{
    fields.insert(QStringLiteral("event"), event);
    const QByteArray line = QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n';
    return std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout) == std::size_t(line.size())
        && std::fflush(stdout) == 0;
}

} // namespace km40ctl
