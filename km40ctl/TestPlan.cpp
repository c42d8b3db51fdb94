/*
 * Gives the plan's types their text and JSON forms, and works out the settings a write step has
 * for one model. The step names serve in both directions: messages print them, and the plan reader
 * finds a kind by comparing names over allStepKinds(). A new kind therefore needs a name, a place
 * in that list and a limit.
 */
#include "km40ctl/TestPlan.h"

#include <QJsonArray>
#include <QJsonObject>

namespace km40ctl {

// These texts are also what a plan file writes under "step", so changing one changes which plans
// can be read.
QString stepKindName(StepKind kind)
{
    switch (kind) {
    case StepKind::Identify:
        return QStringLiteral("identify");
    case StepKind::Write:
        return QStringLiteral("write");
    case StepKind::Verify:
        return QStringLiteral("verify");
    case StepKind::Adc:
        return QStringLiteral("adc");
    case StepKind::JumperTest:
        return QStringLiteral("jumper-test");
    case StepKind::SelfTest:
        return QStringLiteral("self-test");
    case StepKind::Spectrum:
        return QStringLiteral("spectrum");
    }
    return QString();
}

// Kept by hand beside the enumeration: a kind left out here is an unknown step to the plan reader.
QList<StepKind> allStepKinds()
{
    return {StepKind::Identify,   StepKind::Write,    StepKind::Verify,  StepKind::Adc,
            StepKind::JumperTest, StepKind::SelfTest, StepKind::Spectrum};
}

// A model without an entry in byModel gets the common settings unchanged.
SettingsChange PlanStep::settingsFor(const QString &model) const
{
    const auto own = byModel.constFind(model);
    return own == byModel.cend() ? settings : settings.overlaidWith(*own);
}

// The shape follows the kind: an object where the step has values to show, a plain text for verify
// and self-test.
QJsonValue PlanStep::limitJson() const
{
    switch (kind) {
    case StepKind::Identify:
        return QJsonObject{{QStringLiteral("models"), QJsonArray::fromStringList(models)}};
    case StepKind::Write: {
        QJsonObject limit{{QStringLiteral("settings"), settings.toJson()}};
        if (!byModel.isEmpty()) {
            QJsonObject models;
            for (auto model = byModel.cbegin(); model != byModel.cend(); ++model)
                models.insert(model.key(), model->toJson());
            limit.insert(QStringLiteral("byModel"), models);
        }
        return limit;
    }
    case StepKind::Verify:
        return QStringLiteral("the record written");
    // A limit that was not given is left out: an adc step with just a minimum of 100 gives {"min":
    // 100}.
    case StepKind::Adc: {
        QJsonObject limit;
        if (adcMin)
            limit.insert(QStringLiteral("min"), *adcMin);
        if (adcMax)
            limit.insert(QStringLiteral("max"), *adcMax);
        return limit;
    }
    case StepKind::JumperTest:
        return QJsonObject{
            {QStringLiteral("jumpers"), jumpersClosed ? QStringLiteral("closed") : QStringLiteral("open")}};
    case StepKind::SelfTest:
        return QStringLiteral("confirmed");
    case StepKind::Spectrum: {
        QJsonObject limit{{QStringLiteral("frames"), spectrum.frames},
                          {QStringLiteral("fromKHz"), spectrum.fromKHz},
                          {QStringLiteral("toKHz"), spectrum.toKHz}};
        QJsonObject floor;
        if (spectrum.noiseFloorMin)
            floor.insert(QStringLiteral("min"), *spectrum.noiseFloorMin);
        if (spectrum.noiseFloorMax)
            floor.insert(QStringLiteral("max"), *spectrum.noiseFloorMax);
        if (!floor.isEmpty())
            limit.insert(QStringLiteral("noiseFloor"), floor);
        if (!spectrum.maskDescription.isUndefined())
            limit.insert(QStringLiteral("mask"), spectrum.maskDescription);
        return limit;
    }
    }
    return QJsonValue();
}

QJsonValue TestPlan::identityJson() const
{
    // The digest is hexadecimal text, so Latin-1 holds all of it. The name is optional in a plan
    // and is left out when empty.
    QJsonObject identity{{QStringLiteral("file"), file}, {QStringLiteral("sha256"), QString::fromLatin1(sha256)}};
    if (!name.isEmpty())
        identity.insert(QStringLiteral("name"), name);
    return identity;
}

} // namespace km40ctl
