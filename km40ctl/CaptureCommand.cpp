/*
 * Captures analyzer frames from an open port into an output file, either as CSV rows or as the
 * received bytes. run() switches the receiver into analyzer mode when asked, hands over to one of
 * the two capture loops and prints a summary once that loop returns Ok. Both loops set
 * frameWritten_ when a frame is in whole, and committed() reads it to choose between keeping and
 * discarding the output. Failures are reported where they are found, and the exit code travels
 * back up.
 */
#include "km40ctl/CaptureCommand.h"

#include "km40ctl/CaptureProgress.h"
#include "km40ctl/CommandFailures.h"
#include "km40ctl/CtlOutput.h"
#include "km40ctl/CtlSignals.h"
#include "km40ctl/FrameWatch.h"
#include "km40ctl/TextView.h"

#include "capture/CaptureLoop.h"
#include "capture/SampleTable.h"
#include "outputfile/OutputFile.h"
#include "protocol/ConsoleSession.h"

#include <QElapsedTimer>

namespace km40ctl {

namespace {

// The analyzer stream's sync marker: 03h, 04h, ... 1Fh.
QByteArray syncMarker()
{
    QByteArray marker;
    for (int k = 0; k < capture::SyncMarkerLength; ++k)
        marker += char(capture::SyncMarkerFirstByte + k);
    return marker;
}

} // namespace

ExitCode CaptureCommand::run()
{
    if (request_.analyzer) {
        TextView view;
        protocol::ConsoleSession session(port_, view);
        if (session.enterAnalyzerMode() != protocol::ConsoleSession::Outcome::Done) {
            Output::fail(unconfirmed(request_.port, protocol::CommandCode::AnalyzerMode, port_));
            return NotConfirmed;
        }
        Output::notice(QStringLiteral("%1: the receiver is in analyzer mode").arg(request_.port));
    }
    // An empty rawFile means CSV: the option parser accepts exactly one of the two file names.
    const ExitCode status = request_.rawFile.isEmpty() ? captureFrames() : recordStream();
    if (status != Ok)
        return status;
    Result summary;
    summary.add(QStringLiteral("port"), request_.port)
        .add(QStringLiteral("frames"), request_.frames)
        .add(QStringLiteral("format"), request_.rawFile.isEmpty() ? QStringLiteral("csv") : QStringLiteral("raw"))
        .add(QStringLiteral("file"), request_.outputFile())
        .add(QStringLiteral("bytes"), double(output_.bytesWritten()));
    // With the data on standard output, the summary goes nowhere.
    if (request_.dataOnStdout())
        return Ok;
    return Output::printResult(summary) ? Ok : IoError;
}

Result CaptureCommand::framesDetails(int frame) const
{
    Result details;
    details.add(QStringLiteral("port"), request_.port).add(QStringLiteral("frame"), frame);
    return details;
}

// Reports the loss first, then settles the output, so a failed commit turns the exit code from
// NotConfirmed into IoError.
ExitCode CaptureCommand::lineLost(int frame)
{
    Output::fail({QStringLiteral("line-lost"),
                  QStringLiteral("%1: line lost (frame %2 of %3)").arg(request_.port).arg(frame).arg(request_.frames),
                  framesDetails(frame)});
    return committed(NotConfirmed);
}

ExitCode CaptureCommand::noStream(int frame)
{
    Output::fail({QStringLiteral("no-stream"),
                  QStringLiteral("%1: no analyzer stream (frame %2 of %3 did not come)")
                      .arg(request_.port)
                      .arg(frame)
                      .arg(request_.frames),
                  framesDetails(frame)});
    return committed(NotConfirmed);
}

ExitCode CaptureCommand::committed(ExitCode status)
{
    if (!frameWritten_) {
        output_.discard();
        return status;
    }
    if (output_.commit())
        return status;
    Output::fail(outputFailed(output_.errorString()));
    return IoError;
}

// The error text is read before discard(), and unlike committed() this drops the output even when
// whole frames went in.
ExitCode CaptureCommand::writeFailed()
{
    Output::fail(outputFailed(output_.errorString()));
    output_.discard();
    return IoError;
}

ExitCode CaptureCommand::captureFrames()
{
    using capture::SampleTable;
    // The header goes out before any frame, but frameWritten_ stays false, so a capture without
    // frames discards it with the rest.
    if (!output_.write(SampleTable::headerLine()))
        return writeFailed();
    capture::FrameCapture frame;
    CaptureProgress progress(request_.frames);
    for (int number = 1; number <= request_.frames; ++number) {
        // A new watch for each frame gives each its own timeout.
        FrameWatch watch(port_, frame, request_.timeoutMs);
        capture::runCapture(port_, frame, watch);
        // The order decides what is reported: a signal or a lost line may also leave the frame
        // incomplete, and must not be told as a missing stream.
        if (watch.stop() == FrameWatch::Stop::Signal)
            return committed(Ok); // the status is the signal's
        if (watch.stop() == FrameWatch::Stop::LineLost)
            return lineLost(number);
        if (!frame.synced())
            return noStream(number);
        // Entries before FirstIndex do not count as samples, so a frame must hold FirstIndex +
        // SamplesPerFrame entries to be written.
        const int samples = frame.sampleCount() - SampleTable::FirstIndex;
        if (samples < SampleTable::SamplesPerFrame) {
            Output::fail({QStringLiteral("short-frame"),
                          QStringLiteral("%1: frame %2 of %3 ended short: %4 of %5 samples came; not written")
                              .arg(request_.port)
                              .arg(number)
                              .arg(request_.frames)
                              .arg(samples)
                              .arg(SampleTable::SamplesPerFrame),
                          framesDetails(number)});
            return committed(NotConfirmed);
        }
        if (!output_.write(SampleTable::frameRows(number, frame.samples(), watch.jumperByte(), watch.buttonByte())))
            return writeFailed();
        frameWritten_ = true;
        progress.frameDone(number);
    }
    return committed(Ok);
}

ExitCode CaptureCommand::recordStream()
{
    // One purge, then every byte as it comes: a capture per frame would purge
    // the line between frames and leave gaps in the recording. The recording
    // ends once it holds the frames asked for whole, up to the next marker.
    const QByteArray marker = syncMarker();
    QByteArray unsearched; // the tail still to look for markers in
    // Set to false by the tap at the first failed write; later bytes are then skipped, so the
    // recording gets no hole in it.
    bool writeOk = true;
    port_.setReceiveTap([&](QByteArrayView bytes) {
        unsearched.append(bytes);
        if (writeOk)
            writeOk = output_.write(bytes);
    });
    // The tap holds references to this function's locals, so each way out must clear it before
    // they go.
    const auto untapped = [this](ExitCode status) {
        port_.setReceiveTap({});
        return status;
    };
    port_.purge();
    CaptureProgress progress(request_.frames);
    // Frames lie between markers, so N frames take N + 1 of them: with frames = 2 the loop runs
    // until the third marker.
    int markers = 0;
    QElapsedTimer waited;
    waited.start();
    while (markers <= request_.frames) {
        if (pendingSignal() != 0)
            return untapped(committed(Ok));
        // Before the first marker the frame number is 1; after that the marker count is the number
        // of the frame under way.
        if (port_.lineLost() || port_.checkLine())
            return untapped(lineLost(std::max(markers, 1)));
        if (waited.elapsed() > request_.timeoutMs)
            return untapped(noStream(std::max(markers, 1)));
        port_.readReply();
        if (!writeOk) {
            // A full disk ends a recording: what was written before stays.
            Output::fail(outputFailed(output_.errorString()));
            port_.setReceiveTap({});
            if (!output_.commitWritten())
                Output::fail(outputFailed(output_.errorString()));
            return IoError;
        }
        for (qsizetype at = unsearched.indexOf(marker); at >= 0; at = unsearched.indexOf(marker)) {
            ++markers;
            frameWritten_ = markers > 1;
            if (markers > 1)
                progress.frameDone(markers - 1);
            // The clock restarts at each marker, so the timeout holds from marker to marker.
            waited.restart();
            unsearched.remove(0, at + 1);
        }
        // The last bytes stay, one fewer than a marker has, in case a marker is split between two
        // reads: with the 29 bytes 03h to 1Fh, 28 are kept.
        if (unsearched.size() >= marker.size())
            unsearched.remove(0, unsearched.size() - marker.size() + 1);
    }
    return untapped(committed(Ok));
}

} // namespace km40ctl
