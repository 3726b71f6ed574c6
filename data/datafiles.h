/*
 * Qt resource paths of the roster, the about picture and appearance previews.
 */
#pragma once

#include <QString>

// Paths of the compiled-in data.
namespace datafiles {
inline QString roster() { return QStringLiteral(":/roster.txt"); }
inline QString aboutPicture() { return QStringLiteral(":/about.jpg"); }
// The number is padded to two digits, so appearance 7 gives ":/previews/07.jpg".
inline QString preview(int appearance) { return QStringLiteral(":/previews/%1.jpg").arg(appearance, 2, 10, QLatin1Char('0')); }
}
