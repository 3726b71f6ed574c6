#include "costumeops.h"

#include "codepage.h"
#include "costumerule.h"
#include "fileaccess.h"
#include "inplacewriter.h"
#include "paths.h"
#include "scriptlauncher.h"
#include "scripttext.h"
#include "selectors.h"
#include "stringview.h"
#include "textfile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

using costume::swapScriptCount;
using messages::error;

QString scriptPath(const QString &appDir, std::size_t script)
{
    return paths::appFile(appDir, toQString(costume::scriptNames.at(script)));
}

// A path that a script line cannot carry: a double quote would end the quoted path early,
// and a character outside code page 936 would reach the command interpreter as "?".
std::optional<Message> scriptPathProblem(const QString &path)
{
    if (path.contains(u'"'))
        return error(QStringLiteral("路径中含有双引号（\"），无法写入复制脚本，没有复制任何文件：\n%1").arg(path));
    if (!codepage::encode(path))
        return error(QStringLiteral("路径中含有 GBK 编码无法表示的字符，无法写入复制脚本，没有复制任何文件：\n%1").arg(path));
    return std::nullopt;
}

// What to say when the box gives no game directory, or when AppDir or the game directory
// cannot stand in a script line.
std::optional<Message> scriptGameDirProblem(const QString &gameExecutableText, const QString &appDir)
{
    if (auto problem = gameDirProblem(gameExecutableText))
        return problem;
    for (const QString &path : {appDir, *GameDir(gameExecutableText)}) {
        if (auto problem = scriptPathProblem(path))
            return problem;
    }
    return std::nullopt;
}

std::optional<Message> writeScript(const QString &path, const QString &text)
{
    // Any result but Ok leaves the old file as it was.
    if (textfile::replaceWithLine(path, text) != textfile::WriteResult::Ok)
        return error(QStringLiteral("无法写入脚本文件，没有复制任何文件：\n%1").arg(path));
    return std::nullopt;
}

std::optional<Message> noStemOfItsOwn(int appearance, const QString &what)
{
    if (selectors::modelStem(appearance))
        return std::nullopt;
    return error(QStringLiteral("新男、新女没有自己的模型文件，%1。").arg(what));
}

} // namespace

std::optional<Message> CostumeBackup(const QString &appDir, const QString &gameExecutableText,
                                     costume::ScriptLauncher &launcher)
{
    if (auto problem = scriptGameDirProblem(gameExecutableText, appDir))
        return problem;
    const QString gameDir = *GameDir(gameExecutableText);
    const QString script = scriptPath(appDir, 0);
    // The writer ends the text with the last line's CR LF.
    if (auto problem = writeScript(script, costume::backupScript(appDir, gameDir).join(QStringLiteral("\r\n"))))
        return problem;
    return launcher.startCopying({script}, costume::copyFolders(appDir, gameDir), costume::RunnerJob::Run::Backup);
}

std::optional<Message> CostumeSwap(const QString &appDir, const QString &gameExecutableText, int appearance,
                                   const QString &modelStem, int costume, costume::ScriptLauncher &launcher)
{
    if (costume < 1 || costume > costume::costumeCount)
        return std::nullopt;
    if (auto problem = noStemOfItsOwn(appearance, QStringLiteral("不能更换服装；武将的其他修改已经写入存档")))
        return problem;
    if (auto problem = scriptGameDirProblem(gameExecutableText, appDir))
        return problem;
    const QString gameDir = *GameDir(gameExecutableText);

    // All three scripts are written before the first one starts.
    QStringList scripts;
    for (int script = 0; script < swapScriptCount; ++script) {
        scripts.append(scriptPath(appDir, std::size_t(script)));
        const QString line = costume::swapLine(appDir, gameDir, modelStem, costume, script);
        if (auto problem = writeScript(scripts.back(), line))
            return problem;
    }
    return launcher.startCopying(scripts, costume::copyFolders(appDir, gameDir), costume::RunnerJob::Run::Swap);
}

