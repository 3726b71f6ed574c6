#pragma once

#include <QFont>
#include <QString>

// The window design names the fonts of the game's platform; they are mapped onto the
// CJK fonts that are installed here.
namespace fonts {

// Registers substitutes for 宋体 and 楷体_GB2312 and sets the 9 point 宋体 default font.
// The font files in `carriedFolder` (a portable program folder's own CJK face, for a system
// that has none) are loaded and their families tried after the installed ones.
void install(const QString &carriedFolder = QString());

QFont song(qreal pointSize);
QFont kai(qreal pointSize, bool bold);

} // namespace fonts
