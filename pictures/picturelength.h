#pragma once

#include <QByteArrayView>
#include <optional>

// How long the picture is that begins at the first byte of the given bytes, read from its
// own structure; nothing when the bytes hold no complete JPEG or BMP that starts there.
// A pure function over bytes: it reads nothing else and never reads past the view.
namespace picturelength {

enum class Format { Jpeg, Bmp };

struct Picture {
    Format format;
    qsizetype length;
};

// A JPEG: its segments walked from SOI, through every scan's entropy-coded data, to the
// EOI that ends the image, so progressive pictures (many scans) and thumbnails (a whole
// JPEG inside an APPn segment) come out right. A BMP: the file size in its header, when it
// agrees with the dimensions, the bit depth and the palette.
std::optional<Picture> find(QByteArrayView bytes);

std::optional<qsizetype> jpegLength(QByteArrayView bytes);
std::optional<qsizetype> bmpLength(QByteArrayView bytes);

} // namespace picturelength
