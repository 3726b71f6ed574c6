/*
 * Turns AppDir\roster.txt into the roster in use and finds the player's preview pictures. install
 * first puts back the built-in roster, then, when the file exists, reads at most one byte past
 * byteLimit and hands it to parse. Only a roster that parses replaces the built-in one, and a
 * Problem becomes one error message. parse decodes the bytes, drops trailing blank lines and
 * checks each row against the rows above it, stopping at the first wrong row.
 */
#include "rosterfile.h"

#include "codepage.h"
#include "fileaccess.h"
#include "paths.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace rosterfile {

namespace {

Problem problem(int line, const QString &what)
{
    return Problem{line, what};
}

// UTF-8 when the bytes are valid UTF-8 (a byte order mark is dropped), code page 936 otherwise.
QString decodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.sliced(1) : text;
    return codepage::decode(bytes);
}

bool isNameCharacter(QChar c)
{
    // A name is shown in the window and stored in code page 936 files: printable characters
    // that code page 936 holds, no blanks.
    return c.isPrint() && !c.isSpace() && !c.isSurrogate() && codepage::encode(QStringView(&c, 1)).has_value();
}

// The officer of one row, or what is wrong with the row; `before` are the rows above it.
std::variant<Officer, QString> readRow(const QString &row, const QList<Officer> &before)
{
    // Four to eight characters: three to seven lowercase letters, then a letter or digit; "abc1"
    // passes, "ab1" and "Abcd" do not.
    static const QRegularExpression stemForm(QStringLiteral("^[a-z]{3,7}[a-z0-9]$"));
    const QStringList columns = row.split(u'\t');
    if (columns.size() != 2)
        return QStringLiteral("应为“名字<Tab>模型文件名”两列");
    const QString &name = columns[0];
    const QString &stem = columns[1];
    // Sizes count UTF-16 units, which match characters here because isNameCharacter refuses
    // surrogates.
    if (name.size() < 2 || name.size() > 3 || !std::all_of(name.begin(), name.end(), isNameCharacter))
        return QStringLiteral("名字“%1”应为 2 到 3 个 GBK 字符").arg(name);
    if (!stemForm.match(stem).hasMatch())
        return QStringLiteral("模型文件名“%1”应为 4 到 8 个小写字母，最后一个可以是数字").arg(stem);
    // A row is compared with earlier rows only, so a duplicate is reported at its second line.
    for (const Officer &officer : before) {
        if (officer.displayName == name)
            return QStringLiteral("名字“%1”与前面的重复").arg(name);
    }
    for (const Officer &officer : before) {
        if (officer.modelStem == stem)
            return QStringLiteral("模型文件名“%1”与前面的重复").arg(stem);
    }
    return Officer{name, stem};
}

} // namespace

std::variant<QList<Officer>, Problem> parse(const QByteArray &bytes)
{
    // Checked before decoding; install reads byteLimit + 1 bytes so that an oversized file reaches
    // this check instead of being cut to a size that passes.
    if (bytes.size() > byteLimit)
        return problem(0, QStringLiteral("文件大于 %1 字节").arg(byteLimit));
    const QString text = decodeText(bytes);
    if (text.contains(QChar(QChar::ReplacementCharacter)))
        return problem(0, QStringLiteral("文件既不是 GBK 编码也不是 UTF-8 编码"));

    QStringList rows = codepage::lines(text);
    // Blank lines after the last officer are what some editors leave; they mean nothing.
    while (!rows.isEmpty() && rows.back().trimmed().isEmpty())
        rows.removeLast();
    QList<Officer> roster;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int line = int(i + 1);
        // Checked before the row is read, so a 43rd row is reported at its own line; a blank line
        // between officers is a row too and fails the two-column check.
        if (roster.size() == rosterSize)
            return problem(line, QStringLiteral("多于 %1 行").arg(rosterSize));
        const std::variant<Officer, QString> officer = readRow(rows[i], roster);
        if (const QString *wrong = std::get_if<QString>(&officer))
            return problem(line, *wrong);
        roster.append(std::get<Officer>(officer));
    }
    if (roster.size() != rosterSize)
        return problem(int(rows.size()) + 1, QStringLiteral("只有 %1 行，应为 %2 行").arg(roster.size()).arg(rosterSize));
    return roster;
}

std::optional<Message> install(const QString &appDir)
{
    // Set before any return, so a missing, unreadable or invalid file leaves the built-in roster
    // in use.
    setOfficerRoster(builtInRoster());
    // AppDir is the executable's own folder: no drive letter to resolve.
    const paths::WinePrefixes none;
    const QString programPath = paths::appFile(appDir, fileName);
    const QString path = paths::fsPath(programPath, none);
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;

    std::variant<QList<Officer>, Problem> result = problem(0, QStringLiteral("无法读取文件"));
    QFile file;
    if (fileaccess::openRegular(programPath, fileaccess::Access::Read, none).handTo(file))
        result = parse(file.read(byteLimit + 1));
    if (const auto *roster = std::get_if<QList<Officer>>(&result)) {
        setOfficerRoster(*roster);
        return std::nullopt;
    }
    const Problem &wrong = std::get<Problem>(result);
    const QString where = wrong.line > 0 ? QStringLiteral("第 %1 行：").arg(wrong.line) : QString();
    return messages::error(QStringLiteral("武将名单 %1 无效，%2%3。\n现在使用修改器自带的武将名单。").arg(programPath, where, wrong.what));
}

QString playerPreview(const QString &appDir, int appearance)
{
    const QString name = QStringLiteral("\\previews\\%1.jpg").arg(appearance, 2, 10, QLatin1Char('0'));
    const QString path = paths::fsPath(paths::appFile(appDir, name), paths::WinePrefixes());
    // A folder of that name or no file gives empty, and previewFiles then offers the built-in
    // preview alone.
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace rosterfile
