#include "costumeops.h"

#include "codepage.h"
#include "costumerule.h"
#include "fileaccess.h"
#include "inplacewriter.h"
#include "paths.h"
#include "programfolder.h"
#include "scriptlauncher.h"
#include "scripttext.h"
#include "selectors.h"
#include "stringview.h"
#include "textfile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

namespace texts = costume::texts;
using costume::swapScriptCount;

QString scriptPath(const QString &appDir, std::size_t script)
{
    return paths::appFile(appDir, toQString(costume::scriptNames.at(script)));
}

// A path that a script line cannot carry: a double quote would end the quoted path early,
// and a character outside code page 936 would reach the command interpreter as "?".
std::optional<Message> scriptPathProblem(const QString &path)
{
    if (path.contains(u'"'))
        return messages::error(texts::quoteInPath.arg(path));
    if (!codepage::encode(path))
        return messages::error(texts::notEncodableInPath.arg(path));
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

// The scripts live in AppDir.
std::optional<Message> writeScript(const QString &appDir, const QString &path, const QString &text)
{
    // Any result but Ok leaves the old file as it was.
    if (textfile::replaceWithLine(path, text) == textfile::WriteResult::Ok)
        return std::nullopt;
    if (const std::optional<QString> cause = programfolder::unwritableCause(appDir))
        return messages::error(texts::scriptFolderUnwritable.arg(*cause));
    return messages::error(texts::scriptUnwritable.arg(path));
}

std::optional<Message> noStemOfItsOwn(int appearance, const QString &what)
{
    if (selectors::modelStem(appearance))
        return std::nullopt;
    return messages::error(texts::noModelOfItsOwn.arg(what));
}

} // namespace

std::optional<Message> CostumeBackup(const QString &appDir, const QString &gameExecutableText,
                                     const paths::WinePrefixes &prefixes,
                                     costume::ScriptLauncher &launcher)
{
    if (auto problem = scriptGameDirProblem(gameExecutableText, appDir))
        return problem;
    const QString gameDir = *GameDir(gameExecutableText);
    const QString script = scriptPath(appDir, 0);
    // The writer ends the text with the last line's CR LF.
    if (auto problem = writeScript(appDir, script, costume::backupScript(appDir, gameDir).join(QStringLiteral("\r\n"))))
        return problem;
    return launcher.startCopying({script}, costume::copyFolders(appDir, gameDir), costume::RunnerJob::Run::Backup,
                                 prefixes);
}

std::optional<Message> CostumeSwap(const QString &appDir, const QString &gameExecutableText,
                                   const paths::WinePrefixes &prefixes, int appearance,
                                   const QString &modelStem, int costume, costume::ScriptLauncher &launcher)
{
    if (costume < 1 || costume > costume::costumeCount)
        return std::nullopt;
    if (auto problem = noStemOfItsOwn(appearance, texts::noSwapAfterCommit))
        return problem;
    if (auto problem = scriptGameDirProblem(gameExecutableText, appDir))
        return problem;
    const QString gameDir = *GameDir(gameExecutableText);

    // All three scripts are written before the first one starts.
    QStringList scripts;
    for (int script = 0; script < swapScriptCount; ++script) {
        scripts.append(scriptPath(appDir, std::size_t(script)));
        const QString line = costume::swapLine(appDir, gameDir, modelStem, costume, script);
        if (auto problem = writeScript(appDir, scripts.back(), line))
            return problem;
    }
    return launcher.startCopying(scripts, costume::copyFolders(appDir, gameDir), costume::RunnerJob::Run::Swap,
                                 prefixes);
}

std::optional<Message> CostumeSwapSourceProblem(const QString &appDir, int appearance, const QString &modelStem,
                                                int costume, const QString &notDone)
{
    if (costume < 1 || costume > costume::costumeCount || !selectors::modelStem(appearance))
        return std::nullopt;
    const costume::CostumeRow &row = costume::costumeRow(costume);
    QStringList missing;
    for (const std::u16string_view ending : row.sourceEndings) {
        const QString source = appDir + toQString(row.sourceFolder) + modelStem + toQString(ending);
        // A file in AppDir, the executable's own folder: no drive letter to resolve.
        if (!QFileInfo(paths::fsPath(source, paths::WinePrefixes())).isFile())
            missing.append(source);
    }
    if (missing.isEmpty())
        return std::nullopt;
    return messages::error(texts::swapSourcesMissing.arg(costume).arg(missing.join(u'\n'), notDone));
}

