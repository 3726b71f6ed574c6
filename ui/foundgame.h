#pragma once

#include "gamesearch.h"

#include <QList>
#include <functional>

class MessageSink;
class QLineEdit;
class QWidget;

// Starts the search for games once `window` has shown its first frame (the search must never
// delay it, and on a busy machine a second thread does), and hands over what it finds: the
// Wine prefixes to the drive letters, the games to the chooser's drive list, and the games to
// `found`. The search belongs to the window and stops with it.
void searchAfterFirstFrame(QWidget *window, const gamesearch::Places &places,
                           std::function<void(const QList<gamesearch::Game> &)> found);

// A player who starts the editor without a game path and has exactly one game installed
// is asked once whether to use it; "yes" puts the game's executable into the game path box.
// Nothing is asked when the box holds anything (the player typed while the search ran)
// or when there are no games or several to choose from (the chooser lists them).
void offerFoundGame(QLineEdit *gamePathBox, const QList<gamesearch::Game> &games, MessageSink &messages);
