/*
 * Reads and writes officer cards, which are CBOR files. The outer map holds a kind tag, a format
 * version, the payload as a byte string and the SHA-256 of those exact bytes. The payload holds
 * the named values, costume, name and optional portrait and background pictures. encode builds
 * this layout. decode checks it from the outside in: size, outer map, version, checksum, then each
 * value's range and each picture against its game region, giving a Card or one problem text.
 * readFile, writeFile and listLibrary put this on disk, and fileNameFor and freePathIn choose a
 * new card's file name.
 */
#include "officercard.h"

#include "fileaccess.h"
#include "picturelength.h"
#include "pictures.h"
#include "selectors.h"
#include "textfile.h"

#include <QCborMap>
#include <QCborValue>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef EDITOR_VERSION
#define EDITOR_VERSION "0"
#endif

namespace officercard {

namespace {

// Turns a value's key name into the QString form a QCborMap key takes, reading its bytes as
// Latin-1.
QString key(std::string_view name)
{
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QByteArray sha256(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Word for the picture in messages; any kind other than Background counts as the portrait.
QString pictureWord(pictures::Kind kind)
{
    return kind == pictures::Kind::Background ? QStringLiteral("背景图") : QStringLiteral("头像");
}

// Key the picture has in the payload; encode and decode both use it, so the two stay in step.
QString pictureKey(pictures::Kind kind)
{
    return kind == pictures::Kind::Background ? QStringLiteral("background") : QStringLiteral("portrait");
}

// Stores the reason only when the caller passed somewhere to put it, and returns no card, so each
// check can end with a single return.
std::optional<Card> refuse(QString *problem, const QString &why)
{
    if (problem)
        *problem = why;
    return std::nullopt;
}

} // namespace

// A picture goes into the game as it is, so it must be one whole picture of its region's
// format and size that fits the region, with nothing after it.
std::optional<QString> pictureProblem(pictures::Region region, const QByteArray &picture)
{
    // The checks run in a fixed order: the format and size the region wants, then that
    // picturelength finds a picture exactly as long as the bytes, which refuses a cut-off picture
    // and one with bytes after it, then the room.
    const pictures::PictureRegion &r = pictures::regionOf(region);
    const QString what = QStringLiteral("武将卡里的%1").arg(pictureWord(r.kind));
    if (std::optional<QString> found = pictures::pictureMismatch(region, picture))
        return QStringLiteral("%1不是游戏要的%2（它是%3）。").arg(what, pictures::wantedPicture(region), *found);
    const std::optional<picturelength::Picture> whole = picturelength::find(picture);
    if (!whole || whole->length != picture.size())
        return QStringLiteral("%1不是一张完整的图片（被截短或后面多出内容）。").arg(what);
    // A region whose room is zero is bounded by keptCopyWindow instead.
    const qint64 room = r.room ? r.room : pictures::keptCopyWindow;
    if (picture.size() > room)
        return QStringLiteral("%1有 %2 字节，超过了游戏里%3的位置（%4 字节）。").arg(what).arg(picture.size()).arg(pictures::regionName(region)).arg(room);
    return std::nullopt;
}

// Only the two new appearances have picture regions. With rosterSize N, appearance N is the new
// male body and N+1 the new female one; any other value gives no body.
std::optional<pictures::Body> customBody(const Card &card)
{
    const int appearance = card.values[std::size_t(savelayout::Appearance)];
    if (appearance == rosterSize)
        return pictures::Body::NewMale;
    if (appearance == rosterSize + 1)
        return pictures::Body::NewFemale;
    return std::nullopt;
}

// Linear search of pictures::regions for the region that matches both the body and the kind.
pictures::Region regionFor(pictures::Body body, pictures::Kind kind)
{
    for (const pictures::PictureRegion &r : pictures::regions) {
        if (r.body == body && r.kind == kind)
            return r.region;
    }
    return pictures::Region::NewFemaleBackground;   // not reached: every body has both kinds
}

// The payload is turned into bytes first, so the checksum covers exactly the bytes stored; decode
// hashes those same bytes again. A picture key is written only when the card has that picture.
QByteArray encode(const Card &card)
{
    QCborMap values;
    for (int e = 0; e < savelayout::EntryCount; ++e)
        values.insert(key(valueKeys[std::size_t(e)]), card.values[std::size_t(e)]);
    QCborMap name;
    name.insert(QStringLiteral("text"), card.nameText);
    name.insert(QStringLiteral("bytes"), card.nameBytes);
    QCborMap payload;
    payload.insert(QStringLiteral("program"), QStringLiteral(EDITOR_VERSION));
    payload.insert(QStringLiteral("values"), values);
    payload.insert(QStringLiteral("costume"), card.costume);
    payload.insert(QStringLiteral("name"), name);
    if (card.portrait)
        payload.insert(pictureKey(pictures::Kind::Portrait), *card.portrait);
    if (card.background)
        payload.insert(pictureKey(pictures::Kind::Background), *card.background);
    const QByteArray payloadBytes = payload.toCborValue().toCbor();

    QCborMap top;
    top.insert(QStringLiteral("kind"), cardKind);
    top.insert(QStringLiteral("version"), formatVersion);
    top.insert(QStringLiteral("payload"), payloadBytes);
    top.insert(QStringLiteral("sha256"), sha256(payloadBytes));
    return top.toCborValue().toCbor();
}

std::optional<Card> decode(QByteArrayView bytes, QString *problem)
{
    // The size limit comes before any parsing, so an oversized file is never parsed.
    if (bytes.size() > maxCardBytes)
        return refuse(problem, QStringLiteral("文件有 %1 字节，武将卡最多 %2 字节，这不是武将卡。").arg(bytes.size()).arg(maxCardBytes));
    QCborParserError error;
    const QCborValue top = QCborValue::fromCbor(bytes.toByteArray(), &error);
    // EndOfFile means the data stopped partway, and the message gives the offset where it ended.
    if (error.error == QCborError::EndOfFile)
        return refuse(problem, QStringLiteral("武将卡不完整：文件在第 %1 字节处就断了。").arg(error.offset));
    if (error.error != QCborError::NoError || !top.isMap() || top[QStringLiteral("kind")].toString() != cardKind)
        return refuse(problem, QStringLiteral("这个文件不是武将卡（无法识别它的内容）。"));
    // The code takes error.offset as the end of the first CBOR item, so any bytes left after it
    // are reported as trailing content.
    if (error.offset != bytes.size())
        return refuse(problem, QStringLiteral("武将卡的结尾多出 %1 字节别的内容。").arg(bytes.size() - error.offset));
    const QCborValue version = top[QStringLiteral("version")];
    // Versions from 1 up to formatVersion are read. A newer one is refused with a hint to use a
    // newer editor, and a missing or non-integer one is refused too.
    if (!version.isInteger() || version.toInteger() < 1)
        return refuse(problem, QStringLiteral("武将卡没有有效的格式版本。"));
    if (version.toInteger() > formatVersion) {
        return refuse(problem, QStringLiteral("这张武将卡的格式版本是 %1，这个编辑器只认识到版本 %2：请用更新的编辑器打开它。")
                                   .arg(version.toInteger())
                                   .arg(formatVersion));
    }
    const QByteArray payloadBytes = top[QStringLiteral("payload")].toByteArray();
    // The checksum is checked before the payload is parsed; a missing sha256 entry or one that is
    // not a byte string also fails here.
    if (!top[QStringLiteral("sha256")].isByteArray() || top[QStringLiteral("sha256")].toByteArray() != sha256(payloadBytes))
        return refuse(problem, QStringLiteral("武将卡的校验和不对：内容在写出以后被改动过或已损坏。"));
    const QCborValue payload = QCborValue::fromCbor(payloadBytes, &error);
    // The payload must be a single map with nothing after it.
    if (error.error != QCborError::NoError || !payload.isMap() || error.offset != payloadBytes.size())
        return refuse(problem, QStringLiteral("武将卡的内容无法识别。"));

    Card card;
    card.program = payload[QStringLiteral("program")].toString();
    const QCborValue values = payload[QStringLiteral("values")];
    // Every entry must be present as an integer in 0..maximum of its selector; for example, -1 or
    // the maximum plus one is refused. The message names the selector's heading.
    for (int e = 0; e < savelayout::EntryCount; ++e) {
        const int selector = selectors::selectorOf(savelayout::Entry(e));
        const QCborValue value = values[key(valueKeys[std::size_t(e)])];
        if (!value.isInteger())
            return refuse(problem, QStringLiteral("武将卡里缺少%1。").arg(selectors::heading(selector)));
        if (value.toInteger() < 0 || value.toInteger() > selectors::maximum(selector)) {
            return refuse(problem, QStringLiteral("武将卡里的%1是 %2，超出了范围 0..%3。")
                                       .arg(selectors::heading(selector))
                                       .arg(value.toInteger())
                                       .arg(selectors::maximum(selector)));
        }
        card.values[std::size_t(e)] = qint16(value.toInteger());
    }
    const QCborValue costume = payload[QStringLiteral("costume")];
    if (!costume.isInteger() || costume.toInteger() < 0 || costume.toInteger() > selectors::maximum(selectors::Costume))
        return refuse(problem, QStringLiteral("武将卡里的服装不是 0..%1 的数。").arg(selectors::maximum(selectors::Costume)));
    card.costume = int(costume.toInteger());
    const QCborValue name = payload[QStringLiteral("name")];
    card.nameText = name[QStringLiteral("text")].toString();
    card.nameBytes = name[QStringLiteral("bytes")].toByteArray();
    // The raw name must be exactly savelayout::nameLength bytes; the text form is taken as it is.
    if (!name[QStringLiteral("bytes")].isByteArray() || card.nameBytes.size() != savelayout::nameLength)
        return refuse(problem, QStringLiteral("武将卡里的名字不是 %1 个字节。").arg(savelayout::nameLength));

    // Both pictures are optional. One that is present needs a new-male or new-female body, must be
    // a byte string and must pass pictureProblem for that body's region of its kind.
    const std::optional<pictures::Body> body = customBody(card);
    for (const pictures::Kind kind : {pictures::Kind::Portrait, pictures::Kind::Background}) {
        const QCborValue picture = payload[pictureKey(kind)];
        // An absent key reads as undefined, which means the card carries no such picture.
        if (picture.isUndefined())
            continue;
        if (!body) {
            return refuse(problem, QStringLiteral("武将卡带着%1，但外型不是新男或新女：游戏里没有放它的位置。").arg(pictureWord(kind)));
        }
        if (!picture.isByteArray())
            return refuse(problem, QStringLiteral("武将卡里的%1无法识别。").arg(pictureWord(kind)));
        const QByteArray pictureBytes = picture.toByteArray();
        if (std::optional<QString> why = pictureProblem(regionFor(*body, kind), pictureBytes))
            return refuse(problem, *why);
        (kind == pictures::Kind::Portrait ? card.portrait : card.background) = pictureBytes;
    }
    return card;
}

std::optional<Card> readFile(const QString &pathText, const paths::WinePrefixes &prefixes, QString *problem)
{
    const fileaccess::OpenFile opened = fileaccess::openRegular(pathText, fileaccess::Access::Read, prefixes);
    QFile file;
    if (!opened.isOpen() || !opened.lendTo(file))
        return refuse(problem, QStringLiteral("无法打开武将卡：%1").arg(QDir::toNativeSeparators(pathText)));
    // Checking the reported size first avoids reading a large file at all.
    if (file.size() > maxCardBytes)
        return refuse(problem, QStringLiteral("文件有 %1 字节，武将卡最多 %2 字节，这不是武将卡。").arg(file.size()).arg(maxCardBytes));
    // Read one byte past the limit: a file that grew meanwhile is refused all the same.
    const QByteArray bytes = file.read(maxCardBytes + 1);
    return decode(bytes, problem);
}

// NotRegular gets its own message; NotEncodable and Failed share the general one.
std::optional<QString> writeFile(const QString &pathText, const Card &card, const paths::WinePrefixes &prefixes)
{
    switch (textfile::replaceWithBytes(pathText, encode(card), prefixes)) {
    case textfile::WriteResult::Ok:
        return std::nullopt;
    case textfile::WriteResult::NotRegular:
        return QStringLiteral("那里不是普通文件，武将卡没有写出：%1").arg(QDir::toNativeSeparators(pathText));
    case textfile::WriteResult::NotEncodable:
    case textfile::WriteResult::Failed:
        break;
    }
    return QStringLiteral("无法写出武将卡：%1").arg(QDir::toNativeSeparators(pathText));
}

// Starts with * and turns each letter of fileEnding into a class of both cases, so an ending such
// as .ab becomes *.[aA][bB] and matches in any case.
QString namePattern()
{
    QString pattern = QStringLiteral("*");
    for (const QChar c : fileEnding)
        pattern += c.isLetter() ? QStringLiteral("[%1%2]").arg(c.toLower(), c.toUpper()) : QString(c);
    return pattern;
}

// Drops control characters and the listed characters, trims, strips trailing dots and falls back
// to a default stem when nothing is left. For example, "a/b." loses the slash to give "ab.", then
// its dot, and ends as "ab" plus fileEnding.
QString fileNameFor(const QString &officerName)
{
    QString stem;
    for (const QChar c : officerName) {
        // What Windows refuses in a name, and what the program's paths take for a separator.
        if (c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c))
            continue;
        stem += c;
    }
    stem = stem.trimmed();
    while (stem.endsWith(u'.'))
        stem.chop(1);
    if (stem.isEmpty())
        stem = QStringLiteral("武将");
    return stem + fileEnding;
}

// fileName must end with fileEnding, whose length is cut off to get the stem. The name is tried as
// it is, then as "stem (2)", "stem (3)" and so on, until a path is free.
QString freePathIn(const QString &folderPathText, const QString &fileName)
{
    const QString stem = fileName.chopped(fileEnding.size());
    QString path = folderPathText + u'\\' + fileName;
    // A symbolic link also counts as taken: exists follows the link, so a dangling one would read
    // as free.
    for (int n = 2; QFileInfo::exists(paths::fsPath(path, {})) || QFileInfo(paths::fsPath(path, {})).isSymLink(); ++n)
        path = folderPathText + QStringLiteral("\\%1 (%2)%3").arg(stem).arg(n).arg(fileEnding);
    return path;
}

// Lists the matching files sorted by name, ignoring case. A card that fails to read stays in the
// list with no card and its problem text, so the caller can show why.
QList<LibraryEntry> listLibrary(const QString &folderPathText)
{
    QList<LibraryEntry> entries;
    const QDir folder(paths::fsPath(folderPathText, {}));
    const QStringList names = folder.entryList({namePattern()}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        LibraryEntry entry;
        entry.path = folderPathText + u'\\' + name;
        entry.card = readFile(entry.path, {}, &entry.problem);
        entries.append(entry);
    }
    return entries;
}

} // namespace officercard
