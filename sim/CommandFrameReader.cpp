/*
 * Collects command frames byte by byte; an unfinished frame stays in the reader between calls, so
 * a command may arrive in several pieces.
 */
#include "sim/CommandFrameReader.h"

namespace sim {

std::vector<QByteArray> CommandFrameReader::feed(const QByteArray &bytes)
{
    std::vector<QByteArray> frames;
    for (const char byte : bytes) {
        if (byte == 'M') {
            frame_ = QByteArray(1, byte);
            inFrame_ = true;
            continue;
        }
        if (!inFrame_)
            continue;
        frame_.append(byte);
        // Tested before the length, so a frame whose 32nd byte is the LF still counts.
        if (byte == '\n') {
            frames.push_back(frame_);
            reset();
        } else if (frame_.size() >= MaxFrameLength) {
            reset();
        }
    }
    return frames;
}

void CommandFrameReader::reset()
{
    frame_.clear();
    inFrame_ = false;
}

} // namespace sim
