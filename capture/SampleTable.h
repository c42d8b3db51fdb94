#pragma once

#include "capture/Samples.h"

#include <QByteArray>

#include <cstdint>

namespace capture {

// A frame's spectrum as CSV rows: the samples the plot draws (indices 1 to
// 510), one a row, with the columns
//   frame,index,kHz,byte,value,jumperByte,buttonByte,level
// frame counts from 1; kHz is where the plot's axis puts the sample (sample
// k at x = 40 + 2k on the 1024-pixel grid over 0..24 kHz: k * 24/512), with a
// '.' as decimal point; byte is the sample as received, value the signed
// value the plot's height uses (sampleValue); jumperByte and buttonByte are
// the status bytes in front of the frame's marker; level is the sample's
// level on the files' scale (LevelScale::fileScale()), higher for stronger,
// last so that the columns before it stand where they always stood. Numbers
// are decimal.
class SampleTable {
public:
    static constexpr int FirstIndex = 1;
    static constexpr int SamplesPerFrame = 510;
    static constexpr double KilohertzPerSample = 24.0 / 512;

    // The column names and a line end.
    static QByteArray headerLine();
    // "0.046875" for sample 1, always six decimals.
    static QByteArray kilohertzText(int index);
    // The frame's SamplesPerFrame rows, each with its line end.
    static QByteArray frameRows(int frame, const SampleArray &samples, std::uint8_t jumperByte,
                                std::uint8_t buttonByte);
};

} // namespace capture
