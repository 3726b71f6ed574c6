#include "gamesearch.h"
#include "gamesearch_p.h"

#include <QDir>
#include <QDirIterator>
#include <QSettings>
#include <QStandardPaths>

namespace gamesearch {

namespace {

void addOnce(QStringList &folders, const QString &folder)
{
    if (!folder.isEmpty() && !folders.contains(folder, Qt::CaseInsensitive))
        folders.append(folder);
}

} // namespace

// What Windows records: the Program Files folders (a 64-bit program is told of both), the
// folder Steam was installed in, and the player's Documents folder.
Places Places::fromEnvironment()
{
    Places places{QDir::homePath(), QString()};
    for (const char *variable : {"ProgramW6432", "ProgramFiles", "ProgramFiles(x86)"})
        addOnce(places.programFolders, QDir::fromNativeSeparators(qEnvironmentVariable(variable)));
    // Steam records its folder for the player; a machine-wide install may not have run for
    // this player yet, so its usual place too.
    const QSettings steam(QStringLiteral("HKEY_CURRENT_USER\\Software\\Valve\\Steam"), QSettings::NativeFormat);
    addOnce(places.steamFolders, QDir::fromNativeSeparators(steam.value(QStringLiteral("SteamPath")).toString()));
    const QString x86 = qEnvironmentVariable("ProgramFiles(x86)");
    if (!x86.isEmpty())
        addOnce(places.steamFolders, QDir::fromNativeSeparators(x86) + QStringLiteral("/Steam"));
    places.documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return places;
}

std::optional<Listing> listFolder(const QString &folder, const std::function<bool()> &mustEnd)
{
    Listing listing;
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (int count = 1; entries.hasNext(); ++count) {
        if (count % 1024 == 0 && mustEnd())
            return std::nullopt;
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        if (entry.isDir() && !isLink(entry))
            listing.folders.append(entry.fileName());
        else if (isExecutableName(entry.fileName()))
            listing.hasExecutable = true;
    }
    return listing;
}

} // namespace gamesearch
