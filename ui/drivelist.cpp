/*
 * Builds the chooser's drive list and finds which entry holds a given folder. drives fills the
 * list in a fixed order: found games first, then the platform's own places. Every entry goes
 * through add, which normalises the path to a clean native form and drops any entry whose path is
 * already listed, so an earlier source wins over a later one with the same folder. gameDrive and
 * prefixDrive build single entries with a full label and a short label. driveOf later matches a
 * folder against the built list by the longest enclosing path.
 */
#include "drivelist.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <algorithm>

namespace drivelist {

namespace {

void add(QList<Drive> &list, Drive drive)
{
    // Cleaning before the duplicate check makes "C:/Games/" and "C:\Games" the same path. Only
    // paths are compared, never labels, and the comparison is case-sensitive on every platform.
    drive.path = QDir::toNativeSeparators(QDir::cleanPath(drive.path));
    for (const Drive &d : list) {
        if (d.path == drive.path)
            return;
    }
    list.append(std::move(drive));
}

void add(QList<Drive> &list, const QString &label, const QString &path, const QString &shortLabel = QString())
{
    add(list, Drive{label, path, shortLabel});
}

QString folderName(const finding::Game &game)
{
    return QFileInfo(QDir::fromNativeSeparators(game.folder)).fileName();
}

// The player's own places, as the system names them (on Windows, and under Wine, its user
// folders), each only where it is a folder. The home folder is shown as "~".
void addPlayersPlaces(QList<Drive> &list)
{
    const struct {
        QStandardPaths::StandardLocation location;
        const char16_t *name;
    } places[] = {{QStandardPaths::DesktopLocation, u"桌面"},
                  {QStandardPaths::DocumentsLocation, u"文档"},
                  {QStandardPaths::PicturesLocation, u"图片"},
                  {QStandardPaths::DownloadLocation, u"下载"}};
    const QString home = QDir::homePath();
    for (const auto &place : places) {
        const QString folder = QStandardPaths::writableLocation(place.location);
        // A location that is unset, is not an existing folder, or is the home folder itself is
        // skipped.
        if (folder.isEmpty() || !QFileInfo(folder).isDir() || QDir::cleanPath(folder) == QDir::cleanPath(home))
            continue;
        QString shown = QDir::cleanPath(folder);
#ifndef Q_OS_WIN
        // For example, with home /home/p, the folder /home/p/Desktop is shown as ~/Desktop. The
        // trailing slash in the test keeps /home/pat from matching.
        if (shown.startsWith(home + u'/'))
            shown = u'~' + shown.mid(home.size());
#endif
        const QString name = QString::fromUtf16(place.name);
        add(list, name + QStringLiteral("：") + QDir::toNativeSeparators(shown), folder, name);
    }
}

// Windows' file system ignores case: "c:\games" is on the drive "C:\".
constexpr Qt::CaseSensitivity fileNameCase =
#ifdef Q_OS_WIN
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

bool isUnder(const QString &folder, const QString &root)
{
    if (folder.compare(root, fileNameCase) == 0)
        return true;
    const QString prefix = root.endsWith(QDir::separator()) ? root : root + QDir::separator();
    return folder.startsWith(prefix, fileNameCase);
}

} // namespace

QString gameLabel(const finding::Game &game)
{
    return QStringLiteral("游戏：%1（%2）").arg(folderName(game), game.launcher);
}

Drive gameDrive(const finding::Game &game, const QList<finding::Game> &found)
{
    // A launcher's name is short, but a Program Files folder's ("Program Files (x86)") is too
    // long for the list's face: the folder's name tells the games apart unless two share it.
    // The face holds "游戏：" and four letters, or a name of about seven alone.
    const QString name = folderName(game);
    // Another game counts as sharing the name only when its folder differs and its folder name
    // matches, ignoring case, so the game never matches itself.
    const bool shared = std::any_of(found.cbegin(), found.cend(), [&](const finding::Game &other) {
        return other.folder != game.folder && folderName(other).compare(name, Qt::CaseInsensitive) == 0;
    });
    // The save folder travels with the entry so that the save box opens there. The short label
    // falls back to "游戏：" plus the launcher only when the folder name is shared.
    return {gameLabel(game), game.folder, shared ? QStringLiteral("游戏：") + game.launcher : name, game.saveFolder};
}

Drive prefixDrive(const QString &prefix)
{
    const QString home = QDir::homePath();
    QString shown = QDir::fromNativeSeparators(prefix);
    // The test requires the slash after home, so /home/pat is not shortened for home /home/p.
    if (shown == home || shown.startsWith(home + u'/'))
        shown = u'~' + shown.mid(home.size());
    const QFileInfo folder(QDir::fromNativeSeparators(prefix));
    // Proton keeps its prefix in a folder named pfx, so the parent folder's name is used instead.
    // For example, …/compatdata/1234/pfx gets the short label "C: 1234".
    const QString name = folder.fileName() == u"pfx" ? QFileInfo(folder.path()).fileName() : folder.fileName();
    return {QStringLiteral("C: ") + QDir::toNativeSeparators(shown),
            QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(prefix) + QStringLiteral("/drive_c"))),
            QStringLiteral("C: ") + name};
}

