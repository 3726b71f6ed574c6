/*
 * Builds the text of the costume scripts and the folders those scripts touch. Every path in a line
 * is quoted and has its percent signs doubled. The backup lines and swap lines are assembled from
 * the shared pieces backupLines, costumeRow and targetEndings. copyFolders derives its folders
 * from the same backupLines, so the runner's allowed folders match what the lines name.
 */
#include "scripttext.h"

#include "costumerule.h"
#include "stringview.h"

namespace costume {

QString batchPath(const QString &path)
{
    QString escaped = path;
    // For example, "D:\100%\App" becomes "D:\100%%\App"; unescapePercent in parseScriptLine turns
    // it back.
    escaped.replace(u'%', QStringLiteral("%%"));
    return escaped;
}

QStringList backupScript(const QString &appDir, const QString &gameDir)
{
    QStringList lines;
    for (const BackupLine &line : backupLines) {
        lines.append(toQString(copyCommand) + quote + batchPath(gameDir) + toQString(modelFolder)
                     + toQString(line.gameFolder) + toQString(allFiles) + quote + u' ' + quote + batchPath(appDir)
                     + toQString(line.appFolder) + toQString(allFiles) + quote);
    }
    return lines;
}

QStringList copyFolders(const QString &appDir, const QString &gameDir)
{
    // The backup names every one of them: its AppDir folders and game folders, without the
    // closing backslash.
    QStringList folders;
    for (const BackupLine &line : backupLines) {
        // The folders stay unescaped, because the runner compares them with line paths after their
        // "%%" is read back as "%".
        folders.append((appDir + toQString(line.appFolder)).chopped(1));
        folders.append((gameDir + toQString(modelFolder) + toQString(line.gameFolder)).chopped(1));
    }
    return folders;
}

QString swapLine(const QString &appDir, const QString &gameDir, const QString &stem, int costume, int script)
{
    const CostumeRow &row = costumeRow(costume);
    // The same index picks both endings, so script 1 pairs sourceEndings[1] with targetEndings[1].
    const auto piece = std::size_t(script);
    return toQString(copyCommand) + quote + batchPath(appDir) + toQString(row.sourceFolder) + stem
           + toQString(row.sourceEndings.at(piece)) + quote + u' ' + quote + batchPath(gameDir)
           + toQString(modelFolder) + stem + toQString(targetEndings.at(piece)) + quote;
}

} // namespace costume
