#pragma once

#include "km40ctl/CtlOutput.h"

#include "protocol/ReceiverType.h"
#include "protocol/SettingsRecord.h"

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
