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
        return Message{QStringLiteral("请添写要添加的字"), messages::errorTitle};
    if (code.size() != codeLength)
        return Message{QStringLiteral("请添写4位的16进制值"), messages::errorTitle};

    const QString path = tablePath(appDir);
    // Only a missing file counts as an empty table here: rewriting a table that exists but
    // could not be read would throw away every record in it.
    const std::optional<QString> table = textfile::readFirstLine(path);
    if (!table && QFileInfo::exists(paths::fsPath(path)))
        return Message{QStringLiteral("汉字列表文件 mingzi.txt 无法读取，“%1”没有添加。").arg(character),
                       messages::errorTitle};

    const QString record = character + code;
    switch (textfile::replaceWithLine(path, table.value_or(QString()) + record)) {
    case textfile::WriteResult::Ok:
        return std::nullopt;
    case textfile::WriteResult::NotEncodable:
        if (!codepage::encode(record))
            return Message{QStringLiteral("“%1”含有无法用GBK编码保存的字符，汉字列表文件 mingzi.txt 没有改动。").arg(record),
                           messages::errorTitle};
        return Message{QStringLiteral("汉字列表文件 mingzi.txt 中有无法识别的内容，无法重新保存，文件没有改动。"),
                       messages::errorTitle};
    case textfile::WriteResult::Failed:
        break;
    }
    return Message{QStringLiteral("汉字列表文件 mingzi.txt 无法写入（文件或目录只读？），“%1”没有添加。").arg(character),
                   messages::errorTitle};
}

} // namespace chartable
