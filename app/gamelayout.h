#pragma once

#include <QtGlobal>

#include <string_view>

// What the editor knows of an installed game, in one place: the length of the executable's
// name and the folders and files below the game folder (GameDir) that it reads and writes,
// written as the game's platform writes them. Every layer takes them from here, and the
// messages that name them are built from them, so a fact cannot be changed in one place and
// left standing in another. The documented values are checked below at compile time.
namespace gamelayout {

// The game executable is known only by the length of its file name: GameDir is the game
// path less this many characters.
inline constexpr qsizetype executableNameLength = 23;

// After GameDir. Every game file the editor writes (the model files, the picture archives)
// lies below the data folder; the writes into the game stop at links from GameDir down,
// which they find by this folder.
inline constexpr std::u16string_view dataFolder = u"media\\data\\";
// The folder directly in GameDir that holds all of them.
inline constexpr std::u16string_view topFolder = dataFolder.substr(0, dataFolder.find(u'\\'));
// The live model files of every stem. A folder that holds it is a game folder.
inline constexpr std::u16string_view modelFolder = u"media\\data\\model\\";
// The model files of the second costumes, which the costume backup keeps apart.
inline constexpr std::u16string_view m2Folder = u"media\\data\\model\\m2\\";
// The two picture archives the editor patches.
inline constexpr std::u16string_view backgroundArchive = u"media\\data\\etc\\low\\charasel_dds.pd2";
inline constexpr std::u16string_view portraitArchive = u"media\\data\\common\\high\\face.pd2";

static_assert(executableNameLength == 23);
static_assert(topFolder == u"media");
static_assert(modelFolder == u"media\\data\\model\\" && modelFolder.starts_with(dataFolder));
static_assert(m2Folder == u"media\\data\\model\\m2\\" && m2Folder.starts_with(modelFolder));
static_assert(backgroundArchive == u"media\\data\\etc\\low\\charasel_dds.pd2" && backgroundArchive.starts_with(dataFolder));
static_assert(portraitArchive == u"media\\data\\common\\high\\face.pd2" && portraitArchive.starts_with(dataFolder));

// The save file's layout and the length a slot needs are the save's own facts: slot/savelayout.h.

} // namespace gamelayout
