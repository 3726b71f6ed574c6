// The undo record reader over any record body that carries its right checksum (without one
// every input is refused at once, so the target adds it). A record read back is exactly what
// the writer writes for it; its runs ascend with gaps between them and start at the base;
// and what the runs hold and what they do not cover a range once, with no overlap.

#include "fuzzinput.h"
#include "undorecord.h"

#include <QCryptographicHash>

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = QByteArrayLiteral("VRNUNDO1") + QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray bytes = body + QCryptographicHash::hash(body, QCryptographicHash::Sha256);
    std::optional<pictures::UndoRecord> record = pictures::undorecord::decode(bytes);
    if (!record)
        return 0;
    FUZZ_CHECK(pictures::undorecord::encode(*record) == bytes);

    qint64 end = record->base;
    qint64 held = 0;
    for (qsizetype i = 0; i < record->runs.size(); ++i) {
        const ByteRun &run = record->runs[i];
        FUZZ_CHECK(!run.bytes.isEmpty() && run.offset >= end && (i == 0 || run.offset > end));
        end = run.offset + run.bytes.size();
        held += run.bytes.size();
    }
    // A range a little past the last run, small enough to fill with bytes below.
    if (record->base > std::numeric_limits<qint64>::max() / 2 || end - record->base > (1 << 20))
        return 0;
    const qint64 from = record->base, to = end + 10;
    qint64 missing = 0;
    for (const auto &[gapFrom, gapTo] : pictures::undorecord::notKept(*record, from, to)) {
        FUZZ_CHECK(from <= gapFrom && gapFrom < gapTo && gapTo <= to);
        missing += gapTo - gapFrom;
    }
    FUZZ_CHECK(held + missing == to - from);

    // Keeping every gap joins the record into one run over the whole range.
    for (const auto &[gapFrom, gapTo] : pictures::undorecord::notKept(*record, from, to))
        pictures::undorecord::keep(*record, {gapFrom, QByteArray(gapTo - gapFrom, 'g')});
    FUZZ_CHECK(record->runs.size() == 1 && record->runs[0].offset == from && record->runs[0].bytes.size() == to - from);
    return 0;
}
