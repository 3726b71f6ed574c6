// lu.dat as the editor takes it at start-up: the first line of the file's bytes, decoded
// from code page 936, then split at its last separator. (The file reader is fuzzed apart, by
// fuzz_firstlinefile.)

#include "codepage.h"
#include "fuzzinput.h"
#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const QByteArray first = codepage::firstLine(bytes);
    FUZZ_CHECK(bytes.startsWith(first));
    FUZZ_CHECK(!first.contains('\r') && !first.contains('\n'));
    FUZZ_CHECK(first.size() == bytes.size() || bytes[first.size()] == '\r' || bytes[first.size()] == '\n');

    const QString line = codepage::decode(first);
    FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));

    // The line cut at its last separator: the game path holds none, the save path all others.
    const std::optional<settings::Split> split = settings::lastSplit(line);
    FUZZ_CHECK(split.has_value() == line.contains(settings::separator));
    if (split) {
        FUZZ_CHECK(split->savePath + settings::separator + split->gamePath == line);
        FUZZ_CHECK(!split->gamePath.contains(settings::separator));
    }
    return 0;
}
