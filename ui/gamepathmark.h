#pragma once

#include "message.h"

#include <optional>

class QLineEdit;

// The game path box marked as soon as its text names no game executable beside the game's
// folders: a red frame, and a tool tip that says what is wrong and which layout is expected.
// A box without a problem is shown plain. The tip's second line is the layout the session expects.
void markGamePath(QLineEdit *box, const std::optional<Message> &problem);

// The save path box marked the same way while its text names no readable save (missing, a
// folder, a file of another format): the frame, and the message as its tool tip. Typing is
// never interrupted by a box; the message itself comes when the player is done.
void markSavePath(QLineEdit *box, const std::optional<Message> &problem);

