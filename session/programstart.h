#pragma once

#include "finding.h"
#include "programfolder.h"

// What the program takes from its surroundings before the first window: the folder it keeps
// its files in (AppDir: its own folder, or the player's data folder where its own is not writable) and the player's folders the search for the game starts from. The session's
// side, so that the program's start needs no header below it.
namespace programstart {

inline programfolder::Found appDir() { return programfolder::appDir(); }
inline finding::Places playerPlaces() { return finding::Places::fromEnvironment(); }

} // namespace programstart
