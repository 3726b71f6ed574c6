#pragma once

// The tables the windows are built from, as the session knows them: the selectors (their
// ranges, headings and texts, the appearances and their model stems from the roster in use),
// the picture regions of the game's archives, and the pictures the program carries.
#include "pictureregions.h"
#include "selectors.h"

#include <QString>
#include <QStringList>

namespace sessiontables {

// The files that may show an appearance's preview, in the order they are tried: the
// player's own picture in AppDir\previews (when there is one), then the built-in one.
QStringList previewFiles(const QString &appDir, int appearance);
// The picture of the about window.
QString aboutPicture();

} // namespace sessiontables
