#pragma once

#include "message.h"

#include <QString>
#include <optional>

// The game path box names the game's executable; the game folder is that text less the
// executable's 23-character file name (GameDir). A path to another file gives a wrong
// folder, and every game file formed from it a broken path.
namespace gamepath {

// What is wrong with the game path for an operation that needs the game folder, in one
// sentence that says what to choose instead and shows no part of a path; nothing when the
// file name has the game executable's 23 characters and its folder holds the folder
// "media\data\model\" (in any case).
std::optional<Message> problem(const QString &gamePathText);

} // namespace gamepath
