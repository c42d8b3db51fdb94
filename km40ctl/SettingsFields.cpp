#include "km40ctl/SettingsFields.h"

namespace km40ctl {

using protocol::ReceiverSettings;
using protocol::ReceiverType;
using protocol::SettingsRecord;

namespace {

QJsonValue valueOf(const ReceiverSettings &settings, const QString &key)
{
    if (key == field::RelayMode)
        return relayModeNames().value(settings.relayMode);
    if (key == field::Letter)
        return int(settings.frequencyLetter);
    if (key == field::Tarvel)
        return settings.tarvelMode;
    if (key == field::Arming)
        return settings.armingIndication;
    if (key == field::SilentAlarm)
        return settings.silentAlarm;
    if (key == field::Interval)
        return protocol::intervalText(settings.linkCheckInterval).toInt();
    if (key == field::Indication)
        return settings.byPartitions ? QStringLiteral("partitions") : QStringLiteral("zones");
    return QJsonValue();
}

} // namespace

QString modelName(ReceiverType type)
{
    switch (type.code()) {
    case ReceiverType::KM40A:
        return QStringLiteral("KM40A");
    case ReceiverType::KM40B:
        return QStringLiteral("KM40B");
    case ReceiverType::KM40C:
        return QStringLiteral("KM40C");
    default:
        return QStringLiteral("unknown");
    }
}

QStringList relayModeNames()
{
    return {QStringLiteral("until-reset"), QStringLiteral("two-minutes"), QStringLiteral("three-seconds"),
            QStringLiteral("trigger")};
}

std::optional<std::uint8_t> relayModeFromText(const QString &text)
{
    qsizetype code = relayModeNames().indexOf(text);
    if (code < 0)
        code = protocol::relayModeTexts().indexOf(text);
    if (code < 0)
        return std::nullopt;
    return std::uint8_t(code);
}

QStringList fieldsReadBack(ReceiverType type)
{
    QStringList fields{field::RelayMode, field::Letter};
    if (type.reportsIndicationBits())
        fields << field::Tarvel << field::Arming;
    if (type.hasOptionsByte())
        fields << field::SilentAlarm << field::Interval << field::Indication;
    return fields;
}

Result identityResult(const QString &port, ReceiverType type)
{
    Result result;
    result.add(QStringLiteral("port"), port)
        .add(QStringLiteral("model"), modelName(type))
        .add(QStringLiteral("typeCode"), int(type.code()));
    return result;
}

Result settingsResult(const QString &port, ReceiverType type, const SettingsRecord &record)
{
    const ReceiverSettings settings = record.decode();
    Result fields;
    for (const QString &key : fieldsReadBack(type))
        fields.add(key, valueOf(settings, key));
    Result result = identityResult(port, type);
    result.add(QStringLiteral("record"), QString::fromLatin1(record.payloadDigits()));
    result.add(QStringLiteral("settings"), fields);
    return result;
}

QStringList differingFields(ReceiverType type, const SettingsRecord &expected, const SettingsRecord &kept)
{
    const ReceiverSettings wanted = expected.decode();
    const ReceiverSettings found = kept.decode();
    QStringList differing;
    for (const QString &key : fieldsReadBack(type)) {
        if (valueOf(wanted, key) != valueOf(found, key))
            differing << key;
    }
    return differing;
}

} // namespace km40ctl
