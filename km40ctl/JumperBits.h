#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace km40ctl {

// The jumper tests' reading: the jumper byte, bit n = Jn as in the analyzer
// stream; the tests look at J0 and J1.

// The jumper bits as the text shows them: eight binary digits, bit 7 first.
QString jumperBitsText(std::uint32_t jumpers);

// The test's jumpers (J0, J1) that read otherwise than the test expects.
QStringList jumpersDiffering(std::uint32_t jumpers, bool closedExpected);

// "J0 and J1 read open, closed expected (jumper byte 00000000)": why a test
// that expects the jumpers `closedExpected` failed on `jumpers`.
QString jumperFaultText(std::uint32_t jumpers, bool closedExpected);

} // namespace km40ctl
