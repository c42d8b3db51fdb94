#pragma once

#include "rxpanel/ReceiverType.h"
#include "rxpanel/SettingsRecord.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace km40ctl {

// The settings a receiver of `type` keeps, as JSON: only the fields that
// apply to its model, texts as the console shows them.
QJsonObject settingsJson(const QString &port, rxpanel::ReceiverType type, const rxpanel::SettingsRecord &record);

// The same as "name: value" lines for a person.
QString settingsText(rxpanel::ReceiverType type, const rxpanel::SettingsRecord &record);

} // namespace km40ctl
