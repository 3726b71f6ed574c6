#include "savefilecheck.h"

#include "fileaccess.h"
#include "paths.h"
#include "savelayout.h"

#include <QFile>
#include <QFileInfo>

namespace savefilecheck {

namespace {

quint32 le32(QByteArrayView bytes, qsizetype at)
{
    quint32 value = 0;
    for (qsizetype i = 3; i >= 0; --i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

// A bitmap: "BM" alone is two bytes a save may well start with, so the header must agree:
// its reserved bytes are zero and the second header has one of the sizes the format knows.
bool isBitmap(QByteArrayView head)
{
    if (head.size() < 18 || !head.startsWith("BM") || le32(head, 6) != 0)
        return false;
    switch (le32(head, 14)) {
    case 12: case 40: case 52: case 56: case 64: case 108: case 124:
        return true;
    default:
        return false;
    }
}

// A Windows program: "MZ" and, at the offset stored at 0x3C, the "PE" header; a bare "MZ"
// counts only in a file named like a program (a save may start with those two bytes).
bool isWindowsProgram(QByteArrayView head, QStringView fileName)
{
    if (!head.startsWith("MZ"))
        return false;
    if (head.size() >= 0x40) {
        const quint32 pe = le32(head, 0x3C);
        if (pe <= quint32(head.size() - 4) && head.sliced(pe, 4) == QByteArrayView("PE\0\0", 4))
            return true;
    }
    for (const char *ending : {".exe", ".dll", ".com"}) {
        if (fileName.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString notASave(const QString &what)
{
    return QStringLiteral("这是%1，不是存档文件。").arg(what);
}

} // namespace

std::optional<QString> otherFormat(QByteArrayView head, QStringView fileName)
{
    struct Signature {
        QByteArrayView bytes;
        const char16_t *what;
    };
    static const Signature signatures[] = {
        {"\xFF\xD8\xFF", u"一张 JPG 图片"},
        {"\x89PNG\r\n\x1A\n", u"一张 PNG 图片"},
        {"GIF87a", u"一张 GIF 图片"},
        {"GIF89a", u"一张 GIF 图片"},
        {"PK\x03\x04", u"一个 ZIP 压缩包"},
        {"PK\x05\x06", u"一个 ZIP 压缩包"},   // an empty archive
        {"PK\x07\x08", u"一个 ZIP 压缩包"},   // the first part of a split archive
        {"Rar!\x1A\x07", u"一个 RAR 压缩包"},
        {"7z\xBC\xAF\x27\x1C", u"一个 7z 压缩包"},
        {"%PDF-", u"一个 PDF 文档"},
        {"\x7F" "ELF", u"一个程序文件（ELF）"},
    };
    for (const Signature &signature : signatures) {
        if (head.startsWith(signature.bytes))
            return notASave(QString::fromUtf16(signature.what));
    }
    if (head.size() >= 12 && head.startsWith("RIFF")) {
        const QByteArrayView type = head.sliced(8, 4);
        if (type == "WEBP")
            return notASave(QStringLiteral("一张 WebP 图片"));
        if (type == "WAVE")
            return notASave(QStringLiteral("一个 WAV 声音文件"));
        if (type == "AVI ")
            return notASave(QStringLiteral("一个 AVI 视频文件"));
        return notASave(QStringLiteral("一个 RIFF 格式的文件（声音、视频或图片）"));
    }
    if (isBitmap(head))
        return notASave(QStringLiteral("一张 BMP 图片"));
    if (isWindowsProgram(head, fileName))
        return notASave(QStringLiteral("一个程序文件（EXE）"));
    if (fileName.endsWith(QLatin1String(".pd2"), Qt::CaseInsensitive))
        return notASave(QStringLiteral("游戏的图片包（%1）").arg(fileName));
    return std::nullopt;
}

std::optional<Message> checkSavePath(const QString &savePathText, const paths::WinePrefixes &prefixes)
{
    if (savePathText.isEmpty())
        return std::nullopt;
    // Opened first, then looked at: a pipe or a device put in the file's place is refused by
    // the open without waiting, and only a regular file's head is read.
    return checkSavePath(savePathText, prefixes, fileaccess::openRegular(savePathText, fileaccess::Access::Read, prefixes));
}

std::optional<Message> checkSavePath(const QString &savePathText, const paths::WinePrefixes &prefixes, const fileaccess::OpenFile &opened)
{
    if (savePathText.isEmpty())
        return std::nullopt;
    const QFileInfo info(opened.path());
    if (opened.status() == fileaccess::OpenStatus::Missing) {
        // The one missing file that loading cannot explain: it names a drive no Wine prefix has.
        if (const std::optional<QString> drive = paths::missingWineDrive(savePathText, prefixes))
            return messages::error(*drive + QStringLiteral("，所以找不到存档文件。"));
    }
    // A pipe or a device is named for what it is: "not found" would send the player
    // looking for a file that is there.
    if (opened.status() == fileaccess::OpenStatus::NotRegular)
        return messages::error(notASave(info.isDir() ? QStringLiteral("一个文件夹") : QStringLiteral("一个管道或设备（不是普通文件）")));
    // A save the game holds without sharing is there: "not found" would be untrue.
    if (opened.status() == fileaccess::OpenStatus::InUse)
        return messages::error(fileaccess::inUseSentence + QStringLiteral("（存档文件），修改器现在无法读写它，没有读出也没有写入任何内容。"
                                                                           "请先关闭游戏的存档界面或占用它的程序，再在存档路径框中按回车。"));
    return checkOpenedSave(opened);
}

std::optional<Message> checkOpenedSave(const fileaccess::OpenFile &save)
{
    QFile file;
    if (!save.lendTo(file))
        return std::nullopt;
    // Read from the start, whatever was read through the file before; the position is shared.
    if (!file.seek(0))
        return std::nullopt;
    const QByteArray head = file.read(headLength);
    if (const std::optional<QString> what = otherFormat(head, QFileInfo(save.path()).fileName()))
        return messages::error(*what);
    return std::nullopt;
}

std::optional<Message> slotTooShort(qint64 fileLength, int slot, savelayout::SlotPart part)
{
    if (slot < 1 || slot > savelayout::slotCount)
        return std::nullopt;
    const qint64 needed = savelayout::lengthNeeded(slot, part);
    if (fileLength >= needed)
        return std::nullopt;
    const QString text = part == savelayout::SlotPart::Name
                             ? QStringLiteral("存档文件只有 %1 字节，不够放自建武将%2的名字（至少要 %3 字节），名字没有写入。")
                             : QStringLiteral("存档文件只有 %1 字节，不够放自建武将%2（至少要 %3 字节），这个槽位无法读取或写入。");
    return messages::error(text.arg(fileLength).arg(slot).arg(needed));
}

} // namespace savefilecheck
