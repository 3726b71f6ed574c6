// Code page 936 both ways. Bytes from a file decode to some text; whatever text can be
// encoded must decode back to itself, so a text file the editor rewrites keeps its content.
// The first byte chooses the direction: even reads the rest as file bytes, odd as UTF-16
// text (any units, lone surrogates included, as a QLineEdit can hold after a cut).

#include "codepage.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    if (input.byte() % 2 == 0) {
        const QByteArray bytes = input.rest();
        const QString text = codepage::decode(bytes);
        // Valid GBK bytes come back unchanged; a text holding U+FFFD from bad bytes is refused.
        if (const std::optional<QByteArray> again = codepage::encode(text)) {
            FUZZ_CHECK(codepage::decode(*again) == text);
            FUZZ_CHECK(!text.contains(QChar::ReplacementCharacter));
        }
    } else {
        const QString text = input.restUtf16();
        if (const std::optional<QByteArray> bytes = codepage::encode(text))
            FUZZ_CHECK(codepage::decode(*bytes) == text);
    }
    return 0;
}
