/*
 * Turns an undo record into the file layout set out in undorecord.h and back, and keeps its runs
 * in order. encode writes each field little-endian through put, then appends a SHA-256 of
 * everything before it. decode checks the magic and that hash before parsing any field, then reads
 * through Reader, whose single failure flag is tested after groups of reads. On an import, notKept
 * names the ranges whose old bytes are not yet saved, and keep inserts such runs by offset and
 * joins touching neighbours, giving the shape decode accepts.
 */
#include "undorecord.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <algorithm>
#include <limits>

namespace pictures::undorecord {

namespace {

constexpr QByteArrayView magic("VRNUNDO2");
// Same length as magic, so decode skips either one by magic.size().
constexpr QByteArrayView magicVersion1("VRNUNDO1");
constexpr qsizetype hashLength = 32;

QByteArray hashOf(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The template argument fixes the field's width: put<quint32> appends 4 bytes, put<qint64> 8,
// least significant first on any host.
template <typename T>
void put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, qsizetype(sizeof(T)));
}

// Takes values off the front of the bytes; a read past the end fails every later check.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    template <typename T>
    T take()
    {
        if (!has(qsizetype(sizeof(T)))) {
            m_failed = true;
            // Callers read failed() after a group of takes; until then a failed field reads as
            // zero.
            return T{};
        }
        const T value = qFromLittleEndian<T>(m_bytes.data() + m_pos);
        m_pos += qsizetype(sizeof(T));
        return value;
    }
    QByteArray take(qint64 length)
    {
        // Negative lengths fail here, so has() only ever sees a length of zero or more.
        if (length < 0 || !has(length)) {
            m_failed = true;
            return QByteArray();
        }
        const QByteArray bytes = m_bytes.sliced(m_pos, qsizetype(length)).toByteArray();
        m_pos += qsizetype(length);
        return bytes;
    }
    bool failed() const { return m_failed; }
    bool atEnd() const { return m_pos == m_bytes.size(); }

private:
    // Compares against the bytes left rather than adding to m_pos, so a huge length from a corrupt
    // record cannot overflow. Once failed, every later take fails.
    bool has(qint64 length) const { return !m_failed && length <= m_bytes.size() - m_pos; }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    bool m_failed = false;
};

} // namespace

QByteArray encode(const UndoRecord &record)
{
    QByteArray out;
    out.append(magic);
    put<qint64>(out, record.base);
    put<qint64>(out, record.originalLength);
    put<qint64>(out, record.lastLength);
    put<quint64>(out, record.archive.device);
    put<quint64>(out, record.archive.file);
    put<qint64>(out, record.lastWrittenLength);
    // A hash that is not known is written as zeros and read back as not known.
    out.append(record.lastWrittenHash.size() == hashLength ? record.lastWrittenHash : QByteArray(hashLength, '\0'));
    // Stored as 4 bytes; decode refuses counts above maxRuns.
    put<quint32>(out, quint32(record.runs.size()));
    for (const ByteRun &run : record.runs) {
        put<qint64>(out, run.offset);
        put<quint32>(out, quint32(run.bytes.size()));
        out.append(run.bytes);
    }
    // The hash covers the magic and every field, so decode compares it with the last 32 bytes.
    out.append(hashOf(out));
    return out;
}

std::optional<UndoRecord> decode(QByteArrayView bytes)
{
    const bool version1 = bytes.startsWith(magicVersion1);
    // Eight magic bytes plus 32 of hash is the shortest that gets this far; at exactly 40 bytes
    // the Reader then fails on base.
    if (bytes.size() < magic.size() + hashLength || !(version1 || bytes.startsWith(magic)))
        return std::nullopt;
    const QByteArrayView body = bytes.first(bytes.size() - hashLength);
    if (hashOf(body) != bytes.last(hashLength))
        return std::nullopt;

    Reader reader(body.sliced(magic.size()));
    UndoRecord record;
    record.base = reader.take<qint64>();
    record.originalLength = reader.take<qint64>();
    record.lastLength = reader.take<qint64>();
    if (!version1) {
        record.archive.device = reader.take<quint64>();
        record.archive.file = reader.take<quint64>();
        record.lastWrittenLength = reader.take<qint64>();
        record.lastWrittenHash = reader.take(hashLength);
        if (record.lastWrittenHash == QByteArray(hashLength, '\0'))
            record.lastWrittenHash.clear();
        // Length and hash are known together or not at all: length 0 with a hash, or length 5 with
        // zeros, is refused.
        if (record.lastWrittenLength < 0 || (record.lastWrittenLength == 0) != record.lastWrittenHash.isEmpty())
            return std::nullopt;
    }
    const quint32 count = reader.take<quint32>();
    if (reader.failed() || record.base < 0 || record.originalLength < 0 || record.lastLength < 0 || count > maxRuns)
        return std::nullopt;
    // Starting at base refuses a run before base; the first run may start exactly at base.
    qint64 end = record.base;   // where the previous run ended
    for (quint32 i = 0; i < count; ++i) {
        ByteRun run;
        run.offset = reader.take<qint64>();
        const quint32 length = reader.take<quint32>();
        run.bytes = reader.take(length);
        // Touching runs are always joined when kept, so a gap of at least one byte separates them.
        if (reader.failed() || length == 0 || run.offset < end || (i > 0 && run.offset == end)
            || run.offset > std::numeric_limits<qint64>::max() - length)
            return std::nullopt;
        end = run.offset + length;
        record.runs.append(run);
    }
    // Trailing bytes are refused, so only exactly what encode writes decodes.
    if (!reader.atEnd())
        return std::nullopt;
    return record;
}

QByteArray hashOfWritten(QByteArrayView bytes)
{
    return hashOf(bytes);
}

// Example: runs [10,20) and [30,40), range [5,35): gaps [5,10) and [20,30); from ends at 40, so no
// tail gap.
QList<std::pair<qint64, qint64>> notKept(const UndoRecord &record, qint64 from, qint64 to)
{
    QList<std::pair<qint64, qint64>> gaps;
    for (const ByteRun &run : record.runs) {
        if (from >= to)
            break;
        const qint64 runEnd = run.offset + run.bytes.size();
        if (runEnd <= from)
            continue;
        if (run.offset > from)
            gaps.append({from, std::min(run.offset, to)});
        from = std::max(from, runEnd);
    }
    if (from < to)
        gaps.append({from, to});
    return gaps;
}

// Expects bytes no run holds yet. Example: with [10,20) and [30,40), keeping [20,30) joins the
// left run into [10,30), then that run and [30,40) into one [10,40).
void keep(UndoRecord &record, const ByteRun &run)
{
    if (run.bytes.isEmpty())
        return;
    QList<ByteRun> &runs = record.runs;
    // lower_bound finds the first run starting at or after the new offset; inserting there keeps
    // runs ascending.
    qsizetype i = std::lower_bound(runs.cbegin(), runs.cend(), run.offset,
                                   [](const ByteRun &r, qint64 offset) { return r.offset < offset; })
                  - runs.cbegin();
    runs.insert(i, run);
    if (i > 0 && runs[i - 1].offset + runs[i - 1].bytes.size() == run.offset) {
        runs[i - 1].bytes += runs[i].bytes;
        runs.removeAt(i);
        // Points i at the joined run so the next check compares it with its right neighbour.
        --i;
    }
    if (i + 1 < runs.size() && runs[i].offset + runs[i].bytes.size() == runs[i + 1].offset) {
        runs[i].bytes += runs[i + 1].bytes;
        runs.removeAt(i + 1);
    }
}

} // namespace pictures::undorecord