namespace {

// The .ini model file the game reads for the stem; the game path names a game.
QString liveModel(const QString &gameExecutableText, const QString &modelStem)
{
    return *GameDir(gameExecutableText) + toQString(costume::modelFolder) + modelStem + toQString(costume::iniEnding);
}

} // namespace

std::optional<Message> WeaponFixQuestion(const QString &gameExecutableText, const paths::WinePrefixes &prefixes,
                                         int appearance, const QString &modelStem)
{
    if (gameExecutableText.isEmpty() || noStemOfItsOwn(appearance, texts::weaponCannotFix) || gameDirProblem(gameExecutableText))
        return std::nullopt;
    const QString model = liveModel(gameExecutableText, modelStem);
    const fileaccess::OpenFile file = fileaccess::openRegularBelow(fileaccess::confinedRoot(model), model, fileaccess::Access::Read, prefixes);
    if (!file.isOpen() || file.linkCount() <= 1)
        return std::nullopt;
    return Message{texts::weaponFixLinked.arg(model, fileaccess::otherNamesSentence(file.linkCount() - 1)), texts::weaponFixTitle};
}

std::optional<Message> WeaponFix(const QString &gameExecutableText, const paths::WinePrefixes &prefixes,
                                 int appearance, const QString &modelStem,
                                 int weapon, WeaponWrite *written)
{
    if (gameExecutableText.isEmpty())
        return messages::emptyGamePath;
    if (weapon < 0 || weapon >= costume::weaponCount)
        return std::nullopt;
    if (auto problem = noStemOfItsOwn(appearance, texts::weaponCannotFix))
        return problem;
    if (auto problem = gameDirProblem(gameExecutableText))
        return problem;

    const QString model = liveModel(gameExecutableText, modelStem);
    // A link in the game's folders could lead the four bytes into any file of the player's;
    // the write refuses it too, this names it.
    if (const QString link = fileaccess::openRegularBelow(fileaccess::confinedRoot(model), model, fileaccess::Access::Read, prefixes)
                                 .refusedLink();
        !link.isEmpty()) {
        return messages::error(texts::modelLinked.arg(model, link));
    }
    const QFileInfo info(paths::fsPath(model, prefixes));
    // The fix changes a field of an existing model file; it never makes one up.
    if (!info.exists())
        return messages::error(texts::modelMissing.arg(model));
    if (!info.isFile())
        return messages::error(texts::modelNotAFile.arg(model));
    if (info.size() < costume::weaponFieldEnd) {
        return messages::error(texts::modelTooShort.arg(info.size()).arg(costume::weaponFieldEnd).arg(model));
    }

    QByteArray field(4, '\0');
    field[0] = char(costume::weaponCodes[std::size_t(weapon)]);
    const ByteRun run{costume::weaponCodeOffset, field};
    switch (writeGameFile(model, {run}, prefixes)) {
    case WriteStatus::Ok:
        if (written)
            *written = {model, costume::weaponCodes[std::size_t(weapon)]};
        return std::nullopt;
    case WriteStatus::Missing:
        return messages::error(texts::modelMissing.arg(model));
    case WriteStatus::NoAccess:
        return messages::error(texts::modelUnwritable.arg(model));
    case WriteStatus::InUse:
        return messages::error(fileaccess::inUseSentence + QStringLiteral("（模型文件），没有修改：\n%1").arg(model));
    case WriteStatus::Failed:
    case WriteStatus::ChangedMeanwhile:   // only a whole-file write tells it; model files are written in place
        break;
    }
    return messages::error(texts::modelWriteFailed.arg(model));
}

std::optional<Message> CostumeBackupQuestion(const QString &appDir)
{
    // Hidden files are no part of a backup: the copy leaves them out too.
    qsizetype kept = 0;
    QStringList folders;
    for (const QString &name : {QStringLiteral("\\1"), QStringLiteral("\\2")}) {
        // In AppDir, the executable's own folder: no drive letter to resolve.
        const QString folder = paths::appFile(appDir, name);
        // A link is counted by what it names: a link to a device keeps no backup.
        const QFileInfoList entries = QDir(paths::fsPath(folder, paths::WinePrefixes())).entryInfoList(QDir::Files);
        const qsizetype files = std::count_if(entries.cbegin(), entries.cend(), [](const QFileInfo &f) { return f.isFile(); });
        if (files > 0)
            folders.append(folder);
        kept += files;
    }
    if (kept == 0)
        return std::nullopt;
    return Message{texts::backupAgain.arg(folders.join(QStringLiteral("、"))).arg(kept), texts::backupTitle};
}
