#include "choosertargets.h"

namespace chooser {

QString joinPath(const QString &folder, const QString &fileName, QChar separator)
{
    if (folder.endsWith(separator))
        return folder + fileName;
    return folder + separator + fileName;
}

} // namespace chooser
