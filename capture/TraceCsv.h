#pragma once

#include "capture/Samples.h"
#include "capture/TraceStatistics.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace capture {

// A trace kept as CSV, in the columns of the plot's sample export:
//   index,kHz,byte,value,level
// one row for each sample the trace runs through (1 to 510), numbers as
// SampleTable writes them.
QByteArray traceCsv(const SampleArray &samples);

// Reads a trace back from a CSV of any column order that has an "index"
// column and a "byte", a "value" or a "level" column (on the files' scale),
// the first of these that is there counting. Where a "frame" column is there
// the first frame's rows count. Rows of indices beyond 1 to 510 are passed
// over; every index from 1 to 510 must be there once. Empty when the text is
// no such table.
std::optional<SampleArray> readTraceCsv(const QByteArray &csv);

// The byte a value stands for (the smaller of two for 0).
std::uint8_t sampleForValue(int value);

// A column added to the plot's sample export: its name and one trace value
// for each sample row (sampleValue's numbers, or a mean of them), written as
// its level on the files' scale with `decimals` places after the point.
struct TraceColumn {
    QByteArray name;
    TraceValues values;
    int decimals = 0;
};

// `csv` (a header and then a row for each of samples 1 to 510, in order)
// with the columns appended: the header gets their names, row k their
// values for sample k. Rows beyond the 510th are left as they are.
QByteArray appendTraceColumns(const QByteArray &csv, const std::vector<TraceColumn> &columns);

} // namespace capture
