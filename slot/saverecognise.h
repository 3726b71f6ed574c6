#pragma once

#include "savelayout.h"

#include <QString>

// What the search for saves takes for a save of the game: it has never been chosen by the
// player, so it must look like one, where a path the player gives only must not look like
// something else.
namespace saverecognise {

// A save the game wrote holds all four slots with their names.
constexpr qint64 minimumLength = savelayout::headLength;

// A regular file of at least minimumLength bytes that the save check takes for no file of
// another format (savefilecheck), and whose four slots hold values every selector can show.
// A file of other bytes passes that last test rarely: the gender alone is one of two values.
bool fitsSaveLayout(const QString &path);

} // namespace saverecognise
