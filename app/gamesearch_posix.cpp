#include "gamesearch.h"
#include "gamesearch_p.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace gamesearch {

// The launchers' folders are found from the home folder.
Places Places::fromEnvironment()
{
    return {QDir::homePath(), qEnvironmentVariable("WINEPREFIX")};
}

// readdir gives each entry's kind without a look-up and costs no allocation per file, which
// a file-information object per entry would (ten times the time, and far more under a
// memory checker).
std::optional<Listing> listFolder(const QString &folder, const std::function<bool()> &mustEnd)
{
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir)
        return Listing{};
    const auto closeDir = qScopeGuard([dir] { ::closedir(dir); });
    Listing listing;
    int count = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (++count % 1024 == 0 && mustEnd())
            return std::nullopt;
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            // A file system that does not say: ask it, without following a link.
            struct stat info;
            const QByteArray path = encoded + '/' + name;
            type = ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
        }
        const size_t length = std::strlen(name);
        if (type == DT_DIR)
            listing.folders.append(QFile::decodeName(name));
        else if (length >= 4 && ::strcasecmp(name + length - 4, ".exe") == 0 && isExecutableName(QFile::decodeName(name)))
            listing.hasExecutable = true;
    }
    return listing;
}

} // namespace gamesearch
