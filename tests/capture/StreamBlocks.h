#pragma once

#include "seriallink/SerialPort.h"

#include <QByteArray>

#include <cstdint>

// Building blocks of an analyzer stream for the capture tests.
namespace streamblocks {

// A block of bytes that hold no part of a marker (all 20h or more).
inline seriallink::RxBlock fillerBlock(int seed)
{
    seriallink::RxBlock block{};
    for (int i = 0; i < seriallink::RxBufferSize; ++i)
        block[std::size_t(i)] = std::uint8_t(0x20 + (i * 7 + seed * 13) % 0xD0);
    return block;
}

// Writes marker bytes `first`..`last` (0..28) from block index `at` on.
inline void placeMarkerPart(seriallink::RxBlock &block, int at, int first = 0, int last = 28)
{
    for (int k = first; k <= last; ++k)
        block[std::size_t(at + k - first)] = std::uint8_t(0x03 + k);
}

// A whole frame head: status bytes at start-3 and start-2, the marker at start.
inline void placeFrameHead(seriallink::RxBlock &block, int start, std::uint8_t jumperByte, std::uint8_t buttonByte)
{
    block[std::size_t(start - 3)] = jumperByte;
    block[std::size_t(start - 2)] = buttonByte;
    block[std::size_t(start - 1)] = 0x00;
    placeMarkerPart(block, start);
}

inline QByteArray bytes(const seriallink::RxBlock &block, int from, int to)
{
    return QByteArray(reinterpret_cast<const char *>(block.data()) + from, to - from + 1);
}

inline QByteArray bytes(const seriallink::RxBlock &block)
{
    return bytes(block, 0, seriallink::RxBufferSize - 1);
}

} // namespace streamblocks
