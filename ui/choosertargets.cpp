#include "choosertargets.h"

namespace chooser {

int targetNumber(const QString &text)
{
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    return ok ? number : 0;
}

QString joinPath(const QString &folder, const QString &fileName, QChar separator)
{
    if (folder.endsWith(separator))
        return folder + fileName;
    return folder + separator + fileName;
}

} // namespace chooser