QList<Drive> drives(const QList<finding::Game> &games, const QStringList &winePrefixes)
{
    QList<Drive> list;
    for (const finding::Game &game : games)
        add(list, gameDrive(game, games));
#ifdef Q_OS_WIN
    // Wine prefixes do not apply on Windows; the real drive letters are listed instead.
    Q_UNUSED(winePrefixes);
    for (const QFileInfo &drive : QDir::drives())
        add(list, QDir::toNativeSeparators(drive.absolutePath()), drive.absolutePath());
    addPlayersPlaces(list);
#else
    // The root and home folder are added before the mounted volumes, so a volume mounted at /
    // keeps the "/" label because add drops the later duplicate.
    add(list, QStringLiteral("/"), QStringLiteral("/"));
    add(list, QStringLiteral("~ ") + QDir::homePath(), QDir::homePath());
    addPlayersPlaces(list);
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        // A volume whose display name is its root path shows that path once; any other shows "root
        // [name]".
        const QString label = volume.displayName() == volume.rootPath()
            ? volume.rootPath()
            : volume.rootPath() + QStringLiteral(" [") + volume.displayName() + u']';
        add(list, label, volume.rootPath());
    }
    for (const QString &prefix : winePrefixes) {
        const Drive drive = prefixDrive(prefix);
        add(list, drive.label, drive.path, drive.shortLabel);
    }
    // Wine keeps one link per drive letter: c: -> ../drive_c, z: -> /.
    const QDir dosDevices(QDir::homePath() + QStringLiteral("/.wine/dosdevices"));
    // The pattern ?: matches two-character names ending in a colon, sorted by name, so c:, d:, z:
    // come in letter order.
    const QStringList letters = dosDevices.entryList({QStringLiteral("?:")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &letter : letters) {
        const QString path = dosDevices.filePath(letter);
        if (QFileInfo(path).isDir())
            list.append({letter + QStringLiteral(" (Wine)"), QDir::toNativeSeparators(path)});
    }
#endif
    return list;
}

int driveOf(const QList<Drive> &list, const QString &folder)
{
    const QString native = QDir::toNativeSeparators(folder);
    int best = -1;
    qsizetype bestLength = 0;
    for (int i = 0; i < list.size(); ++i) {
        // An empty save folder stays empty after cleaning and is skipped by the isEmpty test
        // below.
        for (const QString &path : {list[i].path, QDir::toNativeSeparators(QDir::cleanPath(list[i].saveFolder))}) {
            if (!path.isEmpty() && isUnder(native, path) && (best < 0 || path.size() > bestLength)) {
                best = i;
                bestLength = path.size();
            }
        }
    }
    return best;
}

} // namespace drivelist
