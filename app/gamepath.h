#pragma once

#include "message.h"
#include "paths.h"

#include <QString>
#include <optional>

// The game path box names the game's executable; the game folder is that text less the
// executable's file name (GameDir, gamelayout::executableNameLength). A path to another file
// gives a wrong folder, and every game file formed from it a broken path.
namespace gamepath {

// Whether a folder is a game folder: it holds the game's model folder (gamelayout::modelFolder,
// in any case). `gameDir` is in the program's form, ending in its separator, as GameDir gives
// it. The one rule for every caller: the game path box and the search for games.
bool isGameFolder(const QString &gameDir, const paths::WinePrefixes &prefixes);

// What is wrong with the game path for an operation that needs the game folder, in one
// sentence that says what to choose instead and shows no part of a path; nothing when the
// file name has the game executable's length and its folder is a game folder.
std::optional<Message> problem(const QString &gamePathText, const paths::WinePrefixes &prefixes);

// The layout the game path must name, for a hint beside the box.
QString expectedLayout();

} // namespace gamepath
