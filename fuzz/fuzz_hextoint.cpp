// HexToInt reads the offset and value boxes and the codes of the character table:
// any text, any length, must give the number its digits spell, counted modulo 2^32,
// with a character that is no hex digit counting as 0.

#include "fuzzinput.h"
#include "hextext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QString text = input.restUtf16();

    quint64 expected = 0;
    bool allHex = true;
    for (QChar c : text) {
        const qsizetype digit = QStringLiteral("0123456789abcdef").indexOf(c, 0, Qt::CaseInsensitive);
        allHex = allHex && digit >= 0;
        expected = (expected * 16 + quint64(std::max<qsizetype>(digit, 0))) & 0xFFFFFFFFu;
    }
    const int value = HexToInt(text);
    FUZZ_CHECK(quint32(value) == quint32(expected));

    // Up to seven digits always fit and agree with Qt's own reading of valid hex text.
    if (allHex && !text.isEmpty() && text.size() <= 7) {
        FUZZ_CHECK(value >= 0);
        bool ok = false;
        FUZZ_CHECK(int(text.toUInt(&ok, 16)) == value && ok);
    }
    return 0;
}
