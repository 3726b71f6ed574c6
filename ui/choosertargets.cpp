/*
 * Joins a chosen file onto its folder, and takes the file-list filter from the target's table row.
 */
#include "choosertargets.h"

#include "officercard.h"

namespace chooser {

QString joinPath(const QString &folder, const QString &fileName, QChar separator)
{
    if (folder.endsWith(separator))
        return folder + fileName;
    return folder + separator + fileName;
}

QStringList nameFilters(ChooserTarget target)
{
    if (find(target).onlyCards)
        return {officercard::namePattern()};
    return {};
}

} // namespace chooser
