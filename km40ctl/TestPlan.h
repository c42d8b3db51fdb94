#pragma once

#include "km40ctl/SettingsFields.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace km40ctl {

// What a step of a test plan does to a unit.
enum class StepKind { Identify, Write, Verify, Adc, JumperTest, SelfTest, Spectrum };

// "identify", "write", "verify", "adc", "jumper-test", "self-test", "spectrum".
QString stepKindName(StepKind kind);
QList<StepKind> allStepKinds();

// A spectrum step's frames and limits. Levels are on the files' scale
// (capture::LevelScale::fileScale(), the `level` column of a capture's CSV).
struct SpectrumLimits {
    int frames = 10;
    int timeoutMs = 5000; // each frame, from its purge to its end
    double fromKHz = 0; // the samples checked: those whose kHz lies in [fromKHz, toKHz]
    double toKHz = 24;
    // The noise floor: the median level of every sample checked, of every frame.
    std::optional<double> noiseFloorMin;
    std::optional<double> noiseFloorMax;
    // The highest level each sample may reach, for samples 1 to 510
    // (maskLevels[k - 1]); empty: no mask.
    std::vector<double> maskLevels;
    // The mask as the plan gives it ({"level": 60} or {"reference": FILE,
    // "margin": 6}), for the reports.
    QJsonValue maskDescription;
};

// One step of a plan, with its limits.
struct PlanStep {
    StepKind kind = StepKind::Identify;
    QString name; // unique within the plan: "jumper-test closed", or as the plan names it

    QStringList models; // identify: the models the unit may be
    SettingsChange settings; // write: for every model...
    QMap<QString, SettingsChange> byModel; // ...and over that, for one model ("KM40B")
    std::optional<int> adcMin; // adc
    std::optional<int> adcMax;
    bool jumpersClosed = true; // jumper-test: closed, or open
    bool prompt = true; // jumper-test: ask the operator first (unless --no-prompt)
    SpectrumLimits spectrum;

    // The settings a write step gives a unit of `model`.
    SettingsChange settingsFor(const QString &model) const;
    // The step's limit as the reports show it.
    QJsonValue limitJson() const;
};

// A test plan as read from its file (TestPlanReader).
struct TestPlan {
    QString file; // as given
    QString name;
    QByteArray sha256; // of the file's bytes, in hexadecimal
    bool stopAtFirstFailure = true;
    QList<PlanStep> steps;

    // {"file", "name", "sha256"} for the reports.
    QJsonValue identityJson() const;
};

} // namespace km40ctl
