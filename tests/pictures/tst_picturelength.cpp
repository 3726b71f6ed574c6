/*
 * Checks that picturelength::find reports the format and exact byte length of a JPEG or BMP that
 * starts a byte array, and that jpegLength measures a JPEG. The pictures come from files on disk,
 * from Qt's JPEG writer and from the fake game. Each is followed by several kinds of trailing
 * data, and the length found must always be the picture's own size. Shortened copies, random bytes
 * and hand-damaged headers must give no result. The helpers build pictures in memory and count
 * byte patterns, so each row can prove it holds the structure its name claims.
 */
#include "fakegame.h"
#include "picturelength.h"
#include "testbytes.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTest>

using picturelength::Format;

namespace {

// Joins the PICTURE_FILES macro, a slash and the name, and reads the whole file.
QByteArray file(const QString &name)
{
    return readAll(QStringLiteral(PICTURE_FILES "/") + name);
}

// Gives a fixed gradient in which each channel depends on x, y or both, so the encoder has real
// detail to compress; for example, pixel (10, 3) is qRgb(70, 15, 30).
QImage drawing(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x * y) % 256));
    return image;
}

// Returns an empty array when the write fails, and realPictures rejects such a row through its
// isEmpty check.
QByteArray qtJpeg(bool progressive, bool optimized, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.setOptimizedWrite(optimized);
    return writer.write(drawing({120, 90})) ? bytes : QByteArray();
}

// Narrows the qsizetype count to int so it compares directly with the row's atLeast column.
int count(const QByteArray &bytes, const QByteArray &what)
{
    return int(bytes.count(what));
}

} // namespace

class TestPictureLength : public QObject {
    Q_OBJECT
private slots:
    void realPictures_data();
    void realPictures();
    void notPictures_data();
    void notPictures();
    void fillBytesBeforeMarkers();
};

void TestPictureLength::realPictures_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<int>("format");
    // A byte sequence the picture must hold, so the row tests what its name says.
    QTest::addColumn<QByteArray>("mustHold");
    // The fewest times mustHold has to occur in the picture.
    QTest::addColumn<int>("atLeast");

    // Each marker is built with an explicit length of 2, since "\xFF\x00" as a plain C string
    // would stop at its NUL byte.
    const QByteArray sos("\xFF\xDA", 2), rst0("\xFF\xD0", 2), eoi("\xFF\xD9", 2), stuffed("\xFF\x00", 2);
    const auto jpeg = [&](const char *name, const QByteArray &bytes, const QByteArray &hold, int times) {
        QTest::newRow(name) << bytes << int(Format::Jpeg) << hold << times;
    };
    // Made by ImageMagick and cjpeg (files/make.sh).
    jpeg("baseline", file("baseline.jpg"), stuffed, 1);
    jpeg("baseline 4:4:4", file("baseline444.jpg"), sos, 1);
    jpeg("grey", file("gray.jpg"), sos, 1);
    jpeg("CMYK", file("cmyk.jpg"), QByteArray("Adobe"), 1);
    // Requires at least five scan markers, because a progressive JPEG spreads its data over
    // several scans.
    jpeg("progressive", file("progressive.jpg"), sos, 5);
    jpeg("restart markers", file("restart.jpg"), rst0, 1);
    jpeg("progressive with restart markers", file("progressive-restart.jpg"), rst0, 1);
    jpeg("arithmetic coded", file("arithmetic.jpg"), QByteArray("\xFF\xC9", 2), 1);
    // The thumbnail's own EOI comes long before the picture's.
    jpeg("JFXX thumbnail", file("jfxx-thumbnail.jpg"), eoi, 2);
    jpeg("Exif thumbnail", file("exif-thumbnail.jpg"), eoi, 2);
    // Made by Qt.
    jpeg("Qt baseline", qtJpeg(false, false, 90), sos, 1);
    jpeg("Qt progressive", qtJpeg(true, false, 90), sos, 5);
    jpeg("Qt optimized", qtJpeg(false, true, 50), sos, 1);
    // The fake game's regions supply one progressive JPEG and one JPEG with an Exif thumbnail, so
    // find is exercised on the game's own data as well.
    jpeg("fake game, progressive", FakeGame::pictureBytes(pictures::Region::NewFemaleBackground), sos, 5);
    jpeg("fake game, Exif thumbnail", FakeGame::pictureBytes(pictures::Region::NewMaleBackground), eoi, 2);

    const auto bmp = [&](const char *name, const QByteArray &bytes) {
        // Every BMP row only needs the "BM" signature once; the real checks are the lengths in
        // realPictures.
        QTest::newRow(name) << bytes << int(Format::Bmp) << QByteArray("BM") << 1;
    };
    bmp("24-bit", file("rgb24.bmp"));
    bmp("24-bit, padded rows", file("rgb24-odd.bmp"));
    bmp("8-bit palette", file("palette8.bmp"));
    bmp("8-bit RLE", file("rle8.bmp"));
    bmp("4-bit palette", file("palette4.bmp"));
    bmp("1-bit", file("mono.bmp"));
    bmp("32-bit, V5 header", file("argb32.bmp"));
    bmp("core header", file("os2.bmp"));
    bmp("fake game, 24-bit", FakeGame::pictureBytes(pictures::Region::NewMalePortrait));
    bmp("fake game, 8-bit", FakeGame::pictureBytes(pictures::Region::NewFemalePortrait));
}

