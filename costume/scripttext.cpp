#include "scripttext.h"

#include "costumerule.h"

namespace costume {

namespace {
QString view(std::u16string_view piece)
{
    return QString::fromUtf16(piece.data(), qsizetype(piece.size()));
}
} // namespace

QString batchPath(const QString &path)
{
    QString escaped = path;
    escaped.replace(u'%', QStringLiteral("%%"));
    return escaped;
}

QStringList backupScript(const QString &appDir, const QString &gameDir)
{
    QStringList lines;
    for (const BackupLine &line : backupLines) {
        lines.append(view(copyCommand) + quote + batchPath(gameDir) + view(line.gameFolder) + quote + u' ' + quote
                     + batchPath(appDir) + view(line.appFolder) + quote);
    }
    return lines;
}

QStringList copyFolders(const QString &appDir, const QString &gameDir)
{
    // The backup names every one of them: its game folders and AppDir folders less "\*.*".
    static const qsizetype wildcardLength = QStringLiteral("\\*.*").size();
    QStringList folders;
    for (const BackupLine &line : backupLines) {
        folders.append(appDir + view(line.appFolder).chopped(wildcardLength));
        folders.append(gameDir + view(line.gameFolder).chopped(wildcardLength));
    }
    return folders;
}

QString swapLine(const QString &appDir, const QString &gameDir, const QString &stem, int costume, int script)
{
    const CostumeRow &row = costumeRow(costume);
    return view(copyCommand) + quote + batchPath(appDir) + view(row.sourceFolder) + stem
           + view(row.sourceEndings.at(script)) + quote + u' ' + quote + batchPath(gameDir) + view(modelFolder)
           + stem + view(targetEndings.at(script)) + quote;
}

} // namespace costume
