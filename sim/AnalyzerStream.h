#pragma once

#include "sim/SpectrumGenerator.h"

#include <QByteArray>

#include <cstdint>
#include <random>

namespace sim {

struct StreamSettings {
    int samplesPerFrame = 512;
    // The status bytes before the marker: bit n of the jumper byte is jumper
    // Jn; bit 0 of the button byte is the button, bits 1..3 jumpers J8..J10.
    std::uint8_t jumperByte = 0x81;
    std::uint8_t buttonByte = 0x00;
    // The button is pressed and released every this many ms (0: never);
    // the jumper byte rotates left by one bit every this many ms (0: never).
    int buttonToggleMs = 2000;
    int jumperWalkMs = 0;
    // Random bytes, and never a marker, in place of frames.
    bool garbage = false;
    std::uint32_t seed = 1;
};

// The byte stream of a receiver in analyzer mode, one frame at a time:
// the jumper byte, the button byte, a spare byte, the 29-byte sync marker
// (03h, 04h, ... 1Fh) and the spectrum samples.
class AnalyzerStream {
public:
    static constexpr int SyncMarkerLength = 29;
    static constexpr int StatusLength = 3;
    static constexpr std::uint8_t SpareByte = 0x00;

    static QByteArray syncMarker();

    explicit AnalyzerStream(const StreamSettings &settings = {});

    // The next frame as it stands `seconds` after the stream started; in the
    // garbage mode as many random bytes, none of them 03h.
    QByteArray nextFrame(double seconds);

    int frameLength() const { return StatusLength + SyncMarkerLength + settings_.samplesPerFrame; }
    std::uint8_t jumperByteAt(double seconds) const;
    std::uint8_t buttonByteAt(double seconds) const;

private:
    QByteArray garbage();

    StreamSettings settings_;
    SpectrumGenerator spectrum_;
    std::mt19937 random_;
};

} // namespace sim
