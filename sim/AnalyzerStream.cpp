/*
 * Builds simulated receiver frames from the time the caller passes in, keeping no clock of its
 * own. Status bytes are computed from the settings and that time, then joined with the marker and
 * the generated samples; garbage mode draws from the seeded random generator instead, at the same
 * length.
 */
#include "sim/AnalyzerStream.h"

#include <algorithm>

namespace sim {

namespace {

long long stepsAt(double seconds, int periodMs)
{
    // Whole periods elapsed; a period of 0 yields step 0, which leaves the status bytes unchanged.
    return periodMs > 0 ? (long long)(std::max(0.0, seconds) * 1000.0 / periodMs) : 0;
}

} // namespace

QByteArray AnalyzerStream::syncMarker()
{
    QByteArray marker(SyncMarkerLength, '\0');
    for (int k = 0; k < SyncMarkerLength; ++k)
        marker[k] = char(SpectrumGenerator::MarkerStart + k);
    return marker;
}

AnalyzerStream::AnalyzerStream(const StreamSettings &settings)
    : settings_(settings)
    , spectrum_(settings.samplesPerFrame, settings.seed)
    , random_(settings.seed)
{
    // Takes over the generator's own sample count, so that frameLength() matches what samples() is
    // expected to deliver.
    settings_.samplesPerFrame = spectrum_.sampleCount();
}

std::uint8_t AnalyzerStream::jumperByteAt(double seconds) const
{
    const int shift = int(stepsAt(seconds, settings_.jumperWalkMs) % 8);
    const unsigned byte = settings_.jumperByte;
    // Rotation within eight bits: 0x81 with shift 1 gives 0x102 | 0x01, masked to 0x03.
    return std::uint8_t((byte << shift | byte >> (8 - shift)) & 0xFF);
}

std::uint8_t AnalyzerStream::buttonByteAt(double seconds) const
{
    const bool toggled = stepsAt(seconds, settings_.buttonToggleMs) % 2 == 1;
    return std::uint8_t(settings_.buttonByte ^ (toggled ? 0x01 : 0x00));
}

QByteArray AnalyzerStream::nextFrame(double seconds)
{
    if (settings_.garbage)
        return garbage();
    QByteArray frame;
    frame.reserve(frameLength());
    frame.append(char(jumperByteAt(seconds)));
    frame.append(char(buttonByteAt(seconds)));
    frame.append(char(SpareByte));
    frame.append(syncMarker());
    frame.append(spectrum_.samples(seconds));
    return frame;
}

QByteArray AnalyzerStream::garbage()
{
    QByteArray bytes(frameLength(), '\0');
    for (char &byte : bytes) {
        std::uint8_t value = std::uint8_t(random_() & 0xFF);
        // Without its first byte no marker can occur anywhere, even across two blocks.
        if (value == SpectrumGenerator::MarkerStart)
            value = 0xFC;
        byte = char(value);
    }
    return bytes;
}

} // namespace sim
