#pragma once

#include "km40ctl/TestPlan.h"

#include "capture/Samples.h"

#include <QJsonValue>
#include <QString>

#include <vector>

namespace km40ctl {

// A spectrum step's frames held against its limits, in levels on the files'
// scale (the `level` column of a capture's CSV): the noise floor, the median
// level of every sample in the step's range of every frame, and the sample
// that stands highest over the mask (or, without a mask, the highest level).
struct SpectrumCheck {
    int frames = 0;
    double noiseFloor = 0;
    // The sample highest over the mask: its frame (from 1), index, kHz,
    // level, and the mask's level there (the sample's own without a mask).
    int peakFrame = 0;
    int peakIndex = 0;
    double peakKHz = 0;
    int peakLevel = 0;
    double peakMask = 0;
    int samplesOverMask = 0; // of every frame
    bool floorPassed = true;
    bool maskPassed = true;

    bool passed() const { return floorPassed && maskPassed; }
    // {"frames", "noiseFloor", "peak": {"frame", "index", "kHz", "level", "mask"}, "overMask"}
    QJsonValue valueJson(const SpectrumLimits &limits) const;
    // "noise floor -22 (max -10); highest over the mask level 98 at 6.047 kHz (frame 3), mask 100"
    QString text(const SpectrumLimits &limits) const;
};

// `frames` must hold at least one frame of whole traces (samples 1 to 510).
SpectrumCheck checkSpectrum(const std::vector<capture::SampleArray> &frames, const SpectrumLimits &limits);

} // namespace km40ctl
