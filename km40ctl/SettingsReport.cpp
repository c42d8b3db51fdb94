/*
 * Renders a decoded settings record as a JSON object or as lines of text. Both functions ask the
 * type the same two questions, about indication bits and the options byte, and leave out the
 * fields that do not apply, so a change to one set of fields belongs in the other too. The raw
 * digits stand beside the decoded values in both forms.
 */
#include "km40ctl/SettingsReport.h"

#include <QJsonDocument>

namespace km40ctl {

namespace {

QString recordDigits(const rxpanel::SettingsRecord &record)
{
    return QString::fromLatin1(record.payloadDigits());
}

} // namespace

QJsonObject settingsJson(const QString &port, rxpanel::ReceiverType type, const rxpanel::SettingsRecord &record)
{
    const rxpanel::ReceiverSettings settings = record.decode();
    // These keys and values differ from those of settingsResult(): the letter is "frequencyLetter"
    // here, and relayMode holds the console's text, not a name such as "two-minutes".
    QJsonObject decoded{
        {QStringLiteral("relayMode"), rxpanel::relayModeText(settings.relayMode)},
        {QStringLiteral("frequencyLetter"), int(settings.frequencyLetter)},
    };
    // A missing key says that the model does not report the setting; false would claim that it is
    // off.
    if (type.reportsIndicationBits()) {
        decoded.insert(QStringLiteral("tarvelMode"), settings.tarvelMode);
        decoded.insert(QStringLiteral("armingIndication"), settings.armingIndication);
    }
    if (type.hasOptionsByte()) {
        decoded.insert(QStringLiteral("silentAlarm"), settings.silentAlarm);
        // JSON gets the interval as a number, so its text must be plain digits: toInt() gives 0
        // for anything else. settingsText() prints the text unchanged.
        decoded.insert(QStringLiteral("linkCheckInterval"), rxpanel::intervalText(settings.linkCheckInterval).toInt());
        decoded.insert(QStringLiteral("indication"),
                       settings.byPartitions ? QStringLiteral("partitions") : QStringLiteral("zones"));
    }
    return QJsonObject{
        {QStringLiteral("port"), port},
        {QStringLiteral("model"), type.modelText()},
        {QStringLiteral("typeCode"), int(type.code())},
        {QStringLiteral("record"), recordDigits(record)},
        {QStringLiteral("settings"), decoded},
    };
}

QString settingsText(rxpanel::ReceiverType type, const rxpanel::SettingsRecord &record)
{
    const rxpanel::ReceiverSettings settings = record.decode();
    const auto yesNo = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    // The order of these appends is the order of the lines.
    QString text;
    text += QStringLiteral("model: %1\n").arg(type.modelText());
    text += QStringLiteral("record: %1\n").arg(recordDigits(record));
    text += QStringLiteral("relay: %1\n").arg(rxpanel::relayModeText(settings.relayMode));
    text += QStringLiteral("letter: %1\n").arg(settings.frequencyLetter);
    if (type.reportsIndicationBits()) {
        text += QStringLiteral("tarvel: %1\n").arg(yesNo(settings.tarvelMode));
        text += QStringLiteral("arming: %1\n").arg(yesNo(settings.armingIndication));
    }
    if (type.hasOptionsByte()) {
        text += QStringLiteral("silent-alarm: %1\n").arg(yesNo(settings.silentAlarm));
        text += QStringLiteral("interval: %1\n").arg(rxpanel::intervalText(settings.linkCheckInterval));
        text += QStringLiteral("indication: %1\n")
                    .arg(settings.byPartitions ? QStringLiteral("partitions") : QStringLiteral("zones"));
    }
    return text;
}

} // namespace km40ctl