std::optional<Message> WeaponFix(const QString &gameExecutableText, int appearance, const QString &modelStem,
                                 int weapon, WeaponWrite *written)
{
    if (gameExecutableText.isEmpty())
        return messages::emptyGamePath;
    if (weapon < 0 || weapon >= costume::weaponCount)
        return std::nullopt;
    if (auto problem = noStemOfItsOwn(appearance, QStringLiteral("不能修正武器位置")))
        return problem;
    if (auto problem = gameDirProblem(gameExecutableText))
        return problem;

    const QString model = *GameDir(gameExecutableText) + toQString(costume::modelFolder) + modelStem
                          + toQString(costume::iniEnding);
    // A link in the game's folders could lead the four bytes into any file of the player's;
    // the write refuses it too, this names it.
    if (const QString link = fileaccess::openRegularBelow(fileaccess::confinedRoot(model), model, fileaccess::Access::Read)
                                 .refusedLink();
        !link.isEmpty()) {
        return error(QStringLiteral("模型文件或它所在的文件夹是符号链接，修改器不通过链接写入游戏文件（链接可能指向游戏以外的文件），没有修改：\n%1\n链接：%2")
                         .arg(model, link));
    }
    const QFileInfo info(paths::fsPath(model));
    // The fix changes a field of an existing model file; it never makes one up.
    if (!info.exists())
        return error(QStringLiteral("找不到模型文件，没有修改：\n%1").arg(model));
    if (!info.isFile())
        return error(QStringLiteral("这不是一个普通的模型文件，没有修改：\n%1").arg(model));
    if (info.size() < costume::weaponFieldEnd) {
        return error(QStringLiteral("模型文件只有 %1 字节，不足 %2 字节，不是这个武将的模型文件，没有修改：\n%3")
                         .arg(info.size())
                         .arg(costume::weaponFieldEnd)
                         .arg(model));
    }

    QByteArray field(4, '\0');
    field[0] = char(costume::weaponCodes[std::size_t(weapon)]);
    const ByteRun run{costume::weaponCodeOffset, field};
    switch (writeGameFile(model, {run})) {
    case WriteStatus::Ok:
        if (written)
            *written = {model, costume::weaponCodes[std::size_t(weapon)]};
        return std::nullopt;
    case WriteStatus::Missing:
        return error(QStringLiteral("找不到模型文件，没有修改：\n%1").arg(model));
    case WriteStatus::NoAccess:
        return error(QStringLiteral("模型文件无法写入（只读、是符号链接或被其他程序占用），没有修改：\n%1").arg(model));
    case WriteStatus::Failed:
        break;
    }
    return error(QStringLiteral("写入模型文件时出错：\n%1").arg(model));
}

std::optional<Message> CostumeBackupQuestion(const QString &appDir)
{
    // Hidden files are no part of a backup: the copy leaves them out too.
    qsizetype kept = 0;
    QStringList folders;
    for (const QString &name : {QStringLiteral("\\1"), QStringLiteral("\\2")}) {
        const QString folder = paths::appFile(appDir, name);
        // A link is counted by what it names: a link to a device keeps no backup.
        const QFileInfoList entries = QDir(paths::fsPath(folder)).entryInfoList(QDir::Files);
        const qsizetype files = std::count_if(entries.cbegin(), entries.cend(), [](const QFileInfo &f) { return f.isFile(); });
        if (files > 0)
            folders.append(folder);
        kept += files;
    }
    if (kept == 0)
        return std::nullopt;
    return Message{QStringLiteral("%1 中已有服装文件的备份（%2 个文件）。\n"
                                  "再次备份会用游戏中现在的模型文件覆盖它们。如果已经换过服装，游戏中的模型文件就是换上的服装，"
                                  "原来的服装文件（服装1）的备份将被覆盖，以后再也无法还原。\n\n仍然要重新备份吗？")
                       .arg(folders.join(QStringLiteral("、")))
                       .arg(kept),
                   QStringLiteral("备份服装文件")};
}
