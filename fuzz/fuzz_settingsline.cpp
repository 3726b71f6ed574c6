// lu.dat as the editor reads it at start-up: the first line of the file, bounded, decoded
// from code page 936, then walked for separators. The first input byte chooses how:
//   bit 0  read through the file reader (textfile::readFirstLine) as well as in memory,
//   bit 1  put the rest of the input behind 64 KiB of path text, so line ends, CR LF pairs
//          and two-byte characters fall on the reader's 64 KiB chunk boundary.

#include "codepage.h"
#include "fuzzinput.h"
#include "settings.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
constexpr qsizetype chunk = 64 * 1024;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t mode = input.byte();
    const uint8_t shift = input.byte();
    QByteArray bytes = input.rest();
    if (mode & 2)
        bytes.prepend(QByteArray(chunk - 8 + shift % 16, 'a'));

    const QByteArray first = codepage::firstLine(bytes);
    FUZZ_CHECK(bytes.startsWith(first));
    FUZZ_CHECK(!first.contains('\r') && !first.contains('\n'));
    FUZZ_CHECK(first.size() == bytes.size() || bytes[first.size()] == '\r' || bytes[first.size()] == '\n');

    const QString line = codepage::decode(first);
    FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));

    if (mode & 1) {
        static QTemporaryDir dir;
        static const QString path = dir.filePath(QStringLiteral("lu.dat"));
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
        file.close();
        const std::optional<QString> read = textfile::readFirstLine(QDir::toNativeSeparators(path));
        FUZZ_CHECK(read && *read == line);
    }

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
