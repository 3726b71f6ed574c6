#include "picturelength.h"

#include <cstdlib>
#include <limits>

namespace picturelength {

namespace {

quint8 byteAt(QByteArrayView bytes, qsizetype i)
{
    return quint8(bytes[i]);
}

quint32 le16(QByteArrayView b, qsizetype i)
{
    return byteAt(b, i) | quint32(byteAt(b, i + 1)) << 8;
}

quint32 le32(QByteArrayView b, qsizetype i)
{
    return le16(b, i) | le16(b, i + 2) << 16;
}

bool isStartOfFrame(quint8 marker)
{
    // SOF0..SOF15, less DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool isRestart(quint8 marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// From the first byte after a scan header: the offset of the 0xFF of the marker that ends
// the entropy-coded data, or nothing when the bytes end first. Inside the data 0xFF 0x00 is
// a stuffed 0xFF, RSTn markers separate restart intervals, and 0xFF may be repeated as fill.
std::optional<qsizetype> endOfScanData(QByteArrayView b, qsizetype pos)
{
    const qsizetype n = b.size();
    while (pos < n) {
        if (byteAt(b, pos) != 0xFF) {
            ++pos;
            continue;
        }
        qsizetype next = pos + 1;
        while (next < n && byteAt(b, next) == 0xFF)
            ++next;
        if (next >= n)
            return std::nullopt;
        const quint8 marker = byteAt(b, next);
        if (marker == 0x00 || isRestart(marker)) {
            pos = next + 1;
            continue;
        }
        return next - 1;
    }
    return std::nullopt;
}

} // namespace

std::optional<qsizetype> jpegLength(QByteArrayView b)
{
    const qsizetype n = b.size();
    if (n < 4 || byteAt(b, 0) != 0xFF || byteAt(b, 1) != 0xD8)
        return std::nullopt;

    bool frame = false;   // a frame header was seen
    bool scan = false;    // at least one scan with its data was seen
    qsizetype pos = 2;
    while (pos < n) {
        // Every marker starts with 0xFF; any number of 0xFF may pad before the code.
        if (byteAt(b, pos) != 0xFF)
            return std::nullopt;
        while (pos < n && byteAt(b, pos) == 0xFF)
            ++pos;
        if (pos >= n)
            return std::nullopt;
        const quint8 marker = byteAt(b, pos++);

        if (marker == 0xD9)   // EOI: the image ends here, if it had one
            return frame && scan ? std::optional<qsizetype>(pos) : std::nullopt;
        if (marker == 0x00 || marker == 0xD8)   // a stuffed byte or a second SOI has no place here
            return std::nullopt;
        if (isRestart(marker) || marker == 0x01)   // no length follows these
            continue;

        if (pos + 2 > n)
            return std::nullopt;
        const qsizetype length = qsizetype(byteAt(b, pos)) << 8 | byteAt(b, pos + 1);
        if (length < 2 || pos + length > n)
            return std::nullopt;
        if (isStartOfFrame(marker))
            frame = true;
        pos += length;   // an APPn segment and any thumbnail inside it are skipped whole

        if (marker == 0xDA) {   // SOS: the scan's entropy-coded data follows its header
            if (!frame)
                return std::nullopt;
            const std::optional<qsizetype> end = endOfScanData(b, pos);
            if (!end)
                return std::nullopt;
            scan = true;
            pos = *end;
        }
    }
    return std::nullopt;
}

namespace {

constexpr qsizetype bmpFileHeader = 14;

// What a BMP's file header and info header say about its length.
struct BmpHeader {
    quint64 fileSize = 0;
    quint64 pixelOffset = 0;
    quint32 infoSize = 0;
    qint64 width = 0;
    qint64 height = 0;   // negative for a picture stored top row first
    quint32 planes = 0;
    quint32 depth = 0;
    quint32 compression = 0;
    quint32 imageSize = 0;
    quint32 colours = 0;
    quint64 paletteEntry = 4;

