// The first-line reader of lu.dat, mingzi.txt and the other text files of the
// program (textfile::readFirstLine): from a real file it must give exactly the first line
// of the file's bytes, decoded, however the line ends. It reads in 64 KiB chunks; when bit 0
// of the first input byte is set, the rest of the input goes behind nearly 64 KiB of path
// text (the second byte fine-tunes how far), so that line ends, CR LF pairs and two-byte
// characters fall on the chunk boundary.

#include "codepage.h"
#include "fuzzinput.h"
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
    if (mode & 1)
        bytes.prepend(QByteArray(chunk - 8 + shift % 16, 'a'));

    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("lu.dat"));
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    file.close();

    const std::optional<QString> read = textfile::readFirstLine(QDir::toNativeSeparators(path));
    FUZZ_CHECK(read && *read == codepage::decode(codepage::firstLine(bytes)));
    return 0;
}
