#pragma once

#include <QByteArray>

#include <vector>

namespace sim {

// Cuts what a console sends into command frames. A frame starts at an 'M' and
// runs up to and including the next LF; bytes outside a frame are dropped, and
// an 'M' inside a frame starts it afresh (the console never sends one there).
class CommandFrameReader {
public:
    // A frame longer than this is noise: it is dropped and the reader waits
    // for the next 'M'.
    static constexpr qsizetype MaxFrameLength = 32;

    // Takes the next bytes from the line; returns the frames they completed.
    std::vector<QByteArray> feed(const QByteArray &bytes);

    // True between a frame's 'M' and its LF.
    bool inFrame() const { return inFrame_; }

    void reset();

private:
    QByteArray frame_;
    bool inFrame_ = false;
};

} // namespace sim
