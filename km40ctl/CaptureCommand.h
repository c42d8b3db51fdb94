#pragma once

#include "km40ctl/CtlOptions.h"
#include "km40ctl/CtlOutput.h"
#include "km40ctl/ExitCode.h"

#include "outputfile/OutputFile.h"
#include "seriallink/SerialPort.h"

namespace km40ctl {

// capture on an open port into an output that is already open: the frames'
// spectrum as CSV (capture::SampleTable), or the bytes as received. Each
// frame is written as it comes; whatever ends the capture (its end, a signal,
// a lost line, a frame that does not come whole) the frames written so far
// are kept whole, and a capture that got none leaves the target as it was. A failed write exits IoError; a raw
// recording ended by it keeps what was written before.
class CaptureCommand {
public:
    CaptureCommand(const CtlRequest &request, seriallink::CommandPort &port, outputfile::OutputFile &output)
        : request_(request)
        , port_(port)
        , output_(output)
    {}

    ExitCode run();

private:
    // The frames' samples by the windows' capture, as CSV.
    ExitCode captureFrames();
    // The bytes as received, for km40sim --replay.
    ExitCode recordStream();

    // The failure's fields: the port and the frame that did not come whole.
    Result framesDetails(int frame) const;
    ExitCode lineLost(int frame);
    ExitCode noStream(int frame);
    // Commits what was written, once a whole frame is in: a capture that got
    // no frame leaves the target as it was. `status` unless the commit fails.
    ExitCode committed(ExitCode status);
    ExitCode writeFailed();

    const CtlRequest &request_;
    seriallink::CommandPort &port_;
    outputfile::OutputFile &output_;
    bool frameWritten_ = false;
};

} // namespace km40ctl
