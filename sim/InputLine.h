#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace sim {

// A line typed on km40sim's standard input while it runs, and what it makes
// of the jumper state byte that the jumper test (command 0Ah) reports:
//   closed            the test's jumpers J0 and J1 closed: bits 0 and 1 set
//   open              J0 and J1 open: bits 0 and 1 clear
//   jumper-test BYTE  the whole byte, 0-255 (0x.. in hexadecimal)
// open and closed keep the other bits as they were. A blank line changes
// nothing; anything else is an error, with the message to show.
struct InputLineEffect {
    std::optional<std::uint8_t> jumperTestByte;
    QString error;
};

InputLineEffect readInputLine(const QByteArray &line, std::uint8_t jumperTestByte);

// The jumper test's bits 0 and 1 closed (set) or open (clear), the other bits kept.
std::uint8_t withTestJumpers(std::uint8_t jumperTestByte, bool closed);

// "0x03 (J0 closed, J1 closed)": the byte and what the jumper test reads in it.
QString jumperTestByteText(std::uint8_t jumperTestByte);

} // namespace sim
