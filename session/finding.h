#pragma once

#include "gamesearch.h"
#include "message.h"
#include "paths.h"

#include <QList>
#include <QString>
#include <optional>

// What the editor finds of the player's game and saves, as the windows see it: the search's
// own types under the session's name, and what a start with an empty box offers.
namespace finding {

using Places = gamesearch::Places;
using Game = gamesearch::Game;
using Save = gamesearch::Save;
using Result = gamesearch::Result;

// The search as the editor runs it: a save is a file that fits the save layout.
gamesearch::Limits limits();

// One thing the player may take: a save and the executable of the game it belongs to. A box
// that holds a path already is never filled; its part of the choice is then empty.
struct Choice {
    QString savePath;
    QString gamePath;
    QString launcher;
};

// One choice is asked as one yes/no question; several are listed under the question's text,
// none of them chosen, for the player to take one or none.
struct Offer {
    Message question;
    QList<Choice> choices;
};

// What to offer for the boxes as they stand: a save (with its game) while the save box is
// empty, a game while the game box is. Nothing when there is nothing to fill.
std::optional<Offer> offer(const Result &found, const QString &savePath, const QString &gamePath);

// Where the file chooser was last for a box in this run, and what the box held then.
struct ChooserVisit {
    QString boxText;
    QString folder;
};

// The folder the file chooser opens in for a box: where it was last for this box, as long as
// the box holds what it held then and the folder is there; else the folder of the path the
// box holds (the nearest folder of that path that exists; a drive letter is taken through the
// Wine prefixes given, "~" is the home folder), else for the save box the folder of the first
// save found, else the first game found, else the process's current folder.
QString chooserFolder(const QString &boxText, const ChooserVisit &last, const paths::WinePrefixes &prefixes,
                      const Result &found, bool saveBox);

// A choice as one line of the list.
QString choiceText(const Choice &choice);

} // namespace finding
