#pragma once

#include "capture/FrameCapture.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// Recordings of the analyzer stream for the playback tests; needs the capture
// library.
namespace recordingfiles {

inline QByteArray marker()
{
    QByteArray bytes;
    for (int k = 0; k < spectrum::SyncMarkerLength; ++k)
        bytes.append(char(spectrum::SyncMarkerFirstByte + k));
    return bytes;
}

// The value of sample `i` of frame `frame`: a ramp that starts at a value of
// the frame's own and holds no marker byte.
inline char rampSample(int frame, int i)
{
    return char(0x20 + (i + frame * 7) % 0xD0);
}

// Frame `frame`: status bytes, the marker, `samples` ramp samples.
inline QByteArray frame(int frame, int samples = 600)
{
    QByteArray bytes;
    bytes.append(char(0x80 | (frame & 0x0F))).append(char(0xF1)).append('\0').append(marker());
    for (int i = 0; i < samples; ++i)
        bytes.append(rampSample(frame, i));
    return bytes;
}

// `count` whole frames: each followed by the next one's head, the last by a
// head of its own.
inline QByteArray wholeFrames(int count, int samples = 600)
{
    QByteArray bytes;
    for (int k = 0; k < count; ++k)
        bytes += frame(k, samples);
    return bytes + frame(count, 0);
}

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace recordingfiles
