#pragma once

#include "fileaccess.h"
#include "inplacewriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>
#include <utility>

// What one region's archive held before the editor wrote pictures into it, kept in
// AppDir\3 beside the kept copy, so that a restore puts the archive back byte for byte:
// every byte of the archive as it was that an import overwrote, as it was before the first
// import into the region, and the archive's length then (past it, a restore cuts).
namespace pictures {

struct UndoRecord {
    qint64 base = 0;             // the region's base: a record never serves another region
    qint64 originalLength = 0;   // the archive's length before the region's first import
    qint64 lastLength = 0;       // the archive's length as the region's last import left it
    QList<ByteRun> runs;         // ascending, apart from each other, none empty, none before base
    // The archive file the record was made for, and what the region's last import wrote at
    // base (its length and SHA-256): a restore into another file, or over bytes the game has
    // changed since, must not go ahead unasked. A record of version 1 has neither.
    fileaccess::FileIdentity archive;
    qint64 lastWrittenLength = 0;
    QByteArray lastWrittenHash;   // empty: not known
};

namespace undorecord {

// The file, little-endian: the 8 bytes "VRNUNDO2", base, original length and last length
// (8 bytes each), the archive's device and file number (8 each), the length (8) and SHA-256
// (32) of what the last import wrote, the number of runs (4), each run as offset (8), length
// (4) and its bytes, and last the SHA-256 of everything before it. Binary, because the runs
// are the archive's own bytes (up to megabytes); the hash, because a record that was cut
// short, edited or copied half must never be written into the game's archive.
// Version 1 ("VRNUNDO1", written before the editor kept one folder per archive) is the same
// without the archive's identity and the last import's length and hash.
QByteArray encode(const UndoRecord &record);

// Nothing unless the bytes are exactly what encode writes for some record, of either version.
std::optional<UndoRecord> decode(QByteArrayView bytes);

// The hash kept of what an import wrote.
QByteArray hashOfWritten(QByteArrayView bytes);

// The parts of [from, to) that no run holds yet, in ascending order.
QList<std::pair<qint64, qint64>> notKept(const UndoRecord &record, qint64 from, qint64 to);

// Adds a run over bytes that no run holds yet; runs that touch are joined.
void keep(UndoRecord &record, const ByteRun &run);

// The longest record for runs of at most this many bytes in all: what a reader may accept.
constexpr qint64 maxRuns = 4096;
constexpr qint64 sizeFor(qint64 runBytes)
{
    return 8 + 3 * 8 + 2 * 8 + 8 + 32 + 4 + maxRuns * (8 + 4) + runBytes + 32;
}

} // namespace undorecord

} // namespace pictures
