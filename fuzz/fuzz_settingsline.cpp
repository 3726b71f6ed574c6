// lu.dat as the editor takes it at start-up: the first line of the file's bytes, decoded
// from code page 936, then walked for separators. (The file reader is fuzzed apart, by
// fuzz_firstlinefile.)
//
// The walk copies the line at every separator, so its cost grows with the square of the
// line's length: inputs beyond 256 bytes (twice a long real line) are left out to keep the
// run fast. A long line full of separators is a known cost of start-up, measured apart.

#include "codepage.h"
#include "fuzzinput.h"
#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256)
        return -1;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const QByteArray first = codepage::firstLine(bytes);
    FUZZ_CHECK(bytes.startsWith(first));
    FUZZ_CHECK(!first.contains('\r') && !first.contains('\n'));
    FUZZ_CHECK(first.size() == bytes.size() || bytes[first.size()] == '\r' || bytes[first.size()] == '\n');

    const QString line = codepage::decode(first);
    FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));

    // One split per separator, each the line cut at that separator, in order.
    const QList<settings::Split> splits = settings::walkLine(line);
    FUZZ_CHECK(splits.size() == line.count(settings::separator));
    qsizetype previous = -1;
    for (const settings::Split &split : splits) {
        FUZZ_CHECK(split.savePath.size() > previous);
        FUZZ_CHECK(split.savePath + settings::separator + split.gamePath == line);
        previous = split.savePath.size();
    }
    return 0;
}
