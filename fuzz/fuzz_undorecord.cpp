// The undo record reader over any record body that carries its right checksum (without one
// every input is refused at once, so the target adds it), read as a record of today's version
// and as one of the first version, which is still read. A record of today's version read back
// is exactly what the writer writes for it; the runs of either ascend with gaps between them
// and start at the base; and what the runs hold and what they do not cover a range once, with
// no overlap.

#include "fuzzinput.h"
#include "undorecord.h"

#include <QCryptographicHash>

#include <limits>

namespace {

std::optional<pictures::UndoRecord> decodeWithChecksum(const QByteArray &body, QByteArray *bytes)
{
    *bytes = body + QCryptographicHash::hash(body, QCryptographicHash::Sha256);
    return pictures::undorecord::decode(*bytes);
}

void checkRuns(pictures::UndoRecord record)
{
    qint64 end = record.base;
    qint64 held = 0;
    for (qsizetype i = 0; i < record.runs.size(); ++i) {
        const ByteRun &run = record.runs[i];
        FUZZ_CHECK(!run.bytes.isEmpty() && run.offset >= end && (i == 0 || run.offset > end));
        end = run.offset + run.bytes.size();
        held += run.bytes.size();
    }
    // A range a little past the last run, small enough to fill with bytes below.
    if (record.base > std::numeric_limits<qint64>::max() / 2 || end - record.base > (1 << 20))
        return;
    const qint64 from = record.base, to = end + 10;
    qint64 missing = 0;
    for (const auto &[gapFrom, gapTo] : pictures::undorecord::notKept(record, from, to)) {
        FUZZ_CHECK(from <= gapFrom && gapFrom < gapTo && gapTo <= to);
        missing += gapTo - gapFrom;
    }
    FUZZ_CHECK(held + missing == to - from);

    // Keeping every gap joins the record into one run over the whole range.
    for (const auto &[gapFrom, gapTo] : pictures::undorecord::notKept(record, from, to))
        pictures::undorecord::keep(record, {gapFrom, QByteArray(gapTo - gapFrom, 'g')});
    FUZZ_CHECK(record.runs.size() == 1 && record.runs[0].offset == from && record.runs[0].bytes.size() == to - from);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray bytes;
    if (const std::optional<pictures::UndoRecord> record = decodeWithChecksum("VRNUNDO2" + input, &bytes)) {
        FUZZ_CHECK(pictures::undorecord::encode(*record) == bytes);
        checkRuns(*record);
    }
    // A first-version record is read, and written again only in today's version.
    if (const std::optional<pictures::UndoRecord> record = decodeWithChecksum("VRNUNDO1" + input, &bytes)) {
        FUZZ_CHECK(pictures::undorecord::decode(pictures::undorecord::encode(*record)).has_value());
        checkRuns(*record);
    }
    return 0;
}
