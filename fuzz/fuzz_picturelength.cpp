// The length of the picture at the start of any bytes (what an archive holds at a region's
// base). A length found lies inside the bytes, and the picture alone, cut at that length,
// reads the same length again: nothing after the picture ever counts.

#include "fuzzinput.h"
#include "picturelength.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<picturelength::Picture> picture = picturelength::find(bytes);
    if (!picture)
        return 0;
    FUZZ_CHECK(picture->length > 0 && picture->length <= bytes.size());
    const QByteArrayView alone = bytes.first(picture->length);
    const std::optional<picturelength::Picture> again = picturelength::find(alone);
    FUZZ_CHECK(again && again->format == picture->format && again->length == picture->length);
    return 0;
}
