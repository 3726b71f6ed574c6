#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What both systems' sides of fileaccess share; not for use outside it.
namespace fileaccess::detail {

// Runs the tests' hook (setBeforeOpenHook), if any, with the path about to be opened.
void runHook(const QString &path);

// The names below root, or nothing when programPath is not below root or steps back out of
// it with "..".
std::optional<QStringList> namesBelow(const QString &root, const QString &programPath);

} // namespace fileaccess::detail
