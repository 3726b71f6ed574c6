/*
 * Hands each call straight to chartable, and the list is read from AppDir anew every time it is
 * asked for.
 */
#include "nametable.h"

namespace nametable {

QString listText(const QString &appDir)
{
    return chartable::listText(chartable::readTable(appDir));
}

std::optional<Message> addRecord(const QString &appDir, const QString &character, const QString &code)
{
    return chartable::addRecord(appDir, character, code);
}

} // namespace nametable
