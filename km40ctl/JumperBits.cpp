/*
 * Turns the jumper byte into text and names the jumpers that read wrong; the fault message joins
 * both.
 */
#include "km40ctl/JumperBits.h"

namespace km40ctl {

QString jumperBitsText(std::uint32_t jumpers)
{
    // Higher bits are masked off and zeros fill the front: 2 gives 00000010.
    return QStringLiteral("%1").arg(jumpers & 0xFF, 8, 2, QLatin1Char('0'));
}

QStringList jumpersDiffering(std::uint32_t jumpers, bool closedExpected)
{
    QStringList differing;
    for (int bit = 0; bit < 2; ++bit) {
        // A set bit means closed: with 2 read and closed expected, only J0 is listed.
        if (bool((jumpers >> bit) & 1) != closedExpected)
            differing << QStringLiteral("J%1").arg(bit);
    }
    return differing;
}

QString jumperFaultText(std::uint32_t jumpers, bool closedExpected)
{
    const QStringList differing = jumpersDiffering(jumpers, closedExpected);
    return QStringLiteral("%1 %2 %3, %4 expected (jumper byte %5)")
        .arg(differing.join(QStringLiteral(" and ")),
             differing.size() == 1 ? QStringLiteral("reads") : QStringLiteral("read"),
             closedExpected ? QStringLiteral("open") : QStringLiteral("closed"),
             closedExpected ? QStringLiteral("closed") : QStringLiteral("open"), jumperBitsText(jumpers));
}

} // namespace km40ctl
