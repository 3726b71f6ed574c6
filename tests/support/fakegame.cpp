#include "fakegame.h"

#include "roster.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

namespace {

// Deterministic filler: every byte of the save is known, so a test can tell that no byte
// outside the ones it expects changed.
quint32 nextRandom(quint32 &state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

//                                    appear weapon move voice life peerl attack def items gender
constexpr std::array<SlotValues, savelayout::slotCount> slotTable = {{
    {3, 5, 7, 2, 120, 100, 80, 90, 3, 0},
    {42, 20, 22, 15, 200, 180, 120, 150, 5, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},              // lowest values
    {43, 46, 46, 43, 240, 240, 150, 210, 6, 1},  // highest values
}};

bool isBackground(FakeGame::Region region)
{
    return FakeGame::regions[region].archive == FakeGame::Archive::Backgrounds;
}

bool isFemale(FakeGame::Region region)
{
    return region == FakeGame::NewFemaleBackground || region == FakeGame::NewFemalePortrait;
}

// A gradient with a bright disc (male) or square (female), drawn pixel by pixel so no
// GUI application or font is needed.
QImage makePicture(FakeGame::Region region)
{
    const QSize size = FakeGame::pictureSize(region);
    const bool female = isFemale(region);
    QImage image(size, QImage::Format_RGB32);
    const int cx = size.width() / 2, cy = size.height() / 2, r = size.height() / 4;
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int shade = 40 + 150 * y / size.height();
            const bool mark = female ? (std::abs(x - cx) < r && std::abs(y - cy) < r)
                                     : ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r);
            if (mark)
                line[x] = qRgb(240, 230, 120);
            else
                line[x] = female ? qRgb(shade, 40, 60 + x * 100 / size.width()) : qRgb(40, 60 + x * 100 / size.width(), shade);
        }
    }
    return image;
}

QByteArray encode(const QImage &image, const char *format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (qstrcmp(format, "JPEG") == 0)
        writer.setQuality(85);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image) ? bytes : QByteArray();
}

// An Exif APP1 segment that carries a small JPEG thumbnail of the picture, put after the
// JFIF header: the thumbnail's own SOI and EOI then lie inside the picture.
QByteArray withThumbnail(const QByteArray &jpeg, const QImage &image)
{
    const QByteArray thumbnail = encode(image.scaled(80, 60), "JPEG");
    if (jpeg.size() < 20 || thumbnail.isEmpty())
        return QByteArray();
    const auto le16 = [](int v) { return QByteArray{char(v & 0xFF), char(v >> 8 & 0xFF)}; };
    const auto le32 = [&](int v) { return le16(v & 0xFFFF) + le16(v >> 16 & 0xFFFF); };
    const auto entry = [&](int tag, int type, int value) { return le16(tag) + le16(type) + le32(1) + le32(value); };
    // TIFF header, an empty IFD0, and IFD1 naming the thumbnail (JPEG compression, offset, length).
    QByteArray tiff = QByteArrayLiteral("II*\0") + le32(8) + le16(0) + le32(14);
    tiff += le16(3) + entry(0x0103, 3, 6) + entry(0x0201, 4, 56) + entry(0x0202, 4, int(thumbnail.size())) + le32(0);
    tiff += thumbnail;
    const QByteArray body = QByteArrayLiteral("Exif\0\0") + tiff;
    const QByteArray segment = QByteArrayLiteral("\xFF\xE1") + char((body.size() + 2) >> 8) + char((body.size() + 2) & 0xFF) + body;
    const int app0Length = (quint8(jpeg[4]) << 8 | quint8(jpeg[5])) + 2;   // JFIF segment after SOI
    return jpeg.left(2 + app0Length) + segment + jpeg.mid(2 + app0Length);
}

// The two backgrounds are a progressive JPEG (new female) and a baseline JPEG with an
// embedded thumbnail (new male); the portraits a 24-bit (new male) and an 8-bit BMP.
QByteArray encodePicture(FakeGame::Region region)
{
    const QImage image = makePicture(region);
    switch (region) {
    case FakeGame::NewFemaleBackground:
        return encode(image, "JPEG", true);
    case FakeGame::NewMaleBackground:
        return withThumbnail(encode(image, "JPEG"), image);
    case FakeGame::NewFemalePortrait:
        return encode(image.convertToFormat(QImage::Format_Indexed8), "BMP");
    default:
        return encode(image, "BMP");
    }
}

} // namespace

FakeGame::FakeGame(const QString &root, Options options)
    : m_root(QDir::cleanPath(QDir(root).absolutePath()))
    , m_options(options)
{
    build();
}

QString FakeGame::folder(const char *asProgram, const char *mixed) const
{
    return m_root + u'/' + QLatin1String(m_options.mixedCase ? mixed : asProgram);
}

QString FakeGame::modelDir() const
{
    return folder("media/data/model", "Media/Data/Model");
}

QString FakeGame::m2Dir() const
{
    return folder("media/data/model/m2", "Media/Data/Model/M2");
}

