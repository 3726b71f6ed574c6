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
    // Without a case flag the match ignores case: "赵云.VWO" is a card too.
    if (find(target).onlyCards)
        return {u'*' + officercard::fileEnding};
    return {};
}

} // namespace chooser
