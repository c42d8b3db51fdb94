/*
 * Rewrites one frame counter line on stderr, timed from construction, with a carriage return and a
 * closing newline from the destructor.
 */
#include "km40ctl/CaptureProgress.h"

#include "km40ctl/CtlOutput.h"

#include <cstdio>

#include <unistd.h>

namespace km40ctl {

namespace {
constexpr int ShownAfterMs = 1000;
} // namespace

CaptureProgress::CaptureProgress(int total)
    : total_(total)
    , enabled_(::isatty(STDERR_FILENO) == 1 && !Output::quiet())
{
    clock_.start();
}

CaptureProgress::~CaptureProgress()
{
    if (shown_)
        std::fputs("\n", stderr);
}

void CaptureProgress::frameDone(int done)
{
    if (!enabled_ || clock_.elapsed() < ShownAfterMs)
        return;
    std::fprintf(stderr, "\rframe %d/%d", done, total_);
    // Without a newline, a buffered stream could hold the text back.
    std::fflush(stderr);
    shown_ = true;
}

} // namespace km40ctl
