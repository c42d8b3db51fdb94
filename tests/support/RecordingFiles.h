#pragma once

#include "capture/FrameCapture.h"
#include "seriallink/RxBlock.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>

// Recordings of the analyzer stream for the playback tests; needs the capture
// library.
namespace recordingfiles {

inline QByteArray marker()
{
    QByteArray bytes;
    for (int k = 0; k < capture::SyncMarkerLength; ++k)
        bytes.append(char(capture::SyncMarkerFirstByte + k));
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

// `count` whole frames back to back and nothing after them: the recording
// ends right after the last frame's samples.
inline QByteArray frames(int count, int samples = 600)
{
    QByteArray bytes;
    for (int k = 0; k < count; ++k)
        bytes += frame(k, samples);
    return bytes;
}

// A recording with its index, as a window makes one: the bytes that each
// capture read, one after the other.
struct IndexedRecording {
    QByteArray bytes;
    QByteArray index;
};

// The index of captures that read `captures` one after the other: each
// begins where the last read ended, and reads a port's block at a time,
// 23 ms apart, with 100 ms between captures.
inline IndexedRecording indexed(const QList<QByteArray> &captures)
{
    IndexedRecording recording{{}, "km40-stream-index 1\n"};
    qint64 ms = 0;
    for (const QByteArray &capture : captures) {
        recording.index += "C " + QByteArray::number(recording.bytes.size()) + ' ' + QByteArray::number(ms) + '\n';
        for (qsizetype at = 0; at < capture.size();) {
            at = std::min<qsizetype>(at + seriallink::RxBufferSize, capture.size());
            ms += 23;
            recording.index +=
                "R " + QByteArray::number(recording.bytes.size() + at) + ' ' + QByteArray::number(ms) + '\n';
        }
        recording.bytes += capture;
        ms += 100;
    }
    return recording;
}

// The bytes a live capture of frame `k` reads: the rest of a frame before
// it, the frame, and the next frame's status bytes and marker, which end it.
inline QByteArray capturedFrame(int k, int samples = 600)
{
    return QByteArray(40, char(0x55)) + frame(k, samples) + frame(k + 1, 8);
}

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace recordingfiles
