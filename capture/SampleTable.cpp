/*
 * Builds a frame's CSV text. frameRows() writes its cells in the order in which headerLine() names
 * the columns, so the two must change together.
 */
#include "capture/SampleTable.h"

#include "capture/LevelScale.h"

namespace capture {

QByteArray SampleTable::headerLine()
{
    return QByteArrayLiteral("frame,index,kHz,byte,value,jumperByte,buttonByte,level\n");
}

QByteArray SampleTable::kilohertzText(int index)
{
    // QByteArray's numbers never follow the locale: the point stays a point.
    return QByteArray::number(index * KilohertzPerSample, 'f', 6);
}

QByteArray SampleTable::frameRows(int frame, const SampleArray &samples, std::uint8_t jumperByte,
                                  std::uint8_t buttonByte)
{
    const QByteArray frameText = QByteArray::number(frame) + ',';
    const QByteArray statusText = ',' + QByteArray::number(jumperByte) + ',' + QByteArray::number(buttonByte) + ',';
    constexpr LevelScale levels = LevelScale::fileScale();
    QByteArray rows;
    // Room for 44 bytes a row, 22 440 in all, saves reallocating while rows are added; longer rows
    // only make the array grow.
    rows.reserve(SamplesPerFrame * 44);
    for (int index = FirstIndex; index < FirstIndex + SamplesPerFrame; ++index) {
        const std::uint8_t sample = samples[std::size_t(index)];
        rows += frameText + QByteArray::number(index) + ',' + kilohertzText(index) + ',' + QByteArray::number(sample)
            + ',' + QByteArray::number(sampleValue(sample)) + statusText + QByteArray::number(levels.level(sample))
            + '\n';
    }
    return rows;
}

} // namespace capture
