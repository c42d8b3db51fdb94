/*
 * Carries receiver settings between three forms: the decoded record, a partial change whose empty
 * optionals mean "keep", and the JSON or control texts that go out. On the way out,
 * fieldsReadBack() names the keys of a model and valueOf() fetches each one, both for the printed
 * settings and for the comparison of two records. On the way in, changes can be merged, tested
 * against the model by writeRefusal() and laid over the control texts. Nothing here keeps state or
 * touches the port.
 */
#include "km40ctl/SettingsFields.h"

namespace km40ctl {

using protocol::ReceiverSettings;
using protocol::ReceiverType;
using protocol::SettingsRecord;

namespace {

// A key without a branch here gives JSON null on both sides of differingFields(), so its
// differences would go unseen; a key added to fieldsReadBack() needs a branch too.
QJsonValue valueOf(const ReceiverSettings &settings, const QString &key)
{
    // value() gives an empty string for a code past the end of the list, where at() would assert.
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
    // The record holds a code and not minutes, so the code goes through the console's text to
    // become a number.
    if (key == field::Interval)
        return protocol::intervalText(settings.linkCheckInterval).toInt();
    if (key == field::Indication)
        return settings.byPartitions ? QStringLiteral("partitions") : QStringLiteral("zones");
    return QJsonValue();
}

} // namespace

bool SettingsChange::isEmpty() const
{
    // Each test asks whether a field was given, not what it holds: a change that only turns tarvel
    // off is not empty.
    return !relayMode && !letter && !tarvel && !arming && !silentAlarm && !interval && !byPartitions;
}

protocol::SettingsControls SettingsChange::appliedTo(protocol::SettingsControls controls) const
{
    // The relay mode is held as a code but the controls want the console's text, so it alone is
    // converted; the other fields already have the controls' form.
    if (relayMode)
        controls.relayText = protocol::relayModeText(*relayMode);
    controls.letterText = letter.value_or(controls.letterText);
    controls.intervalText = interval.value_or(controls.intervalText);
    controls.tarvelMode = tarvel.value_or(controls.tarvelMode);
    controls.armingIndication = arming.value_or(controls.armingIndication);
    controls.silentAlarm = silentAlarm.value_or(controls.silentAlarm);
    controls.byPartitions = byPartitions.value_or(controls.byPartitions);
    return controls;
}

// Where both give a field, `other` wins: letter "1" and interval "60" overlaid with letter "3"
// become letter "3" and interval "60".
SettingsChange SettingsChange::overlaidWith(const SettingsChange &other) const
{
    SettingsChange change = *this;
    // `given` is tested as an optional, so a given false still replaces a true.
    const auto over = [](auto &field, const auto &given) {
        if (given)
            field = given;
    };
    over(change.relayMode, other.relayMode);
    over(change.letter, other.letter);
    over(change.tarvel, other.tarvel);
    over(change.arming, other.arming);
    over(change.silentAlarm, other.silentAlarm);
    over(change.interval, other.interval);
    over(change.byPartitions, other.byPartitions);
    return change;
}

QJsonObject SettingsChange::toJson() const
{
    QJsonObject object;
    if (relayMode)
        object.insert(field::RelayMode, relayModeNames().value(*relayMode));
    // Letter and interval are kept as texts but printed as numbers, to match what valueOf() gives
    // for a record.
    if (letter)
        object.insert(field::Letter, letter->toInt());
    if (tarvel)
        object.insert(field::Tarvel, *tarvel);
    if (arming)
        object.insert(field::Arming, *arming);
    if (silentAlarm)
        object.insert(field::SilentAlarm, *silentAlarm);
    if (interval)
        object.insert(field::Interval, interval->toInt());
    if (byPartitions)
        object.insert(field::Indication, *byPartitions ? QStringLiteral("partitions") : QStringLiteral("zones"));
    return object;
}

// An empty string means that the write may go ahead.
QString writeRefusal(const SettingsChange &change, ReceiverType type, bool asOptions)
{
    const auto named = [asOptions](const QString &key, const char *option) {
        return asOptions ? QLatin1String(option) : key;
    };
    if (!type.hasOptionsByte()) {
        const QList<std::pair<QString, bool>> km40bOnly{
            {named(field::SilentAlarm, "--silent-alarm"), change.silentAlarm.has_value()},
            {named(field::Interval, "--interval"), change.interval.has_value()},
            {named(field::Indication, "--indication"), change.byPartitions.has_value()},
        };
        // The first field given in list order is the one named: with both the silent alarm and the
        // interval given, only the silent alarm is reported.
        for (const auto &[name, given] : km40bOnly) {
            if (given)
                return QStringLiteral("%1 does not apply to the %2 (KM40B only); nothing written")
                    .arg(name, modelName(type));
        }
        return QString();
    }
    // Only models with an options byte get this far. Both fields must be given, since one alone
    // would still leave the other unknown.
    if (!type.reportsIndicationBits() && (!change.arming || !change.tarvel))
        return QStringLiteral("a %1 needs %2 and %3 on every write: it does not report them, so they cannot be "
                              "kept as read; nothing written")
            .arg(modelName(type), asOptions ? QStringLiteral("--arming on|off") : field::Arming,
                 asOptions ? QStringLiteral("--tarvel on|off") : field::Tarvel);
    return QString();
}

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
    // Both lists stand in code order, so the position found is the code: "two-minutes" gives 1 and
    // "trigger" gives 3. The match is exact, case included.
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
    // Only reported fields are added, so a decoded value that the model never sent is not shown as
    // a setting.
    for (const QString &key : fieldsReadBack(type))
        fields.add(key, valueOf(settings, key));
    Result result = identityResult(port, type);
    result.add(QStringLiteral("record"), QString::fromLatin1(record.payloadDigits()));
    result.add(QStringLiteral("settings"), fields);
    return result;
}

QStringList differingFields(ReceiverType type, const SettingsRecord &expected, const SettingsRecord &kept)
{
    // Decoded fields are compared and not the raw digits, so a difference in something the model
    // does not report is not counted.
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
