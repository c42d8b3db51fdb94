/*
 * Judges captured traces in a single pass over the samples: it collects the levels in range,
 * counts those above the mask and remembers the one that stands out most, then takes the median as
 * the noise floor and sets the two verdicts. The result does not record which limits applied, so
 * valueJson() and text() must be given the same limits as checkSpectrum() to describe it
 * correctly.
 */
#include "km40ctl/SpectrumCheck.h"

#include "capture/LevelScale.h"
#include "capture/SampleTable.h"
#include "capture/TraceStatistics.h"

#include <QJsonObject>

#include <algorithm>

namespace km40ctl {

namespace {

QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// Gives "min -30, max -10" with both limits set, one part with one, and an empty string with none.
QString floorLimitText(const SpectrumLimits &limits)
{
    QStringList parts;
    if (limits.noiseFloorMin)
        parts << QStringLiteral("min %1").arg(number(*limits.noiseFloorMin));
    if (limits.noiseFloorMax)
        parts << QStringLiteral("max %1").arg(number(*limits.noiseFloorMax));
    return parts.join(QStringLiteral(", "));
}

} // namespace

SpectrumCheck checkSpectrum(const std::vector<capture::SampleArray> &frames, const SpectrumLimits &limits)
{
    constexpr capture::LevelScale Levels = capture::LevelScale::fileScale();
    const bool masked = !limits.maskLevels.empty();
    SpectrumCheck check;
    check.frames = int(frames.size());
    std::vector<int> levels;
    // Under a mask every excess may be negative, so a starting peak of 0 would never be beaten;
    // the flag lets the first sample in range set it.
    bool peakFound = false;
    double peakExcess = 0;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        for (int k = capture::SampleTable::FirstIndex; k <= capture::TraceLength; ++k) {
            const double kHz = k * capture::SampleTable::KilohertzPerSample;
            // Both ends of the range belong to it.
            if (kHz < limits.fromKHz || kHz > limits.toKHz)
                continue;
            const int level = Levels.level(frames[f][std::size_t(k)]);
            levels.push_back(level);
            // Samples count from 1 but the mask's levels from 0, so sample 1 is held against
            // maskLevels[0]; a mask needs a level for each sample in range.
            const double mask = masked ? limits.maskLevels[std::size_t(k - 1)] : level;
            const double excess = masked ? level - mask : level;
            // A level equal to the mask is not over it: 100 against 100 has an excess of 0.
            if (masked && excess > 0)
                ++check.samplesOverMask;
            // The strict comparison keeps the first of equal peaks, thus the earliest frame and in
            // it the lowest index.
            if (!peakFound || excess > peakExcess) {
                peakFound = true;
                peakExcess = excess;
                check.peakFrame = int(f) + 1;
                check.peakIndex = k;
                check.peakKHz = kHz;
                check.peakLevel = level;
                check.peakMask = mask;
            }
        }
    }
    // Without a sample there is no median, and middle - 1 below would wrap around.
    if (levels.empty())
        return check;
    std::sort(levels.begin(), levels.end());
    const std::size_t middle = levels.size() / 2;
    // An even count averages the two middle levels: -24, -22, -21, -10 gives -21.5. Dividing by
    // 2.0 keeps the half.
    check.noiseFloor = levels.size() % 2 == 1 ? levels[middle] : (levels[middle - 1] + levels[middle]) / 2.0;
    // A limit that is not set passes, and a floor exactly on a limit passes too.
    check.floorPassed = (!limits.noiseFloorMin || check.noiseFloor >= *limits.noiseFloorMin)
        && (!limits.noiseFloorMax || check.noiseFloor <= *limits.noiseFloorMax);
    check.maskPassed = check.samplesOverMask == 0;
    return check;
}

QJsonValue SpectrumCheck::valueJson(const SpectrumLimits &limits) const
{
    QJsonObject peak{{QStringLiteral("frame"), peakFrame},
                     {QStringLiteral("index"), peakIndex},
                     {QStringLiteral("kHz"), peakKHz},
                     {QStringLiteral("level"), peakLevel}};
    // Without a mask peakMask only repeats the level, so the key is left out.
    if (!limits.maskLevels.empty())
        peak.insert(QStringLiteral("mask"), peakMask);
    QJsonObject value{
        {QStringLiteral("frames"), frames}, {QStringLiteral("noiseFloor"), noiseFloor}, {QStringLiteral("peak"), peak}};
    if (!limits.maskLevels.empty())
        value.insert(QStringLiteral("overMask"), samplesOverMask);
    return value;
}

QString SpectrumCheck::text(const SpectrumLimits &limits) const
{
    QString text = QStringLiteral("noise floor %1").arg(number(noiseFloor));
    if (limits.noiseFloorMin || limits.noiseFloorMax)
        text +=
            QStringLiteral(" (%1%2)").arg(floorPassed ? QString() : QStringLiteral("outside "), floorLimitText(limits));
    const QString where = QStringLiteral("level %1 at %2 kHz (frame %3)")
                              .arg(peakLevel)
                              .arg(QString::number(peakKHz, 'f', 3))
                              .arg(peakFrame);
    if (limits.maskLevels.empty())
        return text + QStringLiteral("; highest %1").arg(where);
    // When all samples pass, the largest excess is the one nearest zero: 98 under a mask of 100
    // (-2) is chosen before 50 under 60 (-10).
    if (maskPassed)
        return text + QStringLiteral("; closest to the mask %1, mask %2").arg(where, number(peakMask));
    return text
        + QStringLiteral("; %1 samples over the mask, the highest %2, mask %3")
              .arg(samplesOverMask)
              .arg(where, number(peakMask));
}

} // namespace km40ctl
