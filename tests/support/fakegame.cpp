#include "fakegame.h"

#include "costumerule.h"
#include "roster.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <tuple>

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
    return pictures::regionOf(region).kind == pictures::Kind::Background;
}

bool isFemale(FakeGame::Region region)
{
    return pictures::regionOf(region).body == pictures::Body::NewFemale;
}

QString text(std::u16string_view piece)
{
    return QString::fromUtf16(piece.data(), qsizetype(piece.size()));
}

// The files of a stem in one of the game's model folders (costume::backupLines): the live
// files where the swap scripts write, and every file a costume takes from that folder's backup.
QStringList modelFilesIn(const costume::BackupLine &folder, const QString &stem)
{
    QStringList names;
    const auto add = [&](std::u16string_view ending) {
        if (!names.contains(stem + text(ending)))
            names.append(stem + text(ending));
    };
    if (folder.gameFolder.empty()) {
        for (std::u16string_view ending : costume::targetEndings)
            add(ending);
    }
    for (const costume::CostumeRow &row : costume::costumeRule) {
        if (row.sourceFolder == folder.appFolder) {
            for (std::u16string_view ending : row.sourceEndings)
                add(ending);
        }
    }
    return names;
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
                line[x] = qRgb(240, 230, 100 + 30 * int(region));   // each region's picture its own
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

// Each kind comes in the two forms the editor must measure: the new female's background is a
// progressive JPEG and the new male's a baseline JPEG with an embedded thumbnail; the
// portraits an 8-bit (new female) and a 24-bit BMP.
QByteArray encodePicture(FakeGame::Region region)
{
    const QImage image = makePicture(region);
    if (isBackground(region))
        return isFemale(region) ? encode(image, "JPEG", true) : withThumbnail(encode(image, "JPEG"), image);
    return isFemale(region) ? encode(image.convertToFormat(QImage::Format_Indexed8), "BMP") : encode(image, "BMP");
}

} // namespace

FakeGame::FakeGame(const QString &root, Options options)
    : m_root(QDir::cleanPath(QDir(root).absolutePath()))
    , m_options(options)
{
    build();
}

QString FakeGame::gamePath(QStringView programText) const
{
    // Mixed case capitalises every folder ("Media/Data/Model/M2") and keeps the file names.
    QStringList parts = programText.toString().split(u'\\', Qt::SkipEmptyParts);
    if (m_options.mixedCase) {
        const bool endsInFolder = programText.endsWith(u'\\');
        for (qsizetype i = 0; i < parts.size() - (endsInFolder ? 0 : 1); ++i)
            parts[i][0] = parts[i][0].toUpper();
    }
    return m_root + u'/' + parts.join(u'/');
}

QString FakeGame::modelDir() const
{
    return gamePath(text(costume::modelFolder));
}

QString FakeGame::m2Dir() const
{
    return gamePath(text(costume::modelFolder) + text(costume::backupLines[1].gameFolder));
}

bool FakeGame::keepCostumesIn(const QString &appDir, const QString &stem) const
{
    for (const auto &[from, to, names] : {std::tuple{modelDir(), QStringLiteral("/1/"), modelFileNames(stem)},
                                          std::tuple{m2Dir(), QStringLiteral("/2/"), m2FileNames(stem)}}) {
        if (!QDir().mkpath(appDir + to))
            return false;
        for (const QString &name : names) {
            QFile::remove(appDir + to + name);
            if (!QFile::copy(from + u'/' + name, appDir + to + name))
                return false;
        }
    }
    return true;
}

QString FakeGame::archivePath(std::u16string_view archive) const
{
    return gamePath(text(archive));
}

QList<std::u16string_view> FakeGame::archives()
{
    QList<std::u16string_view> all;
    for (const pictures::PictureRegion &region : pictures::regions) {
        if (!all.contains(region.archive))
            all.append(region.archive);
    }
    return all;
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
    return modelFilesIn(costume::backupLines[0], stem);
}

QStringList FakeGame::m2FileNames(const QString &stem)
{
    return modelFilesIn(costume::backupLines[1], stem);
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
    static const std::array<QByteArray, pictures::regionCount> pictures = [] {
        std::array<QByteArray, pictures::regionCount> all;
        for (std::size_t r = 0; r < all.size(); ++r)
            all[r] = encodePicture(Region(r));
        return all;
    }();
    return pictures[std::size_t(region)];
}

qint64 FakeGame::archiveLength(std::u16string_view archive)
{
    // Well past the highest region, as in the game's own archives.
    qint64 highest = 0;
    for (const pictures::PictureRegion &region : pictures::regions) {
        if (region.archive == archive)
            highest = std::max(highest, region.base);
    }
    return highest + 200000;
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

void FakeGame::writeArchive(std::u16string_view archive)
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
    for (const pictures::PictureRegion &region : pictures::regions) {
        if (region.archive != archive)
            continue;
        const QByteArray picture = pictureBytes(region.region);
        if (picture.isEmpty()) {
            m_error = QStringLiteral("cannot encode the picture for region %1 (image plugin missing?)").arg(int(region.region));
            return;
        }
        if (!file.seek(region.base) || file.write(picture) != picture.size()) {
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
    for (std::u16string_view archive : archives())
        writeArchive(archive);
}
