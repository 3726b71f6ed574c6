/*
 * Reads the built-in roster once from the program's resources and keeps the roster in use, a
 * separate list that starts as a copy of it and that setOfficerRoster overwrites.
 */
#include "roster.h"

#include "datafiles.h"

#include <QFile>

namespace {

QList<Officer> loadRoster()
{
    QFile file(datafiles::roster());
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The officer roster is missing from the program's resources.");
    QList<Officer> roster;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString &line : lines) {
        // Lines without exactly two tab-separated columns, an empty last line among them, are
        // skipped.
        const QStringList columns = line.trimmed().split(u'\t');
        if (columns.size() == 2)
            roster.append({columns[0], columns[1]});
    }
    return roster;
}

} // namespace

const QList<Officer> &builtInRoster()
{
    static const QList<Officer> roster = loadRoster();
    return roster;
}

namespace {
QList<Officer> &rosterInUse()
{
    static QList<Officer> roster = builtInRoster();
    return roster;
}
} // namespace

const QList<Officer> &OfficerRoster()
{
    return rosterInUse();
}

void setOfficerRoster(const QList<Officer> &roster)
{
    Q_ASSERT(roster.size() == rosterSize);
    rosterInUse() = roster;
}
