#include "chartable.h"

#include "codepage.h"
#include "paths.h"
#include "programfolder.h"
#include "textfile.h"

#include <QFileInfo>

namespace chartable {

namespace {
QString tablePath(const QString &appDir)
{
    return paths::appFile(appDir, fileName);
}
} // namespace

QString readTable(const QString &appDir)
{
    return textfile::readFirstLine(tablePath(appDir)).value_or(QString());
}

QString listText(const QString &tableText)
{
    QString list;
    list.reserve((tableText.size() / recordLength + 1) * 2);
    for (qsizetype i = 0; i < tableText.size(); i += recordLength) {
        list += u' ';
        list += tableText[i];
    }
    return list;
}

std::optional<QString> lookup(const QString &tableText, const QString &character)
{
    std::optional<QString> code;
    for (qsizetype i = 0; i < tableText.size(); i += recordLength) {
        if (character == QStringView(tableText).mid(i, 1))
            code = tableText.mid(i + 1, codeLength);
    }
    return code;
}

std::optional<Message> addRecord(const QString &appDir, const QString &character, const QString &code)
{
    if (character.isEmpty())
        return messages::error(QStringLiteral("请添写要添加的字"));
    if (code.size() != codeLength)
        return messages::error(QStringLiteral("请添写4位的16进制值"));

    // Every record must be exactly 5 characters of code page 936, or every record after it
    // would be read shifted: a character cut in half by a box's length limit is refused.
    const QString record = character + code;
    if (character.size() != 1 || record.size() != recordLength || !codepage::encode(record))
        return messages::error(
            QStringLiteral("“%1”不是一个字加4位16进制值（或含有无法用GBK编码保存的字符），汉字列表文件 mingzi.txt 没有改动。")
                .arg(record));

    // In AppDir, the executable's own folder: no drive letter to resolve.
    const QString path = tablePath(appDir);
    // Only a missing file counts as an empty table here: rewriting a table that exists but
    // could not be read would throw away every record in it. The whole file is read, since
    // its other lines are written back as they are; a file far beyond any real table is not.
    bool tooLong = false;
    const std::optional<QByteArray> bytes = textfile::readAll(path, textfile::defaultLineLimit, &tooLong);
    if (tooLong)
        return messages::error(QStringLiteral("汉字列表文件 mingzi.txt 太大（超过 1 MB），不像汉字列表，“%1”没有添加。").arg(character));
    if (!bytes && QFileInfo::exists(paths::fsPath(path, paths::WinePrefixes())))
        return messages::error(QStringLiteral("汉字列表文件 mingzi.txt 无法读取，“%1”没有添加。").arg(character));

    // Only the first line is the table; every later line stays byte for byte, after the
    // first line's own line end (CR LF when the file has none yet).
    const QByteArray content = bytes.value_or(QByteArray());
    const QByteArray firstLine = codepage::firstLine(content);
    const QByteArray rest = firstLine.size() < content.size() ? content.mid(firstLine.size()) : QByteArrayLiteral("\r\n");

    // A record is found only where a record begins (every 5th character). A table that ends
    // in a short record gets the new one before that record, on a boundary; the short record
    // stays last. Of a character's records the last one counts, so a short record of the same
    // character would hide the new one: that is refused instead.
    QString table = codepage::decode(firstLine);
    const qsizetype whole = table.size() - table.size() % recordLength;
    if (whole < table.size() && table[whole] == character[0])
        return messages::error(QStringLiteral("汉字列表文件 mingzi.txt 第一行末尾的记录“%1”不完整（不足5个字），查“%2”时总会用到它，"
                                              "新记录不会被用到，所以没有添加。请先用记事本改正或删去这条记录。")
                                   .arg(table.mid(whole), character));
    table.insert(whole, record);
    const std::optional<QByteArray> encoded = codepage::encode(table);
    if (!encoded)
        return messages::error(QStringLiteral("汉字列表文件 mingzi.txt 中有无法识别的内容，无法重新保存，文件没有改动。"));

    switch (textfile::replaceWithBytes(path, *encoded + rest)) {
    case textfile::WriteResult::Ok:
        return std::nullopt;
    case textfile::WriteResult::NotRegular:
        return messages::error(QStringLiteral("汉字列表文件 mingzi.txt 不是普通文件（设备、管道或目录），“%1”没有添加。").arg(character));
    case textfile::WriteResult::NotEncodable:   // never: the bytes are given as they are
    case textfile::WriteResult::Failed:
        break;
    }
    if (const std::optional<QString> cause = programfolder::unwritableCause(appDir))
        return messages::error(QStringLiteral("%1；“%2”没有加入汉字列表 mingzi.txt。").arg(*cause, character));
    return messages::error(QStringLiteral("汉字列表文件 mingzi.txt 无法写入（文件只读或磁盘已满？），原文件没有改动，“%1”没有添加。").arg(character));
}

} // namespace chartable
