#pragma once

#include "message.h"

#include <optional>

class QLineEdit;

// The game path box marked as soon as its text names no game executable beside the game's
// folders: a red frame, and a tool tip that says what is wrong and which layout is expected.
// A box without a problem is shown plain.
void markGamePath(QLineEdit *box, const std::optional<Message> &problem);

// The tool tip's second line: the layout the game path must name.
inline constexpr const char16_t *expectedGameLayout =
    u"应选择游戏安装文件夹里的游戏执行文件：文件名为23个字符，同一文件夹里有 media\\data\\model\\ 文件夹。";
