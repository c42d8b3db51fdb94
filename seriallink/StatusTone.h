#pragma once

namespace seriallink {

// How a status text is meant. The layers below the windows say only this;
// each window maps a tone to its own colours, a textual front end to its
// output stream.
enum class StatusTone {
    Neutral, // a command or a selection went through
    Failure, // the receiver did not confirm, a port did not open, the input was refused
    Warning, // the port list's "no free port" and the like
    Success,
};

} // namespace seriallink