QString FakeGame::archivePath(Archive archive) const
{
    return archive == Archive::Backgrounds ? folder("media/data/etc/low/charasel_dds.pd2", "Media/Data/Etc/Low/charasel_dds.pd2")
                                           : folder("media/data/common/high/face.pd2", "Media/Data/Common/High/face.pd2");
}

QByteArray FakeGame::defaultSaveBytes()
{
    QByteArray bytes(saveLength, Qt::Uninitialized);
    quint32 state = 0x5A17C0DEu;
    for (char &byte : bytes)
        byte = char(nextRandom(state) & 0xFF);

    using namespace savelayout;
    for (int slot = 1; slot <= slotCount; ++slot) {
        const SlotValues values = slotValues(slot);
        for (std::size_t entry = 0; entry < values.size(); ++entry)
            bytes[offsetOf(slot, valueFields[entry])] = char(values[entry]);
        bytes[offsetOf(slot, weaponStatCopy)] = char(values[Weapon]);
        bytes[offsetOf(slot, clearedByCommit)] = clearedByCommitValue;
        // A name the game can show: fullwidth "VAR" and the slot's digit.
        const QByteArray name("\x82\x75\x82\x60\x82\x71\x82", 7);
        bytes.replace(offsetOf(slot, nameField), nameLength, name + char(0x4F + slot));
    }
    return bytes;
}

SlotValues FakeGame::slotValues(int slot)
{
    Q_ASSERT(slot >= 1 && slot <= savelayout::slotCount);
    return slotTable[std::size_t(slot - 1)];
}

QStringList FakeGame::modelFileNames(const QString &stem)
{
    QStringList names;
    static const QStringList suffixes{".ini", ".xkm", ".xft", "B.xft", "1.ini", "1.xkm", "1.xft", "1B.xft"};
    for (const QString &suffix : suffixes)
        names.append(stem + suffix);
    return names;
}

QStringList FakeGame::m2FileNames(const QString &stem)
{
    QStringList names;
    static const QStringList suffixes{"_M2.ini", "_M2.xkm", "_M2.xft", "_M2B.xft"};
    for (const QString &suffix : suffixes)
        names.append(stem + suffix);
    return names;
}

QByteArray FakeGame::modelFileContent(const QString &fileName)
{
    // The weapon fix writes four bytes at 0x84 of an .ini file, and a swap can put any
    // costume file in its place, so every model file reaches past 0x88.
    const int length = fileName.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive) ? 0x100 : 0x90;
    const QByteArray line = fileName.toUtf8() + '\n';
    QByteArray bytes;
    while (bytes.size() < length)
        bytes += line;
    return bytes.left(length);
}

QSize FakeGame::pictureSize(Region region)
{
    return isBackground(region) ? QSize(640, 480) : QSize(104, 138);
}

QByteArray FakeGame::pictureBytes(Region region)
{
    static const std::array<QByteArray, RegionCount> pictures = [] {
        std::array<QByteArray, RegionCount> all;
        for (std::size_t r = 0; r < all.size(); ++r)
            all[r] = encodePicture(Region(r));
        return all;
    }();
    return pictures[region];
}

qint64 FakeGame::archiveLength(Archive archive)
{
    // Well past the highest region, as in the game's own archives.
    return archive == Archive::Backgrounds ? regions[NewFemaleBackground].offset + 200000
                                           : regions[NewFemalePortrait].offset + 200000;
}

void FakeGame::writeFile(const QString &path, const QByteArray &bytes)
{
    if (!m_error.isEmpty() || (m_options.keepExisting && QFileInfo::exists(path)))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        m_error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
}

void FakeGame::writeArchive(Archive archive)
{
    const QString path = archivePath(archive);
    if (!m_error.isEmpty() || (m_options.keepExisting && QFileInfo::exists(path)))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Resizing leaves a hole, so the archives take a few KB of disk however long they are.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(archiveLength(archive))) {
        m_error = QStringLiteral("cannot create %1: %2").arg(path, file.errorString());
        return;
    }
    for (int r = 0; r < RegionCount; ++r) {
        const auto region = Region(r);
        if (regions[region].archive != archive)
            continue;
        const QByteArray picture = pictureBytes(region);
        if (picture.isEmpty()) {
            m_error = QStringLiteral("cannot encode the picture for region %1 (image plugin missing?)").arg(r);
            return;
        }
        if (!file.seek(regions[region].offset) || file.write(picture) != picture.size()) {
            m_error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
            return;
        }
    }
}

void FakeGame::build()
{
    writeFile(executablePath(), QByteArrayLiteral("MZ fake game executable\r\n"));
    writeFile(savePath(), defaultSaveBytes());
    for (const Officer &officer : OfficerRoster()) {
        for (const QString &name : modelFileNames(officer.modelStem))
            writeFile(modelFilePath(name), modelFileContent(name));
        for (const QString &name : m2FileNames(officer.modelStem))
            writeFile(m2FilePath(name), modelFileContent(name));
    }
    writeArchive(Archive::Backgrounds);
    writeArchive(Archive::Portraits);
}
