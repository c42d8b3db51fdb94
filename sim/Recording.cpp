/*
 * Cuts a recording held in memory down to the stretch that loops cleanly, by locating its
 * outermost sync markers.
 */
#include "sim/Recording.h"

#include "sim/AnalyzerStream.h"

namespace sim {

QByteArray wholeFramesOf(const QByteArray &recording)
{
    const QByteArray marker = AnalyzerStream::syncMarker();
    // The search starts past one status length, so that `begin` below cannot become negative.
    const qsizetype first = recording.indexOf(marker, AnalyzerStream::StatusLength);
    const qsizetype last = recording.lastIndexOf(marker);
    if (first < 0 || last <= first)
        return recording;
    const qsizetype begin = first - AnalyzerStream::StatusLength;
    const qsizetype end = last - AnalyzerStream::StatusLength;
    return recording.mid(begin, end - begin);
}

} // namespace sim
