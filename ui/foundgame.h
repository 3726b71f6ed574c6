#pragma once

#include "gamesearch.h"

#include <QList>

class MessageSink;
class QLineEdit;

// A player who starts the editor without a game path and has exactly one game installed
// is asked once whether to use it; "yes" puts the game's executable into the game path box.
// Nothing is asked when the box holds anything (the player typed while the search ran)
// or when there are no games or several to choose from (the chooser lists them).
void offerFoundGame(QLineEdit *gamePathBox, const QList<gamesearch::Game> &games, MessageSink &messages);
