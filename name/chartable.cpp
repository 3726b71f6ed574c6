#include "chartable.h"

#include "codepage.h"
#include "paths.h"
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

    const QString path = tablePath(appDir);
    // Only a missing file counts as an empty table here: rewriting a table that exists but
    // could not be read would throw away every record in it.
    // A table cut at the read limit would lose its end, so it is not rewritten either.
    bool cut = false;
    const std::optional<QString> table = textfile::readFirstLine(path, textfile::defaultLineLimit, &cut);
    if ((!table && QFileInfo::exists(paths::fsPath(path))) || cut)
        return messages::error(QStringLiteral("汉字列表文件 mingzi.txt 无法读取，“%1”没有添加。").arg(character));

    switch (textfile::replaceWithLine(path, table.value_or(QString()) + record)) {
    case textfile::WriteResult::Ok:
        return std::nullopt;
    case textfile::WriteResult::NotEncodable:
        return messages::error(QStringLiteral("汉字列表文件 mingzi.txt 中有无法识别的内容，无法重新保存，文件没有改动。"));
    case textfile::WriteResult::NotRegular:
        return messages::error(QStringLiteral("汉字列表文件 mingzi.txt 不是普通文件（设备、管道或目录），“%1”没有添加。").arg(character));
    case textfile::WriteResult::Failed:
        break;
    }
    return messages::error(QStringLiteral("汉字列表文件 mingzi.txt 无法写入（文件只读或磁盘已满？），原文件没有改动，“%1”没有添加。").arg(character));
}

} // namespace chartable
