/*
 * Lists the pictures that may show an appearance's preview, the player's own before the built-in
 * one, and gives the about window's picture.
 */
#include "sessiontables.h"

#include "datafiles.h"
#include "rosterfile.h"

namespace sessiontables {

QStringList previewFiles(const QString &appDir, int appearance)
{
    QStringList files;
    if (const QString own = rosterfile::playerPreview(appDir, appearance); !own.isEmpty())
        files.append(own);
    files.append(datafiles::preview(appearance));
    return files;
}

QString aboutPicture()
{
    return datafiles::aboutPicture();
}

} // namespace sessiontables