// In an archive the picture is followed by other data: the reader must stop at its end,
// and must not find a picture that is cut short.
void TestPictureLength::realPictures()
{
    QFETCH(QByteArray, picture);
    QFETCH(int, format);
    QFETCH(QByteArray, mustHold);
    QFETCH(int, atLeast);
    QVERIFY(!picture.isEmpty());
    // Stops a row whose source file lacks the feature it is named for, rather than passing without
    // testing it.
    QVERIFY2(count(picture, mustHold) >= atLeast, "the picture lacks the structure its row is about");

    const qsizetype n = picture.size();
    // The trailing data is nothing, random noise, an end marker followed by a new start marker and
    // noise, 5000 zero bytes, and a second copy of the picture. A reader that stops at a later end
    // marker, or at the next start, would report the wrong length.
    for (const QByteArray &after : {QByteArray(), noise(4096, 1), QByteArray("\xFF\xD9\xFF\xD8", 4) + noise(64, 2),
                                    QByteArray(5000, '\0'), picture}) {
        const std::optional<picturelength::Picture> found = picturelength::find(picture + after);
        QVERIFY(found);
        QCOMPARE(int(found->format), format);
        QCOMPARE(found->length, n);
    }
    // A copy one byte short, half the picture, or only 40 bytes must give no picture, so find
    // never reports one whose end it has not seen.
    QCOMPARE(picturelength::find(picture.left(n - 1)), std::nullopt);
    QCOMPARE(picturelength::find(picture.left(n / 2)), std::nullopt);
    QCOMPARE(picturelength::find(picture.left(40)), std::nullopt);
}

void TestPictureLength::notPictures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("zeros") << QByteArray(70000, '\0');
    for (quint32 seed = 1; seed <= 4; ++seed)
        QTest::addRow("random %u", seed) << noise(65536, seed);
    QTest::newRow("random after SOI") << QByteArray("\xFF\xD8", 2) + noise(65536, 9);
    QTest::newRow("SOI, EOI") << QByteArray("\xFF\xD8\xFF\xD9", 4);

    const QByteArray jpeg = file("baseline.jpg");
    const qsizetype firstScan = jpeg.indexOf("\xFF\xDA");
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    // Cuts out the whole frame-header segment. The big-endian 16-bit length after the two marker
    // bytes counts itself but not the marker, so for length bytes 0x00 0x11 the cut spans 2 + 17 =
    // 19 bytes from the marker.
    QTest::newRow("no frame header") << jpeg.left(frame) + jpeg.mid(frame + 2 + (quint8(jpeg[frame + 2]) << 8 | quint8(jpeg[frame + 3])));
    // Keeps the file up to its first scan marker and gives that marker a length of 0xFFFF, far
    // past the end of the shortened array.
    QTest::newRow("segment length past the end") << jpeg.left(firstScan + 2) + QByteArray("\xFF\xFF", 2);
    // The first four bytes, then a start-of-image marker, then the file again from byte 2, so a
    // second start marker sits inside the header.
    QTest::newRow("a second SOI") << jpeg.left(4) + QByteArray("\xFF\xD8", 2) + jpeg.mid(2);

    QByteArray bmp = file("rgb24.bmp");
    // Takes the array by value, so each row gets its own changed copy and bmp stays as read.
    const auto setLe32 = [](QByteArray b, int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(v >> (8 * i));
        return b;
    };
    // Offset 2 is the BMP file-size field: it is raised by 100 and 100 zero bytes are appended, so
    // the bytes exist but the header no longer matches its pixels.
    QTest::newRow("BMP size beyond its pixels") << setLe32(bmp, 2, quint32(bmp.size() + 100)) + QByteArray(100, '\0');
    QTest::newRow("BMP size short of its pixels") << setLe32(bmp, 2, quint32(bmp.size() - 4));
    // Offset 18 is the width; 41 pixels per row no longer fits the file's size.
    QTest::newRow("BMP wider than its size") << setLe32(bmp, 18, 41);
    QTest::newRow("BMP of a huge width") << setLe32(bmp, 18, 0x7FFFFFFF);
    // Offset 10 is the pixel-data offset; 20 points inside the headers.
    QTest::newRow("BMP pixels inside its header") << setLe32(bmp, 10, 20);
    // Offset 14 is the info-header size; 20 is not one the BMP headers use.
    QTest::newRow("BMP unknown header size") << setLe32(bmp, 14, 20);
    QTest::newRow("BM and zeros") << QByteArray("BM") + QByteArray(100, '\0');
}

void TestPictureLength::notPictures()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(picturelength::find(bytes), std::nullopt);
}

// Any number of 0xFF may pad before a marker, inside and outside a scan.
void TestPictureLength::fillBytesBeforeMarkers()
{
    QByteArray jpeg = file("restart.jpg");
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    // Searches for the restart marker only after the scan marker, so it lies inside the scan data.
    const qsizetype restart = jpeg.indexOf("\xFF\xD0", scan);
    QVERIFY(scan > 0 && restart > scan);
    // Inserts at the later offset first, so that the scan offset stays valid for the second
    // insert.
    jpeg.insert(restart, "\xFF\xFF\xFF");
    jpeg.insert(scan, "\xFF\xFF");
    // The reported length must include every added fill byte, and must stop before the 100 noise
    // bytes.
    QCOMPARE(picturelength::jpegLength(jpeg + noise(100, 3)), jpeg.size());
}

QTEST_GUILESS_MAIN(TestPictureLength)
#include "tst_picturelength.moc"
