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

std::optional<qsizetype> bmpLength(QByteArrayView b)
{
    constexpr qsizetype fileHeader = 14;
    const qsizetype n = b.size();
    if (n < fileHeader + 12 || b[0] != 'B' || b[1] != 'M')
        return std::nullopt;
    const quint64 fileSize = le32(b, 2);
    const quint64 pixelOffset = le32(b, 10);
    const quint32 infoSize = le32(b, 14);

    qint64 width = 0, height = 0;
    quint32 planes = 0, depth = 0, compression = 0, imageSize = 0, colours = 0;
    quint64 paletteEntry = 4;
    if (infoSize == 12) {   // the old core header: 16-bit sizes, 3-byte palette entries
        width = le16(b, 18);
        height = le16(b, 20);
        planes = le16(b, 22);
        depth = le16(b, 24);
        paletteEntry = 3;
    } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 || infoSize == 108
               || infoSize == 124) {
        if (n < fileHeader + 40)
            return std::nullopt;
        width = qint32(le32(b, 18));
        height = qint32(le32(b, 22));
        planes = le16(b, 26);
        depth = le16(b, 28);
        compression = le32(b, 30);
        imageSize = le32(b, 34);
        colours = le32(b, 46);
    } else {
        return std::nullopt;
    }
    // Far beyond any picture; keeps the size arithmetic below within 64 bits.
    constexpr qint64 maxSide = 1 << 20;
    if (planes != 1 || width <= 0 || width > maxSide || height == 0 || std::abs(height) > maxSide)
        return std::nullopt;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return std::nullopt;

    // Colour masks after a 40-byte header, then the palette, then the pixels.
    quint64 masks = 0;
    if (compression == 3 || compression == 6) {
        if (depth != 16 && depth != 32)
            return std::nullopt;
        if (infoSize == 40)
            masks = compression == 3 ? 12 : 16;
    } else if (compression == 1 || compression == 2) {   // RLE8, RLE4
        if ((compression == 1 && depth != 8) || (compression == 2 && depth != 4) || height < 0)
            return std::nullopt;
    } else if (compression != 0) {
        return std::nullopt;   // embedded JPEG or PNG and the like: not a plain BMP
    }
    const quint64 maxColours = depth <= 8 ? quint64(1) << depth : 0;
    if (colours > 256)
        return std::nullopt;
    const quint64 palette = (colours ? colours : maxColours) * paletteEntry;
    if (pixelOffset < fileHeader + infoSize + masks + palette)
        return std::nullopt;

    quint64 pixels = 0;
    if (compression == 1 || compression == 2) {
        if (imageSize == 0)
            return std::nullopt;
        pixels = imageSize;
    } else {
        const quint64 rowBytes = (quint64(width) * depth + 31) / 32 * 4;
        pixels = rowBytes * quint64(std::abs(height));
    }
    // Writers round the file up by at most a few bytes; anything else is not a size.
    if (fileSize < pixelOffset + pixels || fileSize > pixelOffset + pixels + 4)
        return std::nullopt;
    if (fileSize > quint64(n))
        return std::nullopt;
    return qsizetype(fileSize);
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
