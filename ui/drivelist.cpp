#include "drivelist.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace drivelist {

namespace {

void add(QList<Drive> &list, const QString &label, const QString &path, const QString &shortLabel = QString())
{
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(path));
    for (const Drive &d : list) {
        if (d.path == native)
            return;
    }
    list.append({label, native, shortLabel});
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
    return QStringLiteral("游戏：%1（%2）").arg(QFileInfo(QDir::fromNativeSeparators(game.folder)).fileName(), game.launcher);
}

Drive prefixDrive(const QString &prefix)
{
    const QString home = QDir::homePath();
    QString shown = QDir::fromNativeSeparators(prefix);
    if (shown == home || shown.startsWith(home + u'/'))
        shown = u'~' + shown.mid(home.size());
    const QFileInfo folder(QDir::fromNativeSeparators(prefix));
    const QString name = folder.fileName() == u"pfx" ? QFileInfo(folder.path()).fileName() : folder.fileName();
    return {QStringLiteral("C: ") + QDir::toNativeSeparators(shown),
            QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(prefix) + QStringLiteral("/drive_c"))),
            QStringLiteral("C: ") + name};
}

QList<Drive> drives(const QList<finding::Game> &games, const QStringList &winePrefixes)
{
    QList<Drive> list;
    for (const finding::Game &game : games)
        add(list, gameLabel(game), game.saveFolder.isEmpty() ? game.folder : game.saveFolder,
            QStringLiteral("游戏：") + game.launcher);
#ifdef Q_OS_WIN
    Q_UNUSED(winePrefixes);
    for (const QFileInfo &drive : QDir::drives())
        add(list, QDir::toNativeSeparators(drive.absolutePath()), drive.absolutePath());
#else
    add(list, QStringLiteral("/"), QStringLiteral("/"));
    add(list, QStringLiteral("~ ") + QDir::homePath(), QDir::homePath());
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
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
    for (int i = 0; i < list.size(); ++i) {
        if (isUnder(native, list[i].path) && (best < 0 || list[i].path.size() > list[best].path.size()))
            best = i;
    }
    return best;
}

} // namespace drivelist
