#pragma once

#include "km40ctl/CtlOutput.h"

#include "protocol/ReceiverType.h"
#include "protocol/SettingsRecord.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The settings' fields by one name each: the JSON key and the text output's
// key, and in kebab-case the option of write (silentAlarm, --silent-alarm).
//   relayMode    until-reset | two-minutes | three-seconds | trigger
//   letter       1..4
//   tarvel       on|off (true|false in JSON)       KM40A, KM40C read it back
//   arming       on|off                             KM40A, KM40C read it back
//   silentAlarm  on|off                             KM40B only
//   interval     60 | 40 | 30 | 20 (minutes)        KM40B only
//   indication   partitions | zones                 KM40B only
namespace km40ctl::field {
inline const QString RelayMode = QStringLiteral("relayMode");
inline const QString Letter = QStringLiteral("letter");
inline const QString Tarvel = QStringLiteral("tarvel");
inline const QString Arming = QStringLiteral("arming");
inline const QString SilentAlarm = QStringLiteral("silentAlarm");
inline const QString Interval = QStringLiteral("interval");
inline const QString Indication = QStringLiteral("indication");
} // namespace km40ctl::field

namespace km40ctl {

// What a write changes, field by field; what is not given is kept as read.
struct SettingsChange {
    std::optional<std::uint8_t> relayMode;
    std::optional<QString> letter; // "1".."4"
    std::optional<bool> tarvel;
    std::optional<bool> arming;
    std::optional<bool> silentAlarm;
    std::optional<QString> interval; // minutes, as protocol::intervalTexts() gives them
    std::optional<bool> byPartitions; // indication

    bool isEmpty() const;
    // The given fields over `controls` (the settings as read).
    protocol::SettingsControls appliedTo(protocol::SettingsControls controls) const;
    // `other`'s given fields over these.
    SettingsChange overlaidWith(const SettingsChange &other) const;
    // The given fields by their names, as read --json prints them.
    QJsonObject toJson() const;
};

// Why `change` cannot go to a receiver of `type`, or nothing: a field of the
// KM40B alone given for another model, or on a KM40B a field it does not
// report left out (a write would clear it). Fields are named as options
// ("--interval") when `asOptions`, else by their keys ("interval").
QString writeRefusal(const SettingsChange &change, protocol::ReceiverType type, bool asOptions = true);

// "KM40A", "KM40B", "KM40C", or "unknown".
QString modelName(protocol::ReceiverType type);

// The relay modes' names in code order.
QStringList relayModeNames();
// The code of a relay mode by its name or by the console's text ("Триггерный").
std::optional<std::uint8_t> relayModeFromText(const QString &text);

// The fields a receiver of `type` reports when its settings are read.
QStringList fieldsReadBack(protocol::ReceiverType type);

// port, model, typeCode.
Result identityResult(const QString &port, protocol::ReceiverType type);
// The identity, the record's four digits and the settings the model reports.
Result settingsResult(const QString &port, protocol::ReceiverType type, const protocol::SettingsRecord &record);

// The fields of fieldsReadBack(type) in which `kept` differs from `expected`.
QStringList differingFields(protocol::ReceiverType type, const protocol::SettingsRecord &expected,
                            const protocol::SettingsRecord &kept);

} // namespace km40ctl