    bool runLength() const { return compression == 1 || compression == 2; }   // RLE8, RLE4
};

std::optional<BmpHeader> readBmpHeader(QByteArrayView b)
{
    const qsizetype n = b.size();
    if (n < bmpFileHeader + 12 || b[0] != 'B' || b[1] != 'M')
        return std::nullopt;
    BmpHeader h;
    h.fileSize = le32(b, 2);
    h.pixelOffset = le32(b, 10);
    h.infoSize = le32(b, 14);
    if (h.infoSize == 12) {   // the old core header: 16-bit sizes, 3-byte palette entries
        h.width = le16(b, 18);
        h.height = le16(b, 20);
        h.planes = le16(b, 22);
        h.depth = le16(b, 24);
        h.paletteEntry = 3;
        return h;
    }
    const bool known = h.infoSize == 40 || h.infoSize == 52 || h.infoSize == 56 || h.infoSize == 64
                       || h.infoSize == 108 || h.infoSize == 124;
    if (!known || n < bmpFileHeader + 40)
        return std::nullopt;
    h.width = qint32(le32(b, 18));
    h.height = qint32(le32(b, 22));
    h.planes = le16(b, 26);
    h.depth = le16(b, 28);
    h.compression = le32(b, 30);
    h.imageSize = le32(b, 34);
    h.colours = le32(b, 46);
    return h;
}

bool plausibleGeometry(const BmpHeader &h)
{
    // Far beyond any picture; keeps the size arithmetic within 64 bits.
    constexpr qint64 maxSide = 1 << 20;
    if (h.planes != 1 || h.width <= 0 || h.width > maxSide || h.height == 0 || std::abs(h.height) > maxSide)
        return false;
    return h.depth == 1 || h.depth == 4 || h.depth == 8 || h.depth == 16 || h.depth == 24 || h.depth == 32;
}

// The colour masks that follow a 40-byte header (0 for none), or nothing when the
// compression does not fit the bit depth or is no plain BMP (embedded JPEG or PNG).
std::optional<quint64> maskBytes(const BmpHeader &h)
{
    if (h.compression == 3 || h.compression == 6) {
        if (h.depth != 16 && h.depth != 32)
            return std::nullopt;
        if (h.infoSize == 40)
            return h.compression == 3 ? 12 : 16;
        return 0;
    }
    if (h.runLength()) {
        const bool fits = (h.compression == 1 && h.depth == 8) || (h.compression == 2 && h.depth == 4);
        return fits && h.height > 0 ? std::optional<quint64>(0) : std::nullopt;   // RLE is stored bottom-up
    }
    return h.compression == 0 ? std::optional<quint64>(0) : std::nullopt;
}

// The pixel data's length: given by the header for RLE, from the rows otherwise (each row
// padded to four bytes).
std::optional<quint64> pixelBytes(const BmpHeader &h)
{
    if (h.runLength())
        return h.imageSize ? std::optional<quint64>(h.imageSize) : std::nullopt;
    const quint64 rowBytes = (quint64(h.width) * h.depth + 31) / 32 * 4;
    return rowBytes * quint64(std::abs(h.height));
}

} // namespace

std::optional<qsizetype> bmpLength(QByteArrayView b)
{
    const std::optional<BmpHeader> h = readBmpHeader(b);
    if (!h || !plausibleGeometry(*h))
        return std::nullopt;
    const std::optional<quint64> masks = maskBytes(*h);
    if (!masks || h->colours > 256)
        return std::nullopt;

    // Colour masks after the headers, then the palette, then the pixels.
    const quint64 maxColours = h->depth <= 8 ? quint64(1) << h->depth : 0;
    const quint64 palette = (h->colours ? h->colours : maxColours) * h->paletteEntry;
    if (h->pixelOffset < bmpFileHeader + h->infoSize + *masks + palette)
        return std::nullopt;
    const std::optional<quint64> pixels = pixelBytes(*h);
    if (!pixels)
        return std::nullopt;
    // Writers round the file up by at most a few bytes; anything else is not a size.
    const quint64 end = h->pixelOffset + *pixels;
    if (h->fileSize < end || h->fileSize > end + 4 || h->fileSize > quint64(b.size()))
        return std::nullopt;
    return qsizetype(h->fileSize);
}

std::optional<Picture> find(QByteArrayView bytes)
{
    if (const std::optional<qsizetype> length = jpegLength(bytes))
        return Picture{Format::Jpeg, *length};
    if (const std::optional<qsizetype> length = bmpLength(bytes))
        return Picture{Format::Bmp, *length};
    return std::nullopt;
}

} // namespace picturelength
