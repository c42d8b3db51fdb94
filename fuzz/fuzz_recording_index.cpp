// A recording's index read as the player reads it: RecordingIndexScan fed
// the text in blocks must come to the same verdict as fed it whole, keep its
// places in order, within their number and on their own lines; an index it
// takes holds only entries in order within the recording; and
// RecordingIndexReader, reading the entries again from a file, must find
// what a look through the whole list finds, whatever order the look-ups
// come in.
//
// Input: three control bytes, then the index's text.
//   byte 0, bits 0..5  block size - 1 (1..64 bytes a block)
//   byte 0, bits 6..7  the scan keeps 2, 4, 8 or 16 places
//   bytes 1..2         the recording's size (little-endian)

#include "capture/RecordingIndex.h"
#include "capture/RecordingIndexReader.h"
#include "capture/RecordingIndexScan.h"
#include "inputfile/InputFile.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using capture::RecordingIndexEntry;
using capture::RecordingIndexScan;
using Kind = RecordingIndexEntry::Kind;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "recording index invariant broken: %s\n", what);
    std::abort();
}

struct Verdict {
    bool taken = false;
    RecordingIndexScan::Fault fault = RecordingIndexScan::Fault::None;
    qint64 line = 0;
    qint64 entries = 0;
    qint64 captures = 0;
    qint64 checked = 0;
    bool operator==(const Verdict &) const = default;
};

Verdict scanned(RecordingIndexScan &scan, const QByteArray &text, qsizetype block)
{
    bool fed = true;
    for (qsizetype at = 0; fed && at < text.size(); at += block)
        fed = scan.feed(QByteArrayView(text).sliced(at, std::min(block, text.size() - at)));
    const bool taken = fed && scan.finish();
    return {taken, scan.fault(), scan.faultLine(), scan.entries(), scan.captures(), scan.checkedBytes()};
}

// The index's text in a file of its own, as the reader reads it.
std::unique_ptr<inputfile::InputFile> fileOf(const QByteArray &text)
{
    const int fd = ::memfd_create("index", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, text.constData(), size_t(text.size())) != text.size())
        fail("the index's file could not be made");
    auto file = std::make_unique<inputfile::InputFile>();
    const bool opened = file->open(QStringLiteral("/proc/self/fd/%1").arg(fd));
    ::close(fd);
    if (!opened)
        fail("the index's file could not be opened");
    return file;
}

template <typename Test>
std::optional<RecordingIndexEntry> firstWhere(const std::vector<RecordingIndexEntry> &entries, Test test)
{
    const auto found = std::find_if(entries.cbegin(), entries.cend(), test);
    return found == entries.cend() ? std::nullopt : std::optional<RecordingIndexEntry>(*found);
}

void checkReader(const QByteArray &text, const RecordingIndexScan &scan,
                 const std::vector<RecordingIndexEntry> &entries, const std::uint8_t *order, std::size_t orderSize)
{
    capture::RecordingIndexReader reader(fileOf(text), scan);
    // Look-ups at and around every entry, in an order the input chooses.
    std::vector<qint64> probes;
    for (const RecordingIndexEntry &e : entries) {
        for (const qint64 value : {e.offset - 1, e.offset, e.offset + 1, e.ms - 1, e.ms, e.ms + 1})
            probes.push_back(value);
    }
    probes.push_back(0);
    for (std::size_t k = 0; k < probes.size() && orderSize > 0; ++k)
        std::swap(probes[k], probes[order[k % orderSize] % probes.size()]);

    for (const qint64 x : probes) {
        if (reader.firstCaptureFrom(x)
            != firstWhere(entries, [x](const auto &e) { return e.offset >= x && e.kind == Kind::CaptureBegins; }))
            fail("firstCaptureFrom found another entry");
        if (reader.firstCaptureFromMs(x)
            != firstWhere(entries, [x](const auto &e) { return e.ms >= x && e.kind == Kind::CaptureBegins; }))
            fail("firstCaptureFromMs found another entry");
        const std::optional<RecordingIndexEntry> read =
            firstWhere(entries, [x](const auto &e) { return e.offset > x && e.kind == Kind::ReadEnds; });
        if (reader.firstReadEndAfter(x) != (read ? std::optional<qint64>(read->offset) : std::nullopt))
            fail("firstReadEndAfter found another read");
        std::optional<RecordingIndexEntry> last;
        for (const RecordingIndexEntry &e : entries) {
            if (e.offset <= x)
                last = e;
        }
        if (reader.lastEntryUpTo(x) != last)
            fail("lastEntryUpTo found another entry");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const qsizetype block = (data[0] & 0x3F) + 1;
    const int maxPlaces = 2 << (data[0] >> 6);
    const qint64 recordingSize = qint64(data[1]) | qint64(data[2]) << 8;
    const QByteArray text(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));

    RecordingIndexScan inBlocks(recordingSize, maxPlaces);
    RecordingIndexScan whole(recordingSize, maxPlaces);
    const Verdict verdict = scanned(inBlocks, text, block);
    if (verdict != scanned(whole, text, text.size() + 1))
        fail("the scan in blocks came to another verdict than the whole text");
    if (verdict.taken != (verdict.fault == RecordingIndexScan::Fault::None))
        fail("a fault without a refusal, or a refusal without a fault");
    if (!verdict.taken && verdict.line < 1)
        fail("a fault on no line");

    // The places: within their number, in order, each on the line it names.
    const QList<RecordingIndexScan::Place> &places = inBlocks.places();
    if (places.size() > maxPlaces)
        fail("more places than asked for");
    for (qsizetype k = 0; k < places.size(); ++k) {
        const RecordingIndexScan::Place &place = places[k];
        if (k > 0
            && (place.number <= places[k - 1].number || place.entry.offset < places[k - 1].entry.offset
                || place.entry.ms < places[k - 1].entry.ms))
            fail("places out of order");
        const qsizetype end = text.indexOf('\n', qsizetype(place.filePosition));
        if (end < 0)
            fail("a place on no whole line");
        const auto entry = capture::recordingindex::parseLine(
            QByteArrayView(text).sliced(qsizetype(place.filePosition), end - qsizetype(place.filePosition)));
        if (!entry || *entry != place.entry)
            fail("a place whose line holds another entry");
    }
    if (!verdict.taken)
        return 0;

    // What it took: every line an entry, in order, within the recording.
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    std::vector<RecordingIndexEntry> entries;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const auto entry = capture::recordingindex::parseLine(lines[n]);
        if (!entry)
            fail("an index taken with a line that is no entry");
        if (capture::recordingindex::parseLine(capture::recordingindex::entryLine(*entry).chopped(1)) != entry)
            fail("an entry that does not read back from its own line");
        if (entry->offset > recordingSize || entry->ms > RecordingIndexScan::LongestMs)
            fail("an index taken with an entry beyond the recording");
        if (!entries.empty() && (entry->offset < entries.back().offset || entry->ms < entries.back().ms))
            fail("an index taken with entries out of order");
        entries.push_back(*entry);
    }
    if (qint64(entries.size()) != verdict.entries)
        fail("the scan counted other entries");
    checkReader(text, inBlocks, entries, data + 3, std::min<std::size_t>(size - 3, 64));
    return 0;
}
